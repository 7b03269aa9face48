// JSON values (nlohmann::json), the one writer of the system, and typed
// coding. Types opt into coding by specialising JsonCoding<T> with
//   static Json encode(const T&);  static T decode(const Json&);
// where decode reports failure by throwing DecodeError (inside the library
// only); json::decode<T> is the exception-free entry point callers use.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Expected.h"

namespace vessamire {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct DecodeError {
  enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };
  Kind kind;
  std::string description;
};

template <class T>
struct JsonCoding;

namespace json {

struct WriteOptions {
  bool pretty = false;        // two-space indent, "key" : value
  bool escapeSlashes = false; // "/" written as "\/"
  // DEL and the C1 controls (U+0080–U+009F) written as \u escapes too, not
  // only those below U+0020: for lines printed where a terminal reads them,
  // which may obey an 8-bit CSI or OSC.
  bool escapeTerminalControls = false;
};

// Keys in UTF-8 byte order (Json) or in insertion order (OrderedJson).
// Doubles shortest round-trip without a trailing ".0"; NaN and infinities,
// which JSON cannot hold, are written as null. Strings that are no valid
// UTF-8 are written with U+FFFD for each invalid sequence.
std::string write(const Json& value, WriteOptions options = {});
std::string write(const OrderedJson& value, WriteOptions options = {});

// How deeply arrays and objects may nest in a parsed text. Copying,
// comparing and writing a value recurse once per level, so a text nested
// deeper (a line of a million "[") would overflow the stack of whoever
// handled the value next.
struct Limits {
  size_t nesting = 512;
  static const Limits standard;
};
inline const Limits Limits::standard{};

// Whether arrays and objects in `text` nest deeper than `limit`, counted as
// `parse` counts them: brackets inside strings do not count. Exact for any
// text the parser accepts.
bool nestsDeeperThan(std::string_view text, size_t limit);

// Parses one JSON text; none for malformed text and for text nested deeper
// than `Limits::standard.nesting`. Invalid UTF-8 is repaired first, so
// strings always hold valid UTF-8.
std::optional<Json> parse(std::string_view text);

template <class T>
Expected<T, DecodeError> decode(const Json& value) noexcept {
  try {
    return JsonCoding<T>::decode(value);
  } catch (const DecodeError& error) {
    return error;
  } catch (const std::exception& error) {
    return DecodeError{DecodeError::Kind::dataCorrupted, error.what()};
  }
}

}  // namespace json
}  // namespace vessamire
