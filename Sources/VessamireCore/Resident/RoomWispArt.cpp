/*
 * Supplies a wisp's pixel rows and derives its two colours from the palette of an agent kind's
 * spirit. The rows come from one shared table; splitting them by character lets halo and core be
 * drawn separately.
 */
#include "Resident/RoomWispArt.h"

#include "Scene/AgentSpiritArt.h"

namespace vessamire {

namespace {

using Colour = RoomGlyphArt::Colour;

Colour colourOr(const RoomGlyphArt::Palette& palette, char key, Colour fallback) {
  const auto found = palette.find(key);
  return found == palette.end() ? fallback : found->second;
}

// The sum is computed as int, so it cannot wrap: 236 and 255 give 492 / 2 = 246.
uint8_t meanRoundedUp(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); }
// Stays within a byte: 0 gives 128, 255 gives 128 + 127 = 255.
uint8_t halfwayToWhite(uint8_t channel) { return static_cast<uint8_t>(128 + channel / 2); }

}  // namespace

const RoomGlyphArt::Drawing& RoomWispArt::rows() {
  static const RoomGlyphArt::Drawing table = {".h.", "hch", ".h."};
  return table;
}

RoomGlyphArt::Drawing RoomWispArt::rows(char only) {
  // A copy, because the shared table must stay intact.
  RoomGlyphArt::Drawing result = rows();
  for (std::string& row : result) {
    for (char& pixel : row) {
      if (pixel != only) pixel = RoomGlyphArt::transparent;
    }
  }
  return result;
}

RoomGlyphArt::Palette RoomWispArt::palette(AgentKind kind) {
  constexpr Colour white{255, 255, 255};
  const RoomGlyphArt::Palette& spirit = AgentSpiritArt::palette(kind);
  const Colour body = colourOr(spirit, 'b', white);
  const Colour light = colourOr(spirit, 'l', white);
  const Colour halo{meanRoundedUp(body.red, light.red), meanRoundedUp(body.green, light.green),
                    meanRoundedUp(body.blue, light.blue)};
  const Colour core{halfwayToWhite(light.red), halfwayToWhite(light.green), halfwayToWhite(light.blue)};
  return {{'h', halo}, {'c', core}};
}

}  // namespace vessamire
