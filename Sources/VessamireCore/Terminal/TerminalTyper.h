// What every terminal typer offers: deliver one ReplyStep into the GUI
// terminal that hosts an agent, given the agent's seat and the process
// table. A typer keeps no state between calls and retries nothing; it
// blocks while its scripts run. Each typer lives in its own file
// (GhosttyTyper, ITermTyper, AppleTerminalTyper); the answer route says
// which one serves a seat.
//
//   auto typed = typer.send(ReplyStep::keys({TerminalKey::digit(1)}), seat, table);
//   if (!typed) card.hint = hint(typed.error(), *seat.app);
//   else if (typed->frontChangedAfterwards) card.note = ...;  // sent all the same
#pragma once

#include "Foundation/Expected.h"
#include "Jump/RunningProcess.h"
#include "Terminal/ReplyStep.h"
#include "Terminal/TerminalSeat.h"
#include "Terminal/TerminalTypingError.h"

namespace vessamire {

// A step that was delivered. Once keys have gone out the attempt counts as
// sent, whatever is seen afterwards: reporting it as failed would invite a
// retry that types the answer twice.
struct TypedStep {
  // The check made right after the keys were posted found another tab or
  // application in front (or could not be made), so the keys may have
  // reached something else. Only the keystroke typer sets it.
  bool frontChangedAfterwards = false;
  bool operator==(const TypedStep&) const = default;
};

class TerminalTyper {
 public:
  virtual ~TerminalTyper() = default;

  // Delivers `step` to the agent of `seat`; `table` is the snapshot the
  // seat came from. Fails with TerminalTypingError only, before any key
  // has been delivered.
  [[nodiscard]] virtual Expected<TypedStep, TerminalTypingError> send(const ReplyStep& step, const TerminalSeat& seat,
                                                                  const ProcessTable& table) const = 0;
};

namespace typerOutcome {

// How the select, write and action scripts' results read: "ok" is success,
// "missing" is tabNotFound, anything else refused without a code.
[[nodiscard]] Expected<TypedStep, TerminalTypingError> read(const std::string& result);

// The seat's device path when the seat is in `app` and its tty passes
// isSafeIdentifier; unsupported otherwise.
[[nodiscard]] Expected<std::string, TerminalTypingError> devicePath(const TerminalSeat& seat, TerminalApp app);

}  // namespace typerOutcome
}  // namespace vessamire
