// Why a step of arranging the room was refused. Each case has one fixed
// sentence (RoomArrangement::reason), shown to the player and given to agents
// that arrange the room. Cases carry the id of the piece their sentence names.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"

namespace vessamire {

// Why a piece may be neither moved nor turned.
enum class PinReason {
  companionSpot,  // an agent companion's place depends on it
  fittedArt,      // its art only fits its home spot
};

template <>
struct EnumNames<PinReason> {
  static constexpr std::array<std::string_view, 2> names = {"companionSpot", "fittedArt"};
};

namespace refusal {
struct NotInRoom {
  std::string pieceID;
  friend bool operator==(const NotInRoom&, const NotInRoom&) = default;
};
struct Pinned {
  std::string pieceID;
  PinReason reason = PinReason::fittedArt;
  friend bool operator==(const Pinned&, const Pinned&) = default;
};
// Another piece already stands there.
struct Occupied {
  std::string by;
  friend bool operator==(const Occupied&, const Occupied&) = default;
};
struct OutsideRoom { friend bool operator==(const OutsideRoom&, const OutsideRoom&) = default; };
struct DifferentLayer { friend bool operator==(const DifferentLayer&, const DifferentLayer&) = default; };
struct NotAgainstWall { friend bool operator==(const NotAgainstWall&, const NotAgainstWall&) = default; };
struct KeptForCompanions { friend bool operator==(const KeptForCompanions&, const KeptForCompanions&) = default; };
struct CoveredByFurniture { friend bool operator==(const CoveredByFurniture&, const CoveredByFurniture&) = default; };
struct SamePlace { friend bool operator==(const SamePlace&, const SamePlace&) = default; };
struct NoFront { friend bool operator==(const NoFront&, const NoFront&) = default; };
struct HangsOnWall { friend bool operator==(const HangsOnWall&, const HangsOnWall&) = default; };
}  // namespace refusal

using ArrangementRefusal =
    std::variant<refusal::NotInRoom, refusal::Pinned, refusal::Occupied, refusal::OutsideRoom, refusal::DifferentLayer,
                 refusal::NotAgainstWall, refusal::KeptForCompanions, refusal::CoveredByFurniture, refusal::SamePlace,
                 refusal::NoFront, refusal::HangsOnWall>;

}  // namespace vessamire
