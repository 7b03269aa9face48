// Why typing into a GUI terminal (or running any AppleScript through
// AppleScriptRunner) failed, with the one-line hint shown after a failed
// attempt. Shared by the terminal typers and by every other caller of
// AppleScriptRunner; equal when the cases and the codes are.
//
//   if (!sent) card.hint = hint(sent.error(), TerminalApp::iTerm);  // "iTerm refused"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Terminal/TerminalApp.h"

namespace vessamire {

struct TerminalTypingError {
  // The application's scripting refused; `code` is the AppleScript error
  // number when the script reported one.
  struct Refused {
    std::optional<int64_t> code;
    bool operator==(const Refused&) const = default;
  };
  // The script runner or the keystroke poster did not run at all.
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  // The automation permission for the application is missing (-1743).
  struct NotPermitted {
    bool operator==(const NotPermitted&) const = default;
  };
  // No tab, session or terminal of the application is the agent's.
  struct TabNotFound {
    bool operator==(const TabNotFound&) const = default;
  };
  // More than one terminal of the application could be the agent's.
  struct AmbiguousTab {
    bool operator==(const AmbiguousTab&) const = default;
  };
  // The agent's tab was not, or no longer, the one in front.
  struct NotInFront {
    bool operator==(const NotInFront&) const = default;
  };
  // This typer cannot serve this seat (wrong application, no terminal
  // device, unsafe device name).
  struct Unsupported {
    bool operator==(const Unsupported&) const = default;
  };
  using Case = std::variant<Refused, Unavailable, NotPermitted, TabNotFound, AmbiguousTab, NotInFront, Unsupported>;

  Case value;

  static TerminalTypingError refused(std::optional<int64_t> code = std::nullopt) { return {Refused{code}}; }
  static TerminalTypingError unavailable() { return {Unavailable{}}; }
  static TerminalTypingError notPermitted() { return {NotPermitted{}}; }
  static TerminalTypingError tabNotFound() { return {TabNotFound{}}; }
  static TerminalTypingError ambiguousTab() { return {AmbiguousTab{}}; }
  static TerminalTypingError notInFront() { return {NotInFront{}}; }
  static TerminalTypingError unsupported() { return {Unsupported{}}; }

  bool operator==(const TerminalTypingError&) const = default;
};

// "<App> refused", "Could not reach <App>", "Allow Lumbra to control <App>
// in System Settings, Privacy & Security, Automation", "Its <App> tab was not
// found", "Several <App> tabs are in this folder", "Its <App> tab was not in
// front", "Not sent", with <App> the display name. Never shows the code.
std::string hint(const TerminalTypingError& error, TerminalApp app);

// "refused(code: -1728)", "notInFront", ...: for logs and test output.
std::string debugDescription(const TerminalTypingError& error);

}  // namespace vessamire
