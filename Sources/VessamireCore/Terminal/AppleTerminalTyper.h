// Types a reply step into Terminal by posting keystrokes: a script selects
// the agent's tab (by device) and brings Terminal forward, the typer waits
// until Terminal is frontmost with that tab in front, has the host post the
// keys, then looks once more. What only the host can do (is an application
// frontmost, post keys, sleep) is handed in as functions, safe on any
// thread. KeystrokeGuard is the rule for "the keys would reach the agent".
//
//   AppleTerminalTyper typer(script, isFrontmost, press, pause);
//   auto typed = typer.send(ReplyStep::keys({TerminalKey::digit(1)}), seat, table);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Terminal/AppleScriptRunner.h"
#include "Terminal/TerminalTyper.h"

namespace vessamire {

// What would receive keystrokes now.
struct KeyboardFront {
  // The seat's application is the frontmost application.
  bool applicationIsFrontmost = false;
  // The device of the selected tab of Terminal's front window, with "/dev/".
  std::optional<std::string> device;
  bool operator==(const KeyboardFront&) const = default;
};

namespace KeystrokeGuard {

// None when keys would reach the seat's tab: its application frontmost and
// the front tab's device the seat's device path. notInFront otherwise.
[[nodiscard]] std::optional<TerminalTypingError> refusal(const TerminalSeat& seat, const KeyboardFront& front);

}  // namespace KeystrokeGuard

class AppleTerminalTyper final : public TerminalTyper {
 public:
  struct Timing {
    // Front checks before giving up, with a pause after each failed one.
    int checks = 10;
    double pauseSeconds = 0.05;
    static const Timing standard;
  };

  // Whether the application with this pid is the frontmost one.
  using IsFrontmost = std::function<bool(int32_t applicationPID)>;
  // Posts the step's keystrokes to the application; true when posted.
  using Press = std::function<bool(const ReplyStep& step, int32_t applicationPID)>;
  // Sleeps this many seconds.
  using Pause = std::function<void(double seconds)>;

  // argv: the device path. Selects that tab, raises its window, activates
  // Terminal; prints "ok" or "missing".
  static const std::string_view selectTabScript;
  // No arguments. Prints "behind", or "ok " and the front tab's device.
  static const std::string_view frontTabScript;

  AppleTerminalTyper(AppleScriptRunner script, IsFrontmost isFrontmost, Press press, Pause pause,
                     Timing timing = Timing::standard)
      : script_(std::move(script)),
        isFrontmost_(std::move(isFrontmost)),
        press_(std::move(press)),
        pause_(std::move(pause)),
        timing_(timing) {}

  // unsupported for a seat outside Terminal, without a device or with an
  // unsafe one; the select script's outcome; notInFront when the tab never
  // came to the front; unavailable when the keys could not be posted.
  // Once posted the step counts as sent: a tab seen out of front
  // afterwards sets `frontChangedAfterwards` instead of failing. Empty
  // steps are selected and pressed like any other. `press` receives the
  // step with its text made typable.
  [[nodiscard]] Expected<TypedStep, TerminalTypingError> send(const ReplyStep& step, const TerminalSeat& seat,
                                                          const ProcessTable& table) const override;

 private:
  Expected<KeyboardFront, TerminalTypingError> front(const TerminalSeat& seat) const;

  AppleScriptRunner script_;
  IsFrontmost isFrontmost_;
  Press press_;
  Pause pause_;
  Timing timing_;
};

}  // namespace vessamire
