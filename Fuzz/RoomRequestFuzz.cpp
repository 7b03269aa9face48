// Reads arbitrary bytes the two ways a room request arrives: as the line
// the app reads from "room.sock" (decoded, written back, judged on the
// standard room) and as the arguments an agent hands the arrange and tidy
// tools. A request the tools build is always well formed for the app's
// judge, a decoded request writes back to itself, and a refusal never
// carries a state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Awareness/LumbraTools.h"
#include "Awareness/RoomRequests.h"

namespace {
namespace roomRequestFuzz {

using namespace vessamire;

VessamireState standardRoom() {
  VessamireState state;
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  return state;
}

void judge(const RoomRequest& request) {
  static const RoomArrangement rules = RoomArrangement::standardSettings();
  static const VessamireState room = standardRoom();
  const VessamireState before = room;
  const auto outcome = RoomRequests::apply(request, room, rules, [](std::string_view id) {
    return id.size() % 2 == 0 ? std::set<Facing>{Facing::backLeft} : std::set<Facing>{};
  });
  if (!(room == before)) __builtin_trap();
  if (const auto* changed = std::get_if<RoomRequests::Changed>(&outcome.value)) {
    if (changed->change.reply().empty() || changed->change.notice(request.agentKind()).empty()) __builtin_trap();
    if (RoomRequests::problem(request)) __builtin_trap();
  }
}

}  // namespace roomRequestFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace roomRequestFuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto request = roomLine::decodeRequest(bytes)) {
    if (roomLine::decodeRequest(roomLine::encode(*request)) != request) __builtin_trap();
    judge(*request);
  }

  for (const std::string_view tool : {LumbraTools::arrange, LumbraTools::tidy}) {
    const auto built = LumbraTools::request(tool, bytes, AgentKind::codex);
    if (!built) {
      if (built.error().message.empty()) __builtin_trap();
      continue;
    }
    if (RoomRequests::problem(*built)) __builtin_trap();
    if (roomLine::decodeRequest(roomLine::encode(*built)) != *built) __builtin_trap();
    judge(*built);
  }
  return 0;
}
