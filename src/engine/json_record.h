#pragma once

// Records are plain structs with one line of mapping beside them:
//
//   struct Stair { int StairNumber = 0; std::optional<std::string> Name; };
//   KALVOR_JSON_RECORD(Stair, Nulls::Keep, StairNumber, Name)
//
// Keys are written in declaration order. Reading ignores unknown keys and
// leaves missing keys and JSON null at the field's default. A text that does
// not parse, or has the wrong shape, comes back as an error value: parsing
// never throws to the caller.

#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalvor::engine {

using Json = nlohmann::ordered_json;

// What a record writes for an empty optional field: null, or no key at all.
enum class Nulls { Keep, Omit };

// A parse result: a value, or the reason there is none.
template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;

  explicit operator bool() const { return value.has_value(); }
  T& operator*() { return *value; }
  const T& operator*() const { return *value; }
  T* operator->() { return &*value; }
  const T* operator->() const { return &*value; }
};

struct JsonShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void writeField(Json& j, const char* key, const T& value, Nulls nulls) {
  if constexpr (IsOptional<T>::value) {
    if (!value) {
      if (nulls == Nulls::Keep) j[key] = nullptr;
      return;
    }
    j[key] = *value;
  } else {
    j[key] = value;
  }
}

// Integers and enums are range-checked: a stored 1e40 or 4294967296 must be a
// shape error, not a silent wrap or an undefined conversion.
template <class T>
void readValue(const Json& v, T& out) {
  if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    readValue(v, raw);
    out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    using Limits = std::numeric_limits<T>;
    bool fits = false;
    if (v.is_number_float()) {
      const double d = v.template get<double>();
      // Both bounds are powers of two, so they are exact as doubles.
      fits =
          d >= static_cast<double>(Limits::min()) && d < static_cast<double>(Limits::max()) + 1.0;
      if (fits) out = static_cast<T>(d);
    } else if (v.is_number_unsigned()) {
      const auto u = v.template get<std::uint64_t>();
      fits = u <= static_cast<std::uint64_t>(Limits::max());
      if (fits) out = static_cast<T>(u);
    } else if (v.is_number_integer()) {
      const auto i = v.template get<std::int64_t>();
      fits = std::cmp_greater_equal(i, Limits::min()) && std::cmp_less_equal(i, Limits::max());
      if (fits) out = static_cast<T>(i);
    } else {
      v.get_to(out);  // not a number: nlohmann reports the type error
      return;
    }
    if (!fits) throw JsonShapeError("number out of range: " + v.dump());
  } else {
    v.get_to(out);
  }
}

template <class T>
void readField(const Json& j, const char* key, T& value) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    readValue(*it, inner);
    value = std::move(inner);
  } else {
    readValue(*it, value);
  }
}

// A record read from null keeps its defaults; from anything but an object it is an error.
inline bool beginRecord(const Json& j, const char* type) {
  if (j.is_null()) return false;
  if (!j.is_object()) throw JsonShapeError(std::string("expected an object for ") + type);
  return true;
}

}  // namespace json_detail

