// Petting the keeper with the pointer. Fed one pointer sample at a time, it
// turns the keeper's gaze toward a pointer that hovers near (within `reach`
// of its body) and counts a stroke when the pointer moves sideways across
// the body for `strokeTravel` of its width, without pausing longer than
// `pause` or moving faster than `maxStrokeSpeed`, at most once every
// `cooldown` seconds. A value the app holds and hands back with each sample;
// it has no clock of its own. Points, rectangles and times may use any
// units the caller keeps consistent.
//
//   Affection affection;
//   if (affection.update(pointer, keeperBody, now)) purr();
//
// Odd input is total: a NaN point lies outside every body (the gaze goes),
// and a sample whose time is not after the previous one (or is NaN) breaks
// the stroke instead of dividing by it.
#pragma once

#include <limits>
#include <optional>

#include "Foundation/Geometry.h"
#include "Foundation/Time.h"

namespace vessamire {

class Affection {
 public:
  enum class Gaze { left, right };

  struct Sample {
    Point point;
    Time time = 0;
    friend bool operator==(const Sample&, const Sample&) = default;
  };

  struct Rules {
    double reach = 26;           // how far around the body the pointer draws the gaze
    double strokeTravel = 0.6;   // share of the body width one stroke covers
    double maxStrokeSpeed = 240; // distance per second above which it is no stroke
    double pause = 0.5;          // longest gap in seconds between samples of a stroke
    double cooldown = 2.5;       // least seconds between two strokes
    static const Rules standard;
  };

  // Changes the value by one pointer sample (none: the pointer left the
  // view). True exactly when this sample completes a stroke.
  [[nodiscard]] bool update(std::optional<Point> point, const Rect& body, Time at);
  // A stroke that comes from elsewhere (not from pointer samples), held to
  // the same cooldown; true when it counts.
  [[nodiscard]] bool stroke(Time at);

  std::optional<Gaze> gaze() const { return gaze_; }
  bool isTouching() const { return isTouching_; }

  friend bool operator==(const Affection&, const Affection&) = default;

 private:
  std::optional<Gaze> gaze_;
  bool isTouching_ = false;
  double travel_ = 0;
  std::optional<Sample> last_;
  // So that the very first stroke is never held back by the cooldown.
  Time strokedAt_ = -std::numeric_limits<double>::infinity();
};

inline const Affection::Rules Affection::Rules::standard{};

}  // namespace vessamire
