// The dimensions the isometric room is drawn from, in the units of a theme's
// art: a floor tile's diamond, the floor slab's thickness, the back walls'
// height and how long an animation frame stays. A theme's "scene.json" may set
// them; `decoded` reads that file and never fails (a missing or broken file
// gives `standard`).
//
// The constructor and the JSON reader bring every value into range: tile
// lengths 2 … 4,096, slab and wall 0 … 4,096, durations positive, finite and
// at least 1/60 s (an unusable duration falls back to 0.3 s, an unusable
// override is dropped). Fields may be changed afterwards without checks; the
// layout built from them stays defined whatever they hold.
//
//   const SceneMetrics metrics = SceneMetrics::decoded(bytesOfSceneJson);
//   metrics.frameDuration("lantern-flame");   // override or frameDuration
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"

namespace vessamire {

struct SceneMetrics {
  struct Limits {
    // Largest tile width, tile height, floor depth and wall height: far
    // beyond any art, small enough that the layout's sums stay exact.
    int maximumLength;
    static const Limits standard;
  };

  static constexpr double standardFrameDuration = 0.3;
  static constexpr double minimumFrameDuration = 1.0 / 60.0;
  static constexpr std::string_view fileName = "scene.json";

  int tileWidth = 102;
  int tileHeight = 53;
  int floorDepth = 17;
  int wallHeight = 108;
  double frameDuration = standardFrameDuration;
  std::map<std::string, double, std::less<>> frameDurations;

  // The metrics of 102, 53, 17, 108, 0.3 s and no overrides.
  SceneMetrics() = default;
  // Every value brought into range as described above.
  SceneMetrics(long long tileWidth, long long tileHeight, long long floorDepth, long long wallHeight,
               double frameDuration, std::map<std::string, double, std::less<>> frameDurations = {});

  static const SceneMetrics& standard();

  // The metrics a "scene.json" gives; `standard` when the bytes are absent,
  // not a JSON object, or any metric key holds a value of the wrong type.
  static SceneMetrics decoded(std::optional<std::string_view> bytes);

  // The override for that animation id, else `frameDuration`.
  double frameDurationFor(std::string_view animationID) const;

  friend bool operator==(const SceneMetrics&, const SceneMetrics&) = default;
};

inline const SceneMetrics::Limits SceneMetrics::Limits::standard{4096};

// JSON: {"tileWidth", "tileHeight", "floorDepth", "wallHeight" (integers),
// "frameDuration" (seconds), "frameDurations" (id to seconds)}, all six always
// written. Reading: each key may be missing or null (standard value); a value
// of the wrong type fails the read; the range rules apply; other keys, such
// as "orientations", are ignored.
template <>
struct JsonCoding<SceneMetrics> {
  static Json encode(const SceneMetrics& value);
  static SceneMetrics decode(const Json& value);
};

}  // namespace vessamire
