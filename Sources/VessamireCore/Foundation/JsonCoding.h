// Helpers for writing JsonCoding specialisations (include from .cpp files
// only: it pulls in the whole JSON library). Reading rules shared by every
// format: integers reject fractions and booleans, dates accept integer and
// fractional numbers, an absent optional is omitted when written and may be
// missing or null when read.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"

namespace vessamire::json {

template <class T>
Json encode(const T& value) {
  return JsonCoding<T>::encode(value);
}

[[noreturn]] void fail(DecodeError::Kind kind, std::string description);
[[noreturn]] void typeMismatch(std::string_view expected, const Json& found);

const Json& requireObject(const Json& value);

// The member `key` of an object; null when `value` is not an object or has
// no such member.
inline const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The member `key` when it is a string; null otherwise.
inline const std::string* stringMember(const Json& value, std::string_view key) {
  const Json* found = member(value, key);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// An enumeration with payloads: the one key of `value` that names a case,
// ignoring keys that name none; its case index and payload. Fails with
// "Invalid number of keys found, expected one." otherwise.
std::pair<size_t, const Json*> singleCase(const Json& value, std::span<const std::string_view> cases);

template <class T>
T required(const Json& object, std::string_view key) {
  const Json& checked = requireObject(object);
  const auto found = checked.find(key);
  if (found == checked.end()) fail(DecodeError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
  if (found->is_null()) fail(DecodeError::Kind::valueNotFound, "Expected value for key \"" + std::string(key) + "\" but found null instead.");
  return JsonCoding<T>::decode(*found);
}

template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
  const Json& checked = requireObject(object);
  const auto found = checked.find(key);
  if (found == checked.end() || found->is_null()) return std::nullopt;
  return JsonCoding<T>::decode(*found);
}

// A member read leniently: missing, null, or any value that does not decode
// as T gives none, and the enclosing read goes on.
template <class T>
std::optional<T> lenient(const Json& object, std::string_view key) {
  const Json& checked = requireObject(object);
  const auto found = checked.find(key);
  if (found == checked.end() || found->is_null()) return std::nullopt;
  try {
    return JsonCoding<T>::decode(*found);
  } catch (const DecodeError&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class T>
void put(Json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = JsonCoding<T>::encode(*value);
}

template <class T>
void put(Json& object, const char* key, const T& value) {
  object[key] = JsonCoding<T>::encode(value);
}

}  // namespace vessamire::json

namespace vessamire {

template <>
struct JsonCoding<std::string> {
  static Json encode(const std::string& value) { return value; }
  static std::string decode(const Json& value) {
    if (!value.is_string()) json::typeMismatch("String", value);
    return value.get<std::string>();
  }
};

template <>
struct JsonCoding<bool> {
  static Json encode(bool value) { return value; }
  static bool decode(const Json& value) {
    if (!value.is_boolean()) json::typeMismatch("Bool", value);
    return value.get<bool>();
  }
};

// Doubles, and so times (seconds since 2001): any JSON number.
template <>
struct JsonCoding<double> {
  static Json encode(double value) { return value; }
  static double decode(const Json& value) {
    if (!value.is_number()) json::typeMismatch("Double", value);
    return value.get<double>();
  }
};

template <>
struct JsonCoding<int64_t> {
  static Json encode(int64_t value) { return value; }
  static int64_t decode(const Json& value) {
    if (value.is_number_integer()) {
      if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        json::fail(DecodeError::Kind::dataCorrupted, "Number does not fit in Int.");
      }
      return value.get<int64_t>();
    }
    if (value.is_number_float()) {
      const double d = value.get<double>();
      if (std::isfinite(d) && std::floor(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
        return static_cast<int64_t>(d);
      }
      json::fail(DecodeError::Kind::dataCorrupted, "Number is not an integer that fits in Int.");
    }
    json::typeMismatch("Int", value);
  }
};

template <>
struct JsonCoding<int> {
  static Json encode(int value) { return value; }
  static int decode(const Json& value) {
    const int64_t wide = JsonCoding<int64_t>::decode(value);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
      json::fail(DecodeError::Kind::dataCorrupted, "Number does not fit in Int32.");
    }
    return static_cast<int>(wide);
  }
};

template <class T>
struct JsonCoding<std::vector<T>> {
  static Json encode(const std::vector<T>& values) {
    Json array = Json::array();
    for (const auto& v : values) array.push_back(JsonCoding<T>::encode(v));
    return array;
  }
  static std::vector<T> decode(const Json& value) {
    if (!value.is_array()) json::typeMismatch("Array", value);
    std::vector<T> result;
    result.reserve(value.size());
    for (const auto& element : value) result.push_back(JsonCoding<T>::decode(element));
    return result;
  }
};

template <NamedEnum E>
struct JsonCoding<E> {
  static Json encode(E value) { return std::string(rawValue(value)); }
  static E decode(const Json& value) {
    if (!value.is_string()) json::typeMismatch("String", value);
    const auto& text = value.get_ref<const std::string&>();
    if (auto parsed = enumFromRaw<E>(text)) return *parsed;
    json::fail(DecodeError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
  }
};

}  // namespace vessamire
