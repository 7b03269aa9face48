/*
 * Maps each reply refusal to a string literal, so the returned view never dangles.
 */
#include "Terminal/PaneMatch.h"

namespace vessamire {

std::string_view hint(ReplyRefusal refusal) {
  switch (refusal) {
    case ReplyRefusal::noLongerHosted: return "Pane not found";
    case ReplyRefusal::targetChanged: return "Pane changed";
    case ReplyRefusal::agentNotInFront: return "Agent is not in front";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

}  // namespace vessamire
