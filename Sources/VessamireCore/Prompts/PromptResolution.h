// Follows a Claude Code transcript while the hook waits for the app, and says
// when the tool use that a permission request is about has received its
// result without the app's answer (the user answered in the terminal).
//
//   auto resolution = PromptResolution::make(hookInput);
//   PromptSocket::ask(line, path, interval, [&] { return !(resolution && resolution->isResolved()); });
//
// The first look reads at most the last `Limits::firstLook` bytes and only
// learns which matching tool uses are open; every later look reads only what
// was appended since, carrying an unfinished last line over. Lines of side
// conversations (sub-agents) are ignored. The transcript is opened without
// waiting and read only when it is a regular file, so a FIFO or device
// placed at its path can neither block the hook nor feed it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Json.h"

namespace vessamire {

class PromptResolution {
 public:
  struct Limits {
    uint64_t firstLook = 4'194'304;
    static const Limits standard;
  };

  // From the raw PermissionRequest hook input: needs a non-empty
  // "transcript_path" (a relative one is taken against the current
  // directory now) and a string "tool_name"; none otherwise, and none for
  // input nested deeper than the hook takes (PermissionRelay::Limits).
  [[nodiscard]] static std::optional<PromptResolution> make(std::string_view hookInput);

  // Reads what is new in the transcript; true when the awaited tool use got
  // its result since the previous call. The first call is always false. Any
  // read problem is false and leaves the value able to try again.
  [[nodiscard]] bool isResolved();

  const std::string& transcript() const { return transcript_; }
  const std::string& toolName() const { return toolName_; }
  // Absent for "AskUserQuestion" and "ExitPlanMode", matched by name alone.
  const Json* toolInput() const { return toolInput_.get(); }

 private:
  PromptResolution() = default;
  // One complete transcript line; true when it closed an open tool use.
  bool read(std::string_view line);

  std::string transcript_;
  std::string toolName_;
  std::shared_ptr<const Json> toolInput_;  // immutable, so copies may share it
  std::optional<uint64_t> offset_;
  std::string partial_;
  std::set<std::string> open_;
};

}  // namespace vessamire
