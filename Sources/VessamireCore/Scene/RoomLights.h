// The room's light sources and their flicker. `RoomLights::all()` is the
// fixed table of pieces that give light (lanterns, candles, a floor lamp, a
// wood stove, string lights, the laptop's screen): where the light sits on the
// piece's drawing, its halo, its pool on the floor and its colour.
// `LightMotion` is a short loop of brightness levels a light glides through;
// each light's loop is drawn from its piece id (FNV-1a, SplitMix64), so it is
// the same on every run and differs from piece to piece. With motion reduced a
// light holds one steady level.
//
//   if (const RoomLight* light = RoomLights::light("lantern"))
//     brightness = light->motion().level(seconds, reducesMotion) * RoomLights::strength(lighting);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Geometry.h"
#include "Scene/RoomLighting.h"

namespace vessamire {

// A looping list of brightness levels, glided between one `step` apart.
// Levels lie in 0 … 1 and are never empty; a step is at least 1/3 s.
struct LightMotion {
  static constexpr double fastestStep = 1.0 / 3.0;
  static constexpr double largestChange = 0.25;

  std::vector<double> levels;
  double step = 1;
  double still = 1;  // shown when motion is reduced

  // Levels and `still` limited to 0 … 1 (NaN gives 0), an empty list made
  // the single level 1, a step of 1/3 s or less (or NaN) made 1/3 s.
  LightMotion(std::vector<double> levels, double step, double still);
  static LightMotion steady(double level) { return LightMotion({level}, 1, level); }

  // Seconds of one loop.
  double duration() const { return step * static_cast<double>(levels.size()); }
  double lowest() const;
  double highest() const;
  // The largest change between neighbouring levels, last to first included.
  double largestStepChange() const;
  // The brightness `time` seconds into the loop (negative times count back
  // from the end): `still` when motion is reduced or the time is not finite.
  double level(double time, bool reducesMotion) const;

  friend bool operator==(const LightMotion&, const LightMotion&) = default;
};

struct RoomLight {
  enum class Kind { flame, lamp, fire, bulbs, screen };

  // The floor patch a light casts: `offset` from the piece, in art units.
  struct Pool {
    Point offset;
    Size size;
    friend bool operator==(const Pool&, const Pool&) = default;
  };

  struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
  };

  std::string pieceID;
  Kind kind = Kind::flame;
  // Centre on the drawing, x 0 (left) … 1 (right), y 0 (bottom) … 1 (top).
  Point origin;
  Size halo;
  std::optional<Pool> pool;
  // String lights' bulbs, in the same unit coordinates; empty otherwise.
  std::vector<Point> bulbs;

  Colour colour() const;
  // The same light on the drawing shown mirrored.
  RoomLight mirrored() const;
  // The light's own flicker, drawn from its piece id and kind.
  LightMotion motion() const;
  // One bulb's flicker (index limited to the bulbs; no bulbs count as one):
  // its bright moment two steps after the bulb before it.
  LightMotion bulbMotion(int64_t index) const;

  friend bool operator==(const RoomLight&, const RoomLight&) = default;
};

template <>
struct EnumNames<RoomLight::Kind> {
  static constexpr std::array<std::string_view, 5> names = {"flame", "lamp", "fire", "bulbs", "screen"};
};

struct RoomLights {
  // How strongly lights shine in full daylight.
  static constexpr double dayStrength = 0.3;

  // The table, in its fixed order (built once).
  static const std::vector<RoomLight>& all();
  // The light on that piece, or none.
  static const RoomLight* light(std::string_view pieceID);
  // How strongly the lights shine in that lighting, 0 … 1: 0.3 by day, 1 at
  // night.
  static double strength(const RoomLighting& lighting);
};

// The 64-bit FNV-1a hash of the bytes (standard offset basis and prime).
uint64_t fnv1a64(std::string_view bytes);

// The SplitMix64 generator (standard increment and mixing constants).
struct SplitMix64 {
  uint64_t state = 0;
  uint64_t next();
  // A real in [0, 1) from the top 53 bits of the next output.
  double nextUnit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

}  // namespace vessamire
