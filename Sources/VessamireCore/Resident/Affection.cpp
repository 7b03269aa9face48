#include "Resident/Affection.h"

#include <cmath>

namespace vessamire {

bool Affection::update(std::optional<Point> point, const Rect& body, Time at) {
  const Rules& rules = Rules::standard;
  const Rect near = body.insetBy(-rules.reach, -rules.reach);
  if (!point || !near.contains(*point)) {
    gaze_.reset();
    isTouching_ = false;
    travel_ = 0;
    last_.reset();
    return false;
  }
  const Point p = *point;
  gaze_ = body.midX() <= p.x ? Gaze::right : Gaze::left;
  const bool inside = body.contains(p);
  const Sample sample{p, at};

  // A stroke starts only with a second sample on the body.
  if (!inside || !last_ || !isTouching_) {
    travel_ = 0;
    last_ = sample;
    isTouching_ = inside;
    return false;
  }

  const double elapsed = at - last_->time;
  const double moved = last_->point.distance(p);
  // Written so that a NaN time or distance breaks the stroke too.
  const bool steady = elapsed > 0 && elapsed <= rules.pause && moved / elapsed <= rules.maxStrokeSpeed;
  if (!steady) {
    travel_ = 0;
    last_ = sample;
    isTouching_ = true;
    return false;
  }

  // Only sideways movement strokes.
  travel_ += std::fabs(p.x - last_->point.x);
  last_ = sample;
  isTouching_ = true;
  if (travel_ < body.width() * rules.strokeTravel) return false;
  if (at - strokedAt_ >= rules.cooldown) {
    strokedAt_ = at;
    travel_ = 0;
    return true;
  }
  // Too soon after the last stroke: the travel keeps growing, and the stroke
  // counts on the first sample after the cooldown while the pointer moves on.
  return false;
}

bool Affection::stroke(Time at) {
  if (!(at - strokedAt_ >= Rules::standard.cooldown)) return false;
  travel_ = 0;
  strokedAt_ = at;
  return true;
}

}  // namespace vessamire
