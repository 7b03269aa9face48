// The hook's input in report mode, as Claude Code and as Codex would send
// it: a report it makes holds only checked text and survives the trip
// through its JSON form unchanged.
#include <cmath>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "Lifecycle/LifecycleReport.h"

namespace {
namespace lifecycleHookInputFuzz {

using namespace vessamire;

// Built once on first use and shared by every run. Both agents get the same variables, so the
// Claude Code pass also sees CODEX_THREAD_ID.
const Environment& environment() {
  static const Environment value{{"KITTY_WINDOW_ID", "3"},
                                 {"KITTY_LISTEN_ON", "unix:/tmp/kitty"},
                                 {"HERDR_SOCKET_PATH", "/tmp/herdr.sock"},
                                 {"HERDR_PANE_ID", "pane-1"},
                                 {"CODEX_THREAD_ID", "thread-1"},
                                 {"TTY", "/dev/ttys001"}};
  return value;
}

// Ordered from child to parent: 4242 names 4000, the next entry, as its parent. The Codex pass
// gets this chain too, with a claude process and no codex one.
const std::vector<RunningProcess>& ancestry() {
  static const std::vector<RunningProcess> value{
      {4242, 4000, "claude", {"claude", "--resume"}, "/work/repo", 1.7e9, "ttys001"},
      {4000, 1, "zsh", {"-zsh"}, "/work", 1.6e9, "ttys001"},
  };
  return value;
}

}  // namespace lifecycleHookInputFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lifecycleHookInputFuzz;
  const auto input = fuzz::text(data, size);
  for (const auto agent : {AgentKind::claudeCode, AgentKind::codex}) {
    // Environment, ancestry and time are fixed, so an input that fails can be replayed from its
    // bytes alone.
    const auto report = LifecycleReport::normalize(input, agent, environment(), ancestry(), 7.5e8);
    // Input refused for one agent must still be tried for the other, so this moves on instead of
    // returning.
    if (!report) continue;
    fuzz::check(!report->nativeSessionID.empty(), "a report names its session");
    const std::string written = json::write(JsonCoding<LifecycleReport>::encode(*report));
    const auto parsed = json::parse(written);
    fuzz::check(parsed.has_value(), "a report writes readable JSON");
    const auto decoded = json::decode<LifecycleReport>(*parsed);
    fuzz::check(decoded.hasValue(), "a report's JSON decodes");
    fuzz::check(*decoded == *report, "a report survives its JSON form");
    // Member order may differ between the two forms, so their lengths are compared, not their
    // text.
    fuzz::check(json::write(lifecycleReport::orderedJson(*report)).size() == written.size(),
                "the ordered form holds the same members");
  }
  return 0;
}
