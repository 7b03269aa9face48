// A process named across programs by its pid and start time (seconds since
// 1970-01-01 UTC, not the 2001 time base, in every file that carries it).
// The room snapshot nests it as RoomSnapshot::ProcessReference; lifecycle
// reports carry the agent's process in this form.
//
// JSON: {"pid": 42, "startedAt": 1765500000.25}; "startedAt" is left out
// when unknown and may be missing or null when read. "pid" must be an
// integer that fits 32 bits.
#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Json.h"

namespace vessamire {

struct ProcessReference {
  int32_t pid = 0;
  std::optional<double> startedAt;  // seconds since 1970

  bool operator==(const ProcessReference&) const = default;
};

template <>
struct JsonCoding<ProcessReference> {
  static Json encode(const ProcessReference& value);
  static ProcessReference decode(const Json& value);
};

namespace processReference {
// The object in its declared key order ("pid", then "startedAt"), for the
// formats that keep key order.
OrderedJson orderedJson(const ProcessReference& value);
}  // namespace processReference

}  // namespace vessamire
