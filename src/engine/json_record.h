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

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// Writes `record` as compact JSON text (invalid UTF-8 is replaced, never thrown).
template <class T>
std::string toJsonText(const T& record) {
  return Json(record).dump(-1, ' ', false, Json::error_handler_t::replace);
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

// Declares to_json/from_json for a record, in the record's namespace. `nulls`
// is Nulls::Keep (empty optionals written as null) or Nulls::Omit (left out).
#define KALVOR_JSON_RECORD(Type, nulls, ...)                                             \
  [[maybe_unused]] inline void to_json(::kalvor::engine::Json& j, const Type& r) {       \
    [[maybe_unused]] constexpr ::kalvor::engine::Nulls kNulls = ::kalvor::engine::nulls; \
    j = ::kalvor::engine::Json::object();                                                \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_TO_, __VA_ARGS__))        \
  }                                                                                      \
  [[maybe_unused]] inline void from_json(const ::kalvor::engine::Json& j, Type& r) {     \
    if (!::kalvor::engine::json_detail::beginRecord(j, #Type)) return;                   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_FROM_, __VA_ARGS__))      \
  }
