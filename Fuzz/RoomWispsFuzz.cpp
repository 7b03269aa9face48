// Lays out sub-agent wisps from arbitrary bytes: agents with repeated,
// empty and shared sub-agent ids, companions that move, end or vanish, any
// limit, and previous groups handed back in any state; then asks every
// wisp's orbit and its companion's spirit about arbitrary times and points
// (NaN, infinities, huge values), and places a desk-tray callout in
// arbitrary rectangles. Nothing may crash, overflow or convert a real that
// no integer holds; every group keeps its wisps in distinct slots below the
// limit, and `extra` is never negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Resident/RoomWisps.h"
#include "Scene/DeskTray.h"

namespace {
namespace roomWispsFuzz {

struct Bytes {
  const uint8_t* data;
  size_t size;
  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint64_t bits() {
    uint64_t value = 0;
    for (int index = 0; index < 8; ++index) value = (value << 8) | byte();
    return value;
  }
  double real() {
    const uint64_t raw = bits();
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
  }
  int64_t integer() { return static_cast<int64_t>(bits()); }
};

void check(const std::vector<vessamire::RoomWisps::Group>& groups, int64_t limit) {
  for (const auto& group : groups) {
    std::set<int64_t> slots;
    for (const auto& wisp : group.wisps) {
      if (wisp.slot < 0 || wisp.slot >= limit || !slots.insert(wisp.slot).second) std::abort();
    }
    if (group.extra < 0) std::abort();
  }
}

}  // namespace roomWispsFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace roomWispsFuzz;
  Bytes in{data, size};
  const CompanionSpot spots[] = {CompanionSpot::back(), CompanionSpot::nook(), CompanionSpot::right(),
                                 CompanionSpot::onTile(-3, 900)};
  const int64_t limit = static_cast<int8_t>(in.byte());

  std::vector<RoomWisps::Group> previous;
  for (int layout = 0; layout < 3 && in.size > 0; ++layout) {
    std::vector<CompanionAgent> agents;
    std::vector<CompanionPlacement> placements;
    const int count = in.byte() % 5;
    for (int index = 0; index < count; ++index) {
      CompanionAgent agent{std::string(1, static_cast<char>('a' + in.byte() % 3)),
                           static_cast<AgentKind>(in.byte() % 7),
                           static_cast<AgentPanelStatus>(in.byte() % 4),
                           std::nullopt,
                           std::nullopt,
                           {}};
      const int subAgents = in.byte() % 6;
      for (int sub = 0; sub < subAgents; ++sub) agent.subAgents.push_back(std::string(in.byte() % 3, 'x'));
      if (in.byte() % 4 != 0) placements.emplace_back(agent, spots[in.byte() % 4]);
      agents.push_back(std::move(agent));
    }
    auto groups = RoomWisps::place(agents, placements, previous, limit);
    check(groups, limit);
    (void)RoomWisps::changes(previous, groups, agents, placements);
    for (const auto& group : groups) {
      const RoomWisps::Occluder spirit(group.kind, in.byte() % 2 == 1, in.integer());
      for (const auto& wisp : group.wisps) {
        (void)spirit.hides(wisp.orbit().offset(in.real()));
        (void)spirit.covers(in.real(), in.real());
      }
    }
    previous = std::move(groups);
  }
  (void)RoomWisps::Orbit("", in.integer()).offset(in.real());
  (void)RoomWisps::summary(in.integer());

  const Size callout{in.real(), in.real()};
  const Rect over(in.real(), in.real(), in.real(), in.real());
  const Rect avoided(in.real(), in.real(), in.real(), in.real());
  const Rect bounds(in.real(), in.real(), in.real(), in.real());
  (void)DeskTray::calloutOrigin(callout, over, avoided, bounds, in.real());
  (void)DeskTray::hitArea(in.integer(), in.real());
  return 0;
}
