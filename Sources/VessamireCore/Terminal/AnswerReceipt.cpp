/*
 * Decides from a receipt's outcome and age what the question card says, so the same receipt reads
 * differently as time passes.
 */
#include "Terminal/AnswerReceipt.h"

namespace vessamire {

bool AnswerReceipt::isSettling(Time now) const {
  return std::holds_alternative<Sent>(outcome) && isAnswer && now - at < settleTime;
}

std::optional<AnswerReceipt::Line> AnswerReceipt::line(std::string_view agent, Time now) const {
  if (const auto* failed = std::get_if<Failed>(&outcome)) {
    return Line{"Not sent: " + failed->reason + ". Try again, or answer in the terminal.", true};
  }
  // Strictly less: at exactly 6 seconds the settled wording applies, and only an answer, not any
  // other send, still gets a line.
  if (now - at < settleTime) {
    std::string text = "Sent to " + std::string(agent);
    if (destination) text += " in " + *destination;
    return Line{text + ".", false};
  }
  if (!isAnswer) return std::nullopt;
  std::string text = "Sent";
  if (destination) text += " to " + *destination;
  return Line{text + ", but " + std::string(agent) + " is still asking. Try again, or answer in the terminal.", true};
}

}  // namespace vessamire
