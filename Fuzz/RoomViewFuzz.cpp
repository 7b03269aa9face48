// Builds the room view from arbitrary bytes read as "room.json" for several
// callers (the first guardian, each guardian's neighbour in the list, a
// guardian that has left, no agent) and renders its look and who texts; the
// view's JSON must read back as the same view. The bytes are also read as a
// view's JSON directly, as a room tool report carries it, and rendered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/RoomView.h"
#include "Foundation/JsonCoding.h"

namespace {
namespace roomViewFuzz {

void render(const vessamire::RoomView& view) {
  const std::string look = view.look();
  const std::string who = view.who();
  if (look.empty() || who.empty()) __builtin_trap();
}

}  // namespace roomViewFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace roomViewFuzz;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;

  if (const auto direct = json::decode<RoomView>(*parsed)) render(direct.value());

  const auto snapshot = json::decode<RoomSnapshot>(*parsed);
  if (!snapshot) return 0;
  std::vector<RoomCaller> callers = {RoomCaller::noAgent(), RoomCaller::guardian("gone")};
  for (const auto& guardian : snapshot->guardians) callers.push_back(RoomCaller::guardian(guardian.handle));
  // Candidate names: the spots and piece names stand in for directories.
  std::vector<std::string> names = {""};
  for (const auto& guardian : snapshot->guardians) names.push_back(guardian.spot);
  for (const auto& piece : snapshot->pieces) names.push_back(piece.name);

  for (const RoomCaller& caller : callers) {
    const RoomView view = RoomView::build(*snapshot, caller, names);
    render(view);
    const auto again = json::parse(json::write(JsonCoding<RoomView>::encode(view)));
    if (!again) __builtin_trap();
    const auto reread = json::decode<RoomView>(*again);
    if (!reread || !(reread.value() == view)) __builtin_trap();
  }
  return 0;
}
