// Small helpers for reading one JSON line of an agent's transcript and its
// values, shared by every parser. These build full JSON values; parsers on
// the hot path read lines with a streaming reader and use these for the
// rare parts they need whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire::TranscriptJSON {

// The line parsed as one JSON text, only when its top level is an object.
// An empty line, malformed text or another top-level value give none.
std::optional<Json> object(std::string_view line);

// The value when it is a non-empty JSON string; none otherwise (absent
// value, other types, the empty string; numbers are not converted).
std::optional<std::string> string(const Json* value);

// A JSON string read as ISO 8601 date-time, with fractional seconds first
// (2025-03-01T12:34:56.789Z), then without (2025-03-01T12:34:56Z); UTC
// unless the text gives an offset. None for anything else.
std::optional<Time> timestamp(const Json* value);

// The member `key` of an object; null pointer when `value` is not an object
// or has no such member. Lets callers write string(member(line, "type")).
const Json* member(const Json& value, std::string_view key);

}  // namespace vessamire::TranscriptJSON
