// who: the keeper and every guardian, with what kind of thing each does.
#include "AppIdentity.h"
#include "Awareness/LumbraTools.h"

namespace vessamire::lumbraTool {

// The handler filters nothing itself: what the description promises about activities and project
// names has to be kept by RoomView::who and by the view that LumbraTools::call builds from the
// caller and the project names. A change there can make this text untrue. Without a room the
// sentence is the whole answer, and it is not marked as an error.
LumbraTool who() {
  const std::string product(AppIdentity::defaultName);
  return {
      {std::string(LumbraTools::who), "Who is in the lumbra",
       "Lists who is in the " + product +
           " room right now: the keeper (the user's character) and each guardian (one per coding agent session), "
           "with its agent, whether it is working, waiting for the user, idle or at rest, and what kind of thing it "
           "is doing. Call it when the user asks which other agents are around or what they are up to. It says only "
           "kinds of activity, never contents, and names a guardian's project only when it is your own. Read-only, "
           "takes no arguments.",
       std::string(LumbraTools::noArguments), true},
      LumbraTool::Reads{[](const RoomView& view) { return LumbraToolResult{view.who(), std::nullopt, false}; },
                        [](const std::string& sentence) { return LumbraToolResult{sentence, std::nullopt, false}; }},
  };
}

}  // namespace vessamire::lumbraTool
