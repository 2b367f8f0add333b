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

template <class T>
void readField(const Json& j, const char* key, T& value) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (IsOptional<T>::value) {
    value = it->template get<typename T::value_type>();
  } else {
    it->get_to(value);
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
// null and values of another type all give the default.
template <class T>
T valueOr(const Json& j, std::string_view key, T fallback) {
  if (!j.is_object()) return fallback;
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    return it->template get<T>();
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
#define KALVOR_JSON_RECORD(Type, nulls, ...)                                              \
  [[maybe_unused]] inline void to_json(::kalvor::engine::Json& j, const Type& r) {        \
    [[maybe_unused]] constexpr ::kalvor::engine::Nulls kNulls = ::kalvor::engine::nulls;  \
    j = ::kalvor::engine::Json::object();                                                 \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_TO_, __VA_ARGS__))         \
  }                                                                                       \
  [[maybe_unused]] inline void from_json(const ::kalvor::engine::Json& j, Type& r) {      \
    if (!::kalvor::engine::json_detail::beginRecord(j, #Type)) return;                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KALVOR_JSON_FIELD_FROM_, __VA_ARGS__))       \
  }
