// A process named across programs by its pid and start time (seconds since
// 1970-01-01 UTC, not the 2001 time base, in every file that carries it).
// The room snapshot nests it as RoomSnapshot::ProcessReference; lifecycle
// reports carry the agent's process in this form.
//
// JSON: {"pid": 42, "startedAt": 1765500000.25}; "startedAt" is left out
// when unknown and may be missing or null when read. "pid" must be an
// integer that fits 32 bits.
//
// Two programs agree on a process by this pair alone: `is` tells whether a
// running process is the one referred to, tolerating the rounding that
// writing a start time to a file and reading it back may bring.
//
//   if (guardian.process && guardian.process->is(ancestor)) ...
#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

struct RunningProcess;

struct ProcessReference {
  // Start times closer than this name the same process.
  static constexpr double sameStartTolerance = 0.01;

  int32_t pid = 0;
  std::optional<double> startedAt;  // seconds since 1970

  // The reference to a process with this pid and start (a point in time,
  // stored as its seconds since 1970); none stays none.
  static ProcessReference started(int32_t pid, std::optional<Time> startedAt);

  // Whether `process` is the process referred to: the pids are equal, and
  // either start time is unknown or the two differ by less than
  // `sameStartTolerance` seconds, measured to the microsecond (so 0.01 s
  // apart never matches, whatever the rounding of the two numbers). A NaN
  // or infinite start on either side never matches a known one.
  [[nodiscard]] bool is(const RunningProcess& process) const;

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
