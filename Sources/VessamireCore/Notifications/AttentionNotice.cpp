/*
 * Renders a notice's title and body by visiting its reason with one lambda per alternative, so a
 * new reason does not compile until both methods handle it.
 */
#include "Notifications/AttentionNotice.h"

#include "Foundation/Overloaded.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

std::string AttentionNotice::title() const {
  std::string text(agentKind::displayName(kind));
  std::visit(Overloaded{[&](const attentionReason::Question&) { text += " needs you"; },
                        [&](const attentionReason::TurnFinished&) { text += " finished"; }},
             reason);
  return text;
}

std::string AttentionNotice::body() const {
  std::string message = std::visit(
      Overloaded{[](const attentionReason::Question& question) {
                   std::string shortened = AgentActivity::shortSummary(question.text.value_or(""), questionLimit);
                   return shortened.empty() ? std::string("Waiting for your answer") : shortened;
                 },
                 [](const attentionReason::TurnFinished&) { return std::string("Ready for your next prompt"); }},
      reason);
  // The prefix is added after the shortening, so the project name does not count toward
  // questionLimit and the body can be longer than that.
  if (projectName && !projectName->empty()) return *projectName + ": " + message;
  return message;
}

}  // namespace vessamire
