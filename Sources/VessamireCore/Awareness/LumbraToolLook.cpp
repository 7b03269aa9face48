// look: the caller's surroundings in a paragraph or two.
#include "AppIdentity.h"
#include "Awareness/LumbraTools.h"

namespace vessamire::lumbraTool {

// Both handlers are lambdas without captures, which is what lets them convert to the plain
// function pointers of Reads; whatever they need must come in through the view or the sentence.
// The sentence goes out unchanged with isError false, so a missing room reads as an ordinary
// answer and not as a failed call. LumbraTools dispatches by the kind of handler, not by the
// read-only flag, so the two must agree.
LumbraTool look() {
  const std::string product(AppIdentity::defaultName);
  return {
      {std::string(LumbraTools::look), "Look around the lumbra",
       "Describes, in a short paragraph or two, where you are in " + product +
           ": the small pixel-art room on the user's Mac where the user's own character (the keeper) lives and each "
           "coding agent session present is one of the lumbra's guardians. Says which guardian you are, where you "
           "stand, what furniture is on the tiles around you, which other guardians are near and what kind of thing "
           "they are doing, and where the keeper is. Call it when the user asks where you are, what you look like or "
           "what is around you in " +
           product +
           ", or when you want to mention your surroundings. Read-only, takes no arguments, and never reveals "
           "another session's prompts, commands, files or project.",
       std::string(LumbraTools::noArguments), true},
      LumbraTool::Reads{[](const RoomView& view) { return LumbraToolResult{view.look(), std::nullopt, false}; },
                        [](const std::string& sentence) { return LumbraToolResult{sentence, std::nullopt, false}; }},
  };
}

}  // namespace vessamire::lumbraTool
