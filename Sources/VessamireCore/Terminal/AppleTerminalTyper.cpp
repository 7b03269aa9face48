/*
 * Drives Terminal with two fixed scripts and three functions from the host. `send` runs the select
 * script once, then polls `front`, which joins the front script's answer with the host's frontmost
 * check, and presses only after KeystrokeGuard accepts a look. Failures up to and including the
 * press end the call; after it they only mark the result.
 */
#include "Terminal/AppleTerminalTyper.h"

namespace vessamire {

// Defined outside the struct because Timing is still incomplete within its own body. It takes the
// member defaults.
const AppleTerminalTyper::Timing AppleTerminalTyper::Timing::standard{};

// The script catches its own errors and returns them as text, which lets `interpret` read the
// error number. The device comes in through argv and is never pasted into the script source.
const std::string_view AppleTerminalTyper::selectTabScript =
    "on run argv\n"
    "\tset theDevice to item 1 of argv\n"
    "\ttry\n"
    "\t\ttell application \"Terminal\"\n"
    "\t\t\trepeat with aWindow in windows\n"
    "\t\t\t\trepeat with aTab in tabs of aWindow\n"
    "\t\t\t\t\tif (tty of aTab) is theDevice then\n"
    "\t\t\t\t\t\tset selected of aTab to true\n"
    "\t\t\t\t\t\tset index of aWindow to 1\n"
    "\t\t\t\t\t\tactivate\n"
    "\t\t\t\t\t\treturn \"ok\"\n"
    "\t\t\t\t\tend if\n"
    "\t\t\t\tend repeat\n"
    "\t\t\tend repeat\n"
    "\t\tend tell\n"
    "\t\treturn \"missing\"\n"
    "\ton error errorText number errorNumber\n"
    "\t\treturn \"error \" & errorNumber\n"
    "\tend try\n"
    "end run";

const std::string_view AppleTerminalTyper::frontTabScript =
    "on run argv\n"
    "\ttry\n"
    "\t\ttell application \"Terminal\"\n"
    "\t\t\tif not frontmost then return \"behind\"\n"
    "\t\t\treturn \"ok \" & (tty of selected tab of front window)\n"
    "\t\tend tell\n"
    "\ton error errorText number errorNumber\n"
    "\t\treturn \"error \" & errorNumber\n"
    "\tend try\n"
    "end run";

namespace KeystrokeGuard {

std::optional<TerminalTypingError> refusal(const TerminalSeat& seat, const KeyboardFront& front) {
  const auto device = seat.devicePath();
  // Both devices must be present before they are compared; comparing the two optionals directly
  // would make a seat without a device match a front without one.
  if (front.applicationIsFrontmost && device && front.device && *front.device == *device) return std::nullopt;
  return TerminalTypingError::notInFront();
}

}  // namespace KeystrokeGuard

Expected<KeyboardFront, TerminalTypingError> AppleTerminalTyper::front(const TerminalSeat& seat) const {
  const auto result = script_.run(frontTabScript, {});
  if (!result) return result.error();
  KeyboardFront front;
  // Without an `isFrontmost_` function the application counts as not frontmost, so nothing is ever
  // pressed.
  front.applicationIsFrontmost = isFrontmost_ && isFrontmost_(seat.applicationPID);
  // "ok /dev/ttys003" gives "/dev/ttys003". "behind" leaves the device empty, which the guard
  // refuses.
  if (result->starts_with("ok ")) front.device = result->substr(3);
  return front;
}

Expected<TypedStep, TerminalTypingError> AppleTerminalTyper::send(const ReplyStep& step, const TerminalSeat& seat,
                                                              const ProcessTable&) const {
  const auto device = typerOutcome::devicePath(seat, TerminalApp::appleTerminal);
  if (!device) return device.error();
  const auto selected = script_.run(selectTabScript, {*device});
  if (!selected) return selected.error();
  if (const auto outcome = typerOutcome::read(*selected); !outcome) return outcome.error();

  bool inFront = false;
  // The standard timing allows 10 looks and 10 pauses of 0.05 s, half a second plus the time the
  // scripts take. A script error ends the wait at once, and zero checks end in notInFront.
  for (int check = 0; check < timing_.checks && !inFront; ++check) {
    const auto now = front(seat);
    if (!now) return now.error();
    inFront = !KeystrokeGuard::refusal(seat, *now);
    if (!inFront && pause_) pause_(timing_.pauseSeconds);
  }
  if (!inFront) return TerminalTypingError::notInFront();

  if (!press_ || !press_(step.typable(), seat.applicationPID)) return TerminalTypingError::unavailable();

  // The keys are out: whatever the last look finds, the step was sent.
  const auto after = front(seat);
  // A last look that fails counts as a changed front. Testing `!after` first also keeps an error
  // from being dereferenced.
  return TypedStep{!after || KeystrokeGuard::refusal(seat, *after).has_value()};
}

}  // namespace vessamire
