/*
 * Works out the room's light from a local time or from a phase that is held fixed. The clock path
 * turns the time into minutes after midnight, finds the schedule segment holding it and blends the
 * presets at that segment's two ends. A held phase skips the clock and yields its preset directly.
 * The setting itself stores nothing but an optional phase, where absence means automatic.
 */
#include "Scene/RoomLighting.h"

#include <cmath>

#include "Foundation/Saturating.h"

namespace vessamire {

namespace {

using saturating::unitLimited;

struct Segment {
  double start;   // minutes after midnight
  double length;  // minutes
  RoomLighting::Phase from;
  RoomLighting::Phase to;
};

using Phase = RoomLighting::Phase;
// Each segment starts where the one before ends, and the lengths add up to 1440 minutes. The last
// runs past midnight: 1230 + 570 = 1800, which is 06:00 the next day. Keep both properties when
// changing a time.
constexpr std::array<Segment, 6> schedule = {{
    {360, 60, Phase::night, Phase::day},
    {420, 600, Phase::day, Phase::day},
    {1020, 60, Phase::day, Phase::sunset},
    {1080, 90, Phase::sunset, Phase::sunset},
    {1170, 60, Phase::sunset, Phase::night},
    {1230, 570, Phase::night, Phase::night},
}};

}  // namespace

RoomLighting::RoomLighting(Phase phase) : phase(phase) {
  switch (phase) {
    case Phase::day:
      tint = Tint{1.0, 1.0, 1.0};
      glow = 0.0;
      break;
    case Phase::sunset:
      tint = Tint{1.0, 0.8, 0.68};
      glow = 0.45;
      break;
    case Phase::night:
      tint = Tint{0.32, 0.36, 0.66};
      glow = 1.0;
      break;
  }
}

// Only the glow is limited; the tint is kept as given.
RoomLighting::RoomLighting(Phase phase, Tint tint, double glow) : phase(phase), tint(tint), glow(unitLimited(glow)) {}

const RoomLighting& RoomLighting::day() {
  static const RoomLighting preset(Phase::day);
  return preset;
}

const RoomLighting& RoomLighting::sunset() {
  static const RoomLighting preset(Phase::sunset);
  return preset;
}

const RoomLighting& RoomLighting::night() {
  static const RoomLighting preset(Phase::night);
  return preset;
}

RoomLighting RoomLighting::mix(const RoomLighting& a, const RoomLighting& b, double t) {
  // Returning early keeps a held phase exactly equal to its preset, where x * (1 - s) + x * s
  // could be off by a rounding error.
  if (a == b) return a;
  // Written as !(t > 0) so that NaN, which fails every comparison, ends up as 0.
  const double s = !(t > 0) ? 0 : (t > 1 ? 1 : t);
  const auto blend = [s](double x, double y) { return x * (1 - s) + y * s; };
  return RoomLighting(s < 0.5 ? a.phase : b.phase,
                      Tint{blend(a.tint.red, b.tint.red), blend(a.tint.green, b.tint.green),
                           blend(a.tint.blue, b.tint.blue)},
                      blend(a.glow, b.glow));
}

RoomLighting RoomLighting::at(Time date, const Calendar& calendar) {
  const auto local = calendar.components(date);
  const double minutes =
      local ? local->hour * 60.0 + local->minute + local->second / 60.0 : 0.0;
  for (const Segment& segment : schedule) {
    double t = minutes - segment.start;
    // Carries times after midnight into the segment that began the evening before: 02:00 is 120,
    // 120 - 1230 = -1110, plus 1440 gives 330, which is inside the 570 minutes of night.
    if (t < 0) t += 1440;
    // At 17:30 t is 30 of 60, so the blend is at 0.5: phase sunset, glow 0.225.
    if (t < segment.length) return mix(RoomLighting(segment.from), RoomLighting(segment.to), t / segment.length);
  }
  // The segments cover the whole day, so this answers only if an edit leaves a gap.
  return day();
}

RoomLightChoice RoomLightChoice::named(std::optional<std::string_view> name) {
  if (!name) return automatic();
  // "auto" is not a phase name, so it reaches automatic by the same route as an unknown text, and
  // name() can be read back here.
  return RoomLightChoice(enumFromRaw<RoomLighting::Phase>(*name));
}

std::array<RoomLightChoice, 4> RoomLightChoice::allCases() {
  return {fixed(Phase::day), fixed(Phase::sunset), fixed(Phase::night), automatic()};
}

std::string_view RoomLightChoice::name() const { return phase_ ? rawValue(*phase_) : "auto"; }

std::string_view RoomLightChoice::title() const {
  if (!phase_) return "Auto";
  switch (*phase_) {
    case Phase::day: return "Day";
    case Phase::sunset: return "Sunset";
    case Phase::night: return "Night";
  }
  return "Auto";
}

std::optional<RoomLighting::Phase> RoomLightChoice::heldPhase(std::optional<RoomLighting::Phase> forced,
                                                               const RoomLightChoice& choice) {
  return forced ? forced : choice.phase();
}

RoomLighting RoomLightChoice::lighting(Time date, const Calendar& calendar,
                                       std::optional<RoomLighting::Phase> forced) const {
  if (const auto held = heldPhase(forced, *this)) return RoomLighting(*held);
  return RoomLighting::at(date, calendar);
}

}  // namespace vessamire
