// The hook's side of a permission request: the request line it hands to the
// app, and the test that decides, between silent slices of the wait, whether
// the answer is still wanted.
//
//   auto line = PermissionRelay::requestLine(input);           // none: do not ask
//   PermissionRelay::Wait wait(platform::parentProcessID(), platform::monotonicUptime(),
//                              PromptResolution::make(input));
//   wait.watch({agent.pid, *agent.startedAt}, AncestorWalk::runningStartTime);
//   PromptSocket::ask(*line, socket, interval,
//                     [&] { return wait.isWanted(platform::parentProcessID(), platform::monotonicUptime()); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Prompts/PermissionHookTimeout.h"
#include "Prompts/PromptResolution.h"
#include "Prompts/PromptSocket.h"

namespace vessamire::PermissionRelay {

struct Limits {
  // The most hook input taken: as much as a reply may hold.
  size_t inputBytes = PromptSocket::lineLimit;
  // The deepest nesting of arrays and objects taken.
  size_t nestingDepth = 512;
  static const Limits standard;
};

// The input as one line of compact JSON, or none when it is not JSON, its
// top level is neither an object nor an array, it holds more than
// `limits.inputBytes` bytes, or it nests deeper than `limits.nestingDepth`.
// Invalid UTF-8 is repaired first. Never fails otherwise.
[[nodiscard]] std::optional<std::string> requestLine(std::string_view input, const Limits& limits = Limits::standard);

// The deepest nesting of arrays and objects in a JSON text, brackets inside
// strings not counted; it stops counting once past `limit` (and returns
// limit + 1). Malformed text gets a number too: the parser judges it.
size_t nestingDepth(std::string_view text, size_t limit);

// Whether the app's answer is still wanted. Asked in this order: no once
// the parent differs from the one the hook started under (the agent that
// ran it has gone, its child handed to another process); no once the
// watched agent is gone (a shell between the agent and the hook outlives
// the agent and stays the parent); no once `ceiling` seconds have passed
// since `startedAt` (the agent gives up on the hook by then); yes without
// a resolution; otherwise no once the transcript shows the awaited tool
// use's result.
class Wait {
 public:
  struct Timing {
    double ceiling = static_cast<double>(permissionHookTimeoutSeconds);
    static const Timing standard;
  };

  // A process told from a later one given the same pid by its start time.
  struct Process {
    int32_t pid = 0;
    Time startedAt = 0;
  };
  // The start time of the process running under a pid now, on the scale of
  // `Process::startedAt`; none when no process runs under it.
  using StartTimes = std::function<std::optional<Time>(int32_t pid)>;

  // `startedAt` on the same monotonic clock as the `now` handed to isWanted.
  Wait(int32_t parent, double startedAt, std::optional<PromptResolution> resolution,
       Timing timing = Timing::standard);

  // Watches `agent` too: it is gone once `startTimes` gives no start for
  // its pid, or another start (a later process given the pid). Without a
  // watch only the parent tells that the agent went.
  void watch(Process agent, StartTimes startTimes);

  // Total: a NaN `now` counts as past the ceiling.
  [[nodiscard]] bool isWanted(int32_t currentParent, double now);

 private:
  int32_t parent_;
  double startedAt_;
  std::optional<PromptResolution> resolution_;
  Timing timing_;
  std::optional<Process> agent_;
  StartTimes startTimes_;
};

}  // namespace vessamire::PermissionRelay
