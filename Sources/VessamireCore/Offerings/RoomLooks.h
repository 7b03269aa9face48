// The looks to draw in the room, as the offering engine computes them from
// the equipped collectibles: a look per piece id and per companion
// character id, and the equipped effect and room theme. Not written to any
// file.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vessamire {

struct RoomLooks {
  std::map<std::string, std::string, std::less<>> variants;    // piece id to the variant's look
  std::map<std::string, std::string, std::less<>> characters;  // character id to the skin's look
  std::optional<std::string> effect;
  std::optional<std::string> theme;

  friend bool operator==(const RoomLooks&, const RoomLooks&) = default;
};

}  // namespace vessamire
