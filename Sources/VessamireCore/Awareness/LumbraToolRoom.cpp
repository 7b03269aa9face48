// room: the look tool's view as structured JSON, both as the text and as
// the report.
#include "AppIdentity.h"
#include "Awareness/LumbraTools.h"

namespace vessamire::lumbraTool {

namespace {

// The text is written from the report before the report is moved into the result; the other way
// round it would describe a moved-from value.
LumbraToolResult answer(const RoomView& view) {
  LumbraToolReport report{true, std::nullopt, view};
  std::string text = LumbraTools::json(report);
  return {std::move(text), std::move(report), false};
}

// Here the text is the plain sentence, not JSON; a reader of structured content finds the same
// sentence under reason, with available false.
LumbraToolResult unavailable(const std::string& sentence) {
  return {sentence, LumbraToolReport{false, sentence, std::nullopt}, false};
}

}  // namespace

// The handlers are the two functions above, so text and report are filled from one source in
// either case.
LumbraTool room() {
  const std::string product(AppIdentity::defaultName);
  return {
      {std::string(LumbraTools::room), "The lumbra as data",
       "Returns the same view of the " + product +
           " room as `look`, as structured JSON: you, the keeper, the pieces on the tiles around you with "
           "directions, the other guardians nearest first, every piece in the room with its tile, the visitors' "
           "count and the light. Call it instead of `look` when you need exact tiles or the full list of furniture, "
           "for example to draw or reason about the layout. Read-only, takes no arguments.",
       std::string(LumbraTools::noArguments), true},
      LumbraTool::Reads{answer, unavailable},
  };
}

}  // namespace vessamire::lumbraTool
