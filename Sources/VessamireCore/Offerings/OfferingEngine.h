// The offering economy's engine: offerings earned by achievements, by every
// tenth milestone, once as a housewarming gift and once a day in the
// morning; agent minutes poured into the oldest filling offering; opening
// with its guarantees; equipped looks; and the daily shop. Every chance is
// drawn from the generators kept in the offering state, in a fixed order,
// so the same saved state always yields the same offerings and shop. The
// engine changes the state handed in and returns what it made; it reads no
// clock and never fails.
//
//   OfferingEngine engine(CollectibleCatalogue::standard(), calendar);
//   auto offerings = engine.apply(activity, earnedAchievements, state, now);
//   auto contents = engine.open("offering-1", state.offerings, now, state.installedAt, kind, character);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Calendar.h"
#include "Foundation/Time.h"
#include "Offerings/CollectibleCatalogue.h"
#include "Offerings/OfferingDrop.h"
#include "Offerings/OfferingState.h"
#include "Offerings/RoomLooks.h"
#include "Offerings/Shop.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct Achievement;
struct AgentActivity;
struct VessamireState;
enum class ResidentCharacter;

struct OfferingEngine {
  // Each time the milestone total reaches the next multiple, one more offering.
  static constexpr int64_t milestonesPerOffering = 10;
  // Most agent minutes kept waiting while nothing is filling.
  static constexpr double bankLimit = 60;
  // The first legendary is due by this opening…
  static constexpr int64_t firstLegendaryBy = 10;
  // …or on this calendar day, the install day being day 1…
  static constexpr int64_t firstLegendaryDay = 7;
  // …and afterwards by every this many openings.
  static constexpr int64_t legendaryEvery = 40;
  // An activity dated more than this many seconds after the caller's `now`
  // never reaches the meter: one wrong clock must not stop the filling.
  static constexpr double futureTolerance = 86400;

  // What a morning offering became: put in a free slot, or opened at once
  // because every slot was full.
  struct Morning {
    struct Slotted {
      Offering offering;
      friend bool operator==(const Slotted&, const Slotted&) = default;
    };
    struct Opened {
      OfferingContents contents;
      friend bool operator==(const Opened&, const Opened&) = default;
    };
    std::variant<Slotted, Opened> value;
    friend bool operator==(const Morning&, const Morning&) = default;
  };

  // The looks of pieces and characters only (no effect, no theme).
  struct Looks {
    std::map<std::string, std::string, std::less<>> variants;
    std::map<std::string, std::string, std::less<>> characters;
    friend bool operator==(const Looks&, const Looks&) = default;
  };

  CollectibleCatalogue collectibles;  // what contents and the shop draw from
  Calendar calendar;                  // in which days are counted

  OfferingEngine(CollectibleCatalogue collectibles, Calendar calendar)
      : collectibles(std::move(collectibles)), calendar(std::move(calendar)) {}

  // ---- New states ----

  // The seed of a state installed at `installedAt`: its whole milliseconds
  // since 1970, truncated toward zero, as a 64-bit two's-complement pattern;
  // 0 without an install time. Milliseconds beyond the int64 range are
  // clamped to its ends (INT64_MAX, INT64_MIN); NaN gives 0.
  static uint64_t seed(std::optional<Time> installedAt);

  // The fresh state: `seed(installedAt)`, the meter counting from the
  // install time, and `milestones / milestonesPerOffering` milestone
  // offerings already accounted for.
  static OfferingState newState(std::optional<Time> installedAt, int64_t milestones);

  // ---- Drops, earning and filling (OfferingEarning.cpp) ----

  static OfferingDrop drop(Offering::Kind kind);
  static OfferingOdds odds(Offering::Kind kind) { return {kind, drop(kind)}; }
  // "moving-in" earns none, "first-light" paper; otherwise by size: small
  // paper, medium wooden, big silver when first and gold when not,
  // legendary moonlit.
  static std::optional<Offering::Kind> kind(const Achievement& achievement);
  // The filling offering: the earliest earned among those not ready, then
  // the smaller id (byte order), then the earlier slot; none when none fills.
  static std::optional<Offering> opening(const OfferingState& state);

