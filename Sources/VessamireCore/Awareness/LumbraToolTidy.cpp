// tidy: every piece back where it started. Its arguments' keys are not
// looked at.
#include "AppIdentity.h"
#include "Awareness/LumbraTools.h"

namespace vessamire::lumbraTool {

LumbraTool tidy() {
  const std::string product(AppIdentity::defaultName);
  return {
      {std::string(LumbraTools::tidy), "Tidy up the room",
       "Puts every piece in the user's " + product +
           " room back where it started, as the user's own Tidy Up does. Call it only when the user asks for it. "
           "The user sees that you did it and can undo it. Takes no arguments.",
       std::string(LumbraTools::noArguments), false},
      LumbraTool::Changes{[](const Json&, std::optional<AgentKind> agent)
                              -> Expected<RoomRequest, LumbraToolArgumentError> {
        return RoomRequest(RoomRequest::Kind::tidy, {}, agent);
      }},
  };
}

}  // namespace vessamire::lumbraTool
