// The pixel art of a sub-agent wisp: a three-by-three cross, a bright core
// inside a halo drawn at `haloAlpha`, in colours derived from the spirit
// palette of the parent's agent kind (the halo between its body and light
// colours, the core its light brightened halfway to white).
//
//   auto halo = RoomWispArt::rows('h');   // drawn at RoomWispArt::haloAlpha
//   auto colours = RoomWispArt::palette(AgentKind::codex);
#pragma once

#include "Scene/RoomGlyphArt.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct RoomWispArt {
  static constexpr double haloAlpha = 0.85;

  // ".h.", "hch", ".h.": "h" halo, "c" core.
  static const RoomGlyphArt::Drawing& rows();
  // The rows with every character other than `only` made transparent.
  static RoomGlyphArt::Drawing rows(char only);
  // "h": the channel-wise mean of the spirit's body and light, rounded up;
  // "c": 128 + light / 2 per channel. A missing colour counts as white.
  static RoomGlyphArt::Palette palette(AgentKind kind);
};

}  // namespace vessamire