  // Feeds the activity's minutes, then gives the offerings of `earned` and
  // of new milestones. An activity dated more than `futureTolerance`
  // seconds after `now` is kept from the meter (its achievements still
  // give). Returns the offerings placed in slots, achievements' first.
  static std::vector<Offering> apply(const AgentActivity& activity, const std::vector<Achievement>& earned,
                                     VessamireState& state, Time now);
  // Feeds the minutes the meter counts up to `time`.
  static void advance(Time time, OfferingState& state);
  // Places a new offering in the first free slot (id "offering-<earned>" and
  // title "<Kind> Offering" unless given), then lets banked minutes flow.
  // With every slot full it adds the kind's lowest petal count and returns
  // none. The returned offering is as placed, before any feeding.
  static std::optional<Offering> earn(Offering::Kind kind, std::optional<std::string> title,
                                      std::optional<std::string> id, bool readyAtOnce, Time time,
                                      OfferingState& state);
  // One offering per achievement that earns one, in order, then one per
  // 10 milestones of the state's total not yet accounted for (jade every
  // fifth, wooden otherwise). Only offerings placed in slots are returned.
  static std::vector<Offering> give(const std::vector<Achievement>& achievements, Time time, VessamireState& state);
  // The gold "housewarming" offering, ready at once, once per state; none
  // when given before or when the slots are full (then 150 petals).
  static std::optional<Offering> housewarming(Time time, OfferingState& state);
  // Makes every offering in a slot ready.
  static void fillProgress(OfferingState& state);

  // ---- Opening (OfferingOpening.cpp) ----

  // Petals for a collectible drawn again: 5, 15, 40, 100 by rarity.
  static int64_t duplicatePetals(Collectible::Rarity rarity);
  // One draw: next() mod 1000 walked through the chances from common to
  // legendary; common when the chances add up to less.
  static Collectible::Rarity roll(const std::map<Collectible::Rarity, int>& chances, SeededRandom& random);
  // Whether the opening at `time` must yield a legendary, judged on the
  // counters before it: the 40th opening since the last legendary, or with
  // none yet the 10th opening or the 7th calendar day from the install day.
  bool pityIsDue(const OfferingState& state, Time time, std::optional<Time> installedAt) const;
  // Opens the ready offering with that id: empties its slot, draws its
  // contents, adds new collectibles (equipping a variant or skin whose
  // target wears nothing) and pays duplicates and petals into the purse.
  // None, with nothing changed, when no slot holds it or it is not ready.
  // A drawn rarity without any collectible in the catalogue yields no item
  // and no draw.
  [[nodiscard]] std::optional<OfferingContents> open(std::string_view id, OfferingState& state, Time time,
                                                     std::optional<Time> installedAt,
                                                     std::optional<AgentKind> favouriteAgent,
                                                     std::optional<ResidentCharacter> resident) const;

  // ---- Looks, mornings and the shop (OfferingLooks.cpp, OfferingShop.cpp) ----

  // Wears an owned catalogue collectible on its target; false otherwise.
  bool equip(std::string_view id, OfferingState& state) const;
  // Takes the id off every target that wears it.
  static void unequip(std::string_view id, OfferingState& state);
  // What the equipped collectibles look like, with `previewing` (owned or
  // not, ignored when not in the catalogue) shown on its target.
  RoomLooks looks(const OfferingState& state, std::optional<std::string_view> previewing) const;
  Looks looks(const OfferingState& state) const;
  // The day's free paper offering "morning-<day>": slotted and ready at
  // once, or opened at once when every slot is full; none when this day's
  // was given already.
  std::optional<Morning> morning(Time time, OfferingState& state, std::optional<Time> installedAt) const;
  // The shop of the day of `date`; changes nothing.
  Shop shop(Time date, const OfferingState& state) const;
  // Buys a collectible on the day's shelves that is not owned and that the
  // purse can pay; false, with nothing changed, otherwise.
  bool buy(std::string_view id, Time date, OfferingState& state) const;

 private:
  OfferingContents contents(const Offering& offering, OfferingState& state, Time time,
                            std::optional<Time> installedAt, std::optional<AgentKind> favouriteAgent,
                            std::optional<ResidentCharacter> resident) const;
  std::vector<Collectible> housewarmingItems(const OfferingState& state, std::optional<AgentKind> favouriteAgent,
                                             std::optional<ResidentCharacter> resident) const;
  void add(const Collectible& item, OfferingState& state) const;
};

}  // namespace vessamire
