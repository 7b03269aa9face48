// Types a reply step into iTerm2: one AppleScript writes the step's
// characters, without a line ending, into the first session whose device
// is the agent's. Enter arrives as a carriage return inside the text,
// Escape as the escape character. A seat outside iTerm2, without a device
// or with an unsafe device name is refused before any script runs.
#pragma once

#include <string_view>

#include "Terminal/AppleScriptRunner.h"
#include "Terminal/TerminalTyper.h"

namespace vessamire {

class ITermTyper final : public TerminalTyper {
 public:
  // argv: the device path, the text. Prints "ok" or "missing".
  static const std::string_view writeTextScript;

  explicit ITermTyper(AppleScriptRunner script) : script_(std::move(script)) {}

  // An empty step succeeds without running anything.
  [[nodiscard]] Expected<TypedStep, TerminalTypingError> send(const ReplyStep& step, const TerminalSeat& seat,
                                                          const ProcessTable& table) const override;

 private:
  AppleScriptRunner script_;
};

}  // namespace vessamire
