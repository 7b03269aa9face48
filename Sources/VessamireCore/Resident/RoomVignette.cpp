/*
 * Decides which quiet scene a snapshot of the room allows. A gate runs first, then the candidates
 * are listed in a fixed order, and the turn number indexes that list. Nothing is remembered
 * between calls, so the same turn can land on another scene once the context changes the list's
 * length.
 */
#include "Resident/RoomVignette.h"

#include <algorithm>

namespace vessamire {

namespace {

template <size_t N>
std::optional<std::string_view> firstUnlocked(const std::array<std::string_view, N>& pieces,
                                              const std::set<std::string, std::less<>>& unlocked) {
  for (std::string_view piece : pieces) {
    if (unlocked.contains(piece)) return piece;
  }
  return std::nullopt;
}

}  // namespace

bool RoomVignette::mayPlay(const Context& context) {
  return context.waiting == 0 && !context.isBusy && !context.isArranging;
}

std::vector<RoomVignette> RoomVignette::candidates(const Context& context) {
  std::vector<RoomVignette> list;
  if (!mayPlay(context)) return list;
  if (context.idle.size() >= 2) list.push_back(wave(context.idle[0], context.idle[1]));
  if (context.resident && context.residentMood != ResidentMood::asleep) {
    if (context.phase != RoomLighting::Phase::day) {
      if (auto piece = firstUnlocked(warmth, context.unlocked)) list.push_back(warmHands(std::string(*piece)));
    }
    if (context.wispsOut >= 1) list.push_back(watchWisp());
  }
  if (!context.idle.empty() && firstUnlocked(books, context.unlocked)) list.push_back(nodOff(context.idle[0]));
  return list;
}

std::optional<RoomVignette> RoomVignette::pick(const Context& context, int64_t turn) {
  std::vector<RoomVignette> list = candidates(context);
  if (list.empty()) return std::nullopt;
  const auto n = static_cast<int64_t>(list.size());
  // `%` keeps the dividend's sign; adding n once brings it into 0 … n − 1
  // without overflow, even for the smallest turn.
  const int64_t index = ((turn % n) + n) % n;
  // The emptiness check above keeps the modulo from dividing by zero and this index in range. With
  // three candidates, turn -1 gives (-1 + 3) % 3 = 2, the last one, and turn 4 gives 1.
  return std::move(list[static_cast<size_t>(index)]);
}

}  // namespace vessamire
