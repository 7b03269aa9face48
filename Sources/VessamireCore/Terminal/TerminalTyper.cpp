/*
 * Reads script results and builds device paths from seats, reporting failures as typing errors.
 */
#include "Terminal/TerminalTyper.h"

#include "Terminal/SafeIdentifier.h"

namespace vessamire::typerOutcome {

Expected<TypedStep, TerminalTypingError> read(const std::string& result) {
  if (result == "ok") return TypedStep{};
  if (result == "missing") return TerminalTypingError::tabNotFound();
  return TerminalTypingError::refused();
}

Expected<std::string, TerminalTypingError> devicePath(const TerminalSeat& seat, TerminalApp app) {
  // An empty app equals no terminal, so such a seat is refused. A tty holding a slash fails
  // isSafeIdentifier.
  if (seat.app != app || !seat.tty || !isSafeIdentifier(*seat.tty)) return TerminalTypingError::unsupported();
  return "/dev/" + *seat.tty;
}

}  // namespace vessamire::typerOutcome
