// The light of the room by time of day, and the user's choice of it.
//
// `RoomLighting` is a phase (day, sunset, night), a colour tint and a glow
// strength for the room's light sources (0 … 1). A fixed daily schedule, read
// in the local time of the calendar handed in, holds each phase and blends
// between them through dawn (06:00-07:00) and dusk (17:00-18:00 and
// 19:30-20:30); the phase flips half-way through a blend.
//
// `RoomLightChoice` is the setting: one fixed phase, or automatic by the clock.
//
//   const RoomLighting light = RoomLighting::at(now, calendar);
//   choice.lighting(now, calendar, forcedPhase);   // forced > chosen > clock
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Calendar.h"
#include "Foundation/Enum.h"
#include "Foundation/Time.h"

namespace vessamire {

struct RoomLighting {
  enum class Phase { day, sunset, night };

  struct Tint {
    double red = 1;
    double green = 1;
    double blue = 1;
    // (1, 1, 1): no tint.
    static constexpr Tint none() { return {}; }
    friend bool operator==(const Tint&, const Tint&) = default;
  };

  Phase phase = Phase::day;
  Tint tint;
  double glow = 0;

  // The preset of the phase.
  explicit RoomLighting(Phase phase);
  // The values given, glow limited to 0 … 1 (NaN gives 0).
  RoomLighting(Phase phase, Tint tint, double glow);

  static const RoomLighting& day();
  static const RoomLighting& sunset();
  static const RoomLighting& night();

  // The blend of a and b at fraction t (limited to 0 … 1; NaN counts as 0):
  // b's phase from t = 0.5 on, tint and glow linear.
  static RoomLighting mix(const RoomLighting& a, const RoomLighting& b, double t);
  // The schedule's lighting at the local time of day of `date` in the
  // calendar's zone; an instant without local fields counts as midnight.
  static RoomLighting at(Time date, const Calendar& calendar);

  friend bool operator==(const RoomLighting&, const RoomLighting&) = default;
};

template <>
struct EnumNames<RoomLighting::Phase> {
  static constexpr std::array<std::string_view, 3> names = {"day", "sunset", "night"};
};

// One fixed phase, or automatic (`phase()` absent).
class RoomLightChoice {
 public:
  static RoomLightChoice fixed(RoomLighting::Phase phase) { return RoomLightChoice(phase); }
  static RoomLightChoice automatic() { return RoomLightChoice(std::nullopt); }
  // The phase, or automatic when absent.
  explicit RoomLightChoice(std::optional<RoomLighting::Phase> phase) : phase_(phase) {}
  // "day", "sunset", "night" (exact) give that phase; anything else,
  // absent included, gives automatic.
  static RoomLightChoice named(std::optional<std::string_view> name);

  // day, sunset, night, auto: the order analytics lists them in.
  static std::array<RoomLightChoice, 4> allCases();

  std::optional<RoomLighting::Phase> phase() const { return phase_; }
  bool isAutomatic() const { return !phase_; }
  // "day", "sunset", "night" or "auto".
  std::string_view name() const;
  // "Day", "Sunset", "Night" or "Auto".
  std::string_view title() const;

  // The forced phase if any, else the choice's phase (none for automatic).
  static std::optional<RoomLighting::Phase> heldPhase(std::optional<RoomLighting::Phase> forced,
                                                      const RoomLightChoice& choice);
  // The forced phase's preset, else the chosen phase's, else the schedule's.
  RoomLighting lighting(Time date, const Calendar& calendar, std::optional<RoomLighting::Phase> forced) const;

  friend bool operator==(const RoomLightChoice&, const RoomLightChoice&) = default;

 private:
  std::optional<RoomLighting::Phase> phase_;
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::RoomLightChoice> {
  size_t operator()(const vessamire::RoomLightChoice& choice) const noexcept {
    return choice.phase() ? static_cast<size_t>(*choice.phase()) : 3;
  }
};