// The text nlohmann writes for `value`; the writer below hands it what it
// does not write itself.
template <class T>
std::string domJsonText(const T& value) {
  return Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace json_detail {

template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct IsSequence<std::deque<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct IsSequence<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

// True when `s` is valid UTF-8 (no overlongs, surrogates or code points past
// U+10FFFF). Strict: whatever nlohmann would replace is never passed as valid.
inline bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Writes a JSON string as nlohmann does (ensure_ascii off): plain valid UTF-8
// directly, anything that needs escaping or replacing through nlohmann itself.
inline void appendString(std::string& out, std::string_view s) {
  bool plain = true;
  bool ascii = true;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
    if (c >= 0x80) ascii = false;
  }
  if (plain && (ascii || isValidUtf8(s))) {
    out += '"';
    out.append(s);
    out += '"';
  } else {
    out += domJsonText(std::string(s));
  }
}

template <class T>
void appendValue(std::string& out, const T& value);

template <class T>
void appendField(std::string& out, bool& first, const char* key, const T& value, Nulls nulls) {
  if constexpr (IsOptional<T>::value) {
    if (!value && nulls == Nulls::Omit) return;
  }
  if (!first) out += ',';
  first = false;
  appendString(out, key);
  out += ':';
  appendValue(out, value);
}

// A record declared with KALVOR_JSON_RECORD, numbers, texts, optionals,
// sequences and maps by text are written here without building a document;
// every other type (floating point included, for nlohmann's exact digits)
// goes through nlohmann.
template <class T>
void appendValue(std::string& out, const T& value) {
  if constexpr (requires { kalvor_append_json(out, value); }) {
    kalvor_append_json(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    if constexpr (std::is_enum_v<T>) {
      appendValue(out, static_cast<std::underlying_type_t<T>>(value));
    } else {
      char buffer[24];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
      out.append(buffer, end);
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    appendString(out, value);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      appendValue(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (IsSequence<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      appendValue(out, item);
    }
    out += ']';
  } else if constexpr (IsStringMap<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out += ',';
      first = false;
      appendString(out, key);
      out += ':';
      appendValue(out, item);
    }
    out += '}';
  } else {
    out += domJsonText(value);
  }
}

}  // namespace json_detail

// Writes `record` as compact JSON text (invalid UTF-8 is replaced, never
// thrown): the same text as nlohmann's dump, without building a document on
// the way, since every balance change writes the whole inventory.
template <class T>
std::string toJsonText(const T& record) {
  std::string out;
  json_detail::appendValue(out, record);
  return out;
}

inline Parsed<Json> parseJson(std::string_view text) {
  Parsed<Json> out;
  try {
    out.value = Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

template <class T>
Parsed<T> fromJson(const Json& j) {
  Parsed<T> out;
  try {
    out.value = j.template get<T>();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

template <class T>
Parsed<T> parseRecord(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Parsed<T>{std::nullopt, std::move(json.error)};
  return fromJson<T>(*json);
}

// Reads one member of a loosely shaped object (server replies): missing keys,
// null, values of another type and numbers out of the type's range all give the default.
template <class T>
T valueOr(const Json& j, std::string_view key, T fallback) {
  if (!j.is_object()) return fallback;
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    T out = fallback;
    json_detail::readValue(*it, out);
    return out;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace kalvor::engine

#define KALVOR_JSON_FIELD_TO_(field) \
  ::kalvor::engine::json_detail::writeField(j, #field, r.field, kNulls);
#define KALVOR_JSON_FIELD_FROM_(field) ::kalvor::engine::json_detail::readField(j, #field, r.field);

#define KALVOR_JSON_FIELD_APPEND_(field) \
  ::kalvor::engine::json_detail::appendField(out, first, #field, r.field, kNulls);

// Declares to_json/from_json for a record, in the record's namespace, and the
// document-free writer toJsonText uses. `nulls` is Nulls::Keep (empty
// optionals written as null) or Nulls::Omit (left out).
#define KALVOR_JSON_RECORD(Type, nulls, ...)                                             \
  [[maybe_unused]] inline void kalvor_append_json(std::string& out, const Type& r) {     \
    [[maybe_unused]] constexpr ::kalvor::engine::Nulls kNulls = ::kalvor::engine::nulls; \
    bool first = true;                                                                   \
    out += '{';                                                                          \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_APPEND_, __VA_ARGS__))    \
    out += '}';                                                                          \
  }                                                                                      \
  [[maybe_unused]] inline void to_json(::kalvor::engine::Json& j, const Type& r) {       \
    [[maybe_unused]] constexpr ::kalvor::engine::Nulls kNulls = ::kalvor::engine::nulls; \
    j = ::kalvor::engine::Json::object();                                                \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_TO_, __VA_ARGS__))        \
  }                                                                                      \
  [[maybe_unused]] inline void from_json(const ::kalvor::engine::Json& j, Type& r) {     \
    if (!::kalvor::engine::json_detail::beginRecord(j, #Type)) return;                   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_FROM_, __VA_ARGS__))      \
  }
