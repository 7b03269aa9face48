/*
 * Finds the iTerm2 session by its device path and has it write the characters of a reply step. The
 * seat is checked first, then the script runs with the path and text as arguments, and the word it
 * returns is read into the typing outcome.
 */
#include "Terminal/ITermTyper.h"

namespace vessamire {

// Taking both values from argv keeps them out of the script's source, so quotes or backslashes in
// the text need no escaping.
const std::string_view ITermTyper::writeTextScript =
    "on run argv\n"
    "\tset theDevice to item 1 of argv\n"
    "\tset theText to item 2 of argv\n"
    "\ttry\n"
    "\t\ttell application \"iTerm2\"\n"
    "\t\t\trepeat with aWindow in windows\n"
    "\t\t\t\trepeat with aTab in tabs of aWindow\n"
    "\t\t\t\t\trepeat with aSession in sessions of aTab\n"
    "\t\t\t\t\t\tif (tty of aSession) is theDevice then\n"
    "\t\t\t\t\t\t\ttell aSession to write text theText newline false\n"
    "\t\t\t\t\t\t\treturn \"ok\"\n"
    "\t\t\t\t\t\tend if\n"
    "\t\t\t\t\tend repeat\n"
    "\t\t\t\tend repeat\n"
    "\t\t\tend repeat\n"
    "\t\tend tell\n"
    "\t\treturn \"missing\"\n"
    "\ton error errorText number errorNumber\n"
    "\t\treturn \"error \" & errorNumber\n"
    "\tend try\n"
    "end run";

Expected<TypedStep, TerminalTypingError> ITermTyper::send(const ReplyStep& step, const TerminalSeat& seat,
                                                      const ProcessTable&) const {
  const auto device = typerOutcome::devicePath(seat, TerminalApp::iTerm);
  if (!device) return device.error();
  const std::string typed = characters(step);
  // The device check has already run, so an empty step for a refused seat still returns that
  // error.
  if (typed.empty()) return TypedStep{};
  const auto result = script_.run(writeTextScript, {*device, typed});
  if (!result) return result.error();
  return typerOutcome::read(*result);
}

}  // namespace vessamire
