/*
 * Holds the built-in list of achievements as a table and offers lookup by id and a consistency
 * check over it. `standard` builds the list on its first call by turning each table row into an
 * `Achievement`, and later calls return the same object. `problems` compares a catalogue with the
 * room's pieces and describes what does not fit together, without changing or rejecting anything.
 * The goals themselves are plain conditions, evaluated elsewhere against the activity counters.
 */
#include "Achievements/AchievementCatalogue.h"

#include <map>
#include <set>

#include "Unlocks/PieceCatalogue.h"

namespace vessamire {

namespace {

using Metric = Achievement::Metric;
using Flag = Achievement::Flag;
using Condition = Achievement::Condition;

// One line of the table below, with its fields in the order the braces fill them. Text is held as
// pointers to string literals, which `make` copies into the strings of the `Achievement`.
struct AchievementCatalogueRow {
  const char* id;
  const char* title;
  const char* hint;
  const char* detail;
  bool isSecret;
  bool isFirst;
  Achievement::Size size;
  std::vector<std::string> pieceIDs;
  Condition condition;
};

// Takes the row by value so that its piece list and condition can be moved out. The initializer is
// positional: its order has to follow the member order of `Achievement`, and two neighbours of the
// same type, such as `hint` and `detail`, would swap without a compile error.
Achievement make(AchievementCatalogueRow row) {
  return {row.id,   row.title, row.hint, row.detail, row.isSecret, row.isFirst, row.size, std::move(row.pieceIDs),
          std::move(row.condition)};
}

// Lets the rows name a target and a metric without the `Condition::` prefix.
Condition atLeast(int64_t target, Metric metric) { return Condition::atLeast(target, metric); }

std::vector<Achievement> standardAchievements() {
  // Here and not beside the other names: at namespace scope it would stand
  // for vessamire::Size too where the library is compiled as one.
  using Size = Achievement::Size;
  // Short names keep the two flag columns readable. The first is `isSecret` and the second
  // `isFirst`; both are bool, so the compiler cannot notice a swap.
  constexpr bool no = false;
  constexpr bool yes = true;
  // Reads across as id, title, hint, detail, secret, first, size, pieces given and condition. The
  // number in a hint or detail is plain text with no link to the condition, so changing a target
  // means changing the wording too: `pushes-15` says 15 in both texts and again in `atLeast(15,
  // ...)`. An empty `{}` gives no furniture. `sanctum` is the one row with a compound condition:
  // it needs 12 earned achievements and 3 active days together. Ids should stay unique and a piece
  // should have one giver, which `problems` reports on.
  std::vector<AchievementCatalogueRow> rows = {
      {"moving-in", "Moving In", "Open Lumbra", "Welcome home", no, no, Size::big, {"mat", "laptop", "treasure-chest"}, Condition::always()},
      {"first-light", "First Light", "Start an agent session", "Your first session", no, yes, Size::big, {"lantern"}, atLeast(1, Metric::sessions)},
      {"busy-hands", "Busy Hands", "Let your agents make 25 tool calls", "25 tool calls", no, yes, Size::small, {"plant"}, atLeast(25, Metric::toolCalls)},
      {"ship-it", "Ship It", "Push code", "Your first push", no, yes, Size::big, {"bed"}, atLeast(1, Metric::pushes)},
      {"open-door", "Open Door", "Open a pull request", "Your first pull request", no, yes, Size::big, {"wall-art"}, atLeast(1, Metric::pullRequests)},
      {"curious", "Curious", "Let an agent research the web", "Your first research run", no, yes, Size::big, {"book-stack"}, atLeast(1, Metric::researchRuns)},
      {"two-at-once", "Two at Once", "Have two sessions working together", "Two sessions working at once", no, no, Size::medium, {"floor-cushion"}, atLeast(2, Metric::sessionsAtOnce)},
      {"second-opinion", "Second Opinion", "Work with a second kind of agent", "A second agent joins you", no, no, Size::big, {"record-player"}, atLeast(2, Metric::agentKinds)},
      {"deep-work", "Deep Work", "Work for an hour in one session", "An hour of focus", no, no, Size::medium, {"armchair"}, atLeast(60, Metric::stretchMinutes)},
      {"regular", "Regular", "Work on two different days", "Back for a second day", no, no, Size::medium, {"candles"}, atLeast(2, Metric::activeDays)},
      {"warming-up", "Warming Up", "Push code 3 times", "Three pushes", no, no, Size::small, {}, atLeast(3, Metric::pushes)},
      {"ritual", "Ritual", "Work three days in a row", "A three-day streak", no, no, Size::medium, {"string-lights"}, atLeast(3, Metric::streak)},
      {"scholar", "Scholar", "Research the web 5 times", "Five research runs", no, no, Size::medium, {"small-bookcase"}, atLeast(5, Metric::researchRuns)},
      {"settling-in", "Settling In", "Work on 5 different days", "Five days in", no, no, Size::medium, {"bookshelf"}, atLeast(5, Metric::activeDays)},
      {"steady", "Steady", "Push code 10 times", "Ten pushes", no, no, Size::medium, {"floor-lamp"}, atLeast(10, Metric::pushes)},
      {"reviewer", "Reviewer", "Open 5 pull requests", "Five pull requests", no, no, Size::medium, {"poster"}, atLeast(5, Metric::pullRequests)},
      {"wanderer", "Wanderer", "Work in 3 projects in one day", "Three projects in a day", no, no, Size::medium, {"potted-palm"}, atLeast(3, Metric::projectsInADay)},
      {"full-house", "Full House", "Work with three kinds of agent", "Three agents under one roof", no, no, Size::big, {}, atLeast(3, Metric::agentKinds)},
      {"orchestra", "Orchestra", "Have four sessions working together", "Four sessions working at once", no, no, Size::big, {"beanbag"}, atLeast(4, Metric::sessionsAtOnce)},
      {"sanctum", "Sanctum", "Earn 12 achievements over 3 days", "Someone has moved in with you", no, no, Size::legendary, {"mystical-pet"},
       Condition::all({atLeast(12, Metric::achievements), atLeast(3, Metric::activeDays)})},
      {"night-owl", "Night Owl", "Work after midnight", "Working past midnight", yes, no, Size::medium, {}, Condition::flag(Flag::lateNight)},
      {"early-bird", "Early Bird", "Work before 7 in the morning", "Up before seven", yes, no, Size::medium, {}, Condition::flag(Flag::earlyMorning)},
      {"weekend-warrior", "Weekend Warrior", "Work on a weekend", "Working the weekend", yes, no, Size::medium, {}, Condition::flag(Flag::weekend)},
      {"devotion", "Devotion", "Keep a 7-day streak", "A seven-day streak", no, no, Size::big, {"wood-stove"}, atLeast(7, Metric::streak)},
      {"homebody", "Homebody", "Work on 10 different days", "Ten days in", no, no, Size::small, {}, atLeast(10, Metric::activeDays)},
      {"fortnight", "Fortnight", "Keep a 14-day streak", "A fourteen-day streak", no, no, Size::medium, {}, atLeast(14, Metric::streak)},
      {"pushes-15", "Momentum", "Push code 15 times", "15 pushes", no, no, Size::small, {}, atLeast(15, Metric::pushes)},
      {"active-days-15", "Familiar Face", "Work on 15 different days", "Fifteen days in", no, no, Size::small, {}, atLeast(15, Metric::activeDays)},
      {"streak-21", "Three Weeks", "Keep a 21-day streak", "A three-week streak", no, no, Size::medium, {}, atLeast(21, Metric::streak)},
      {"pushes-25", "Full Steam", "Push code 25 times", "25 pushes", no, no, Size::medium, {}, atLeast(25, Metric::pushes)},
      {"pushes-50", "Fifty", "Push code 50 times", "50 pushes", no, no, Size::big, {"paper-lantern"}, atLeast(50, Metric::pushes)},
      {"pull-requests-25", "Maintainer", "Open 25 pull requests", "25 pull requests", no, no, Size::medium, {}, atLeast(25, Metric::pullRequests)},
      {"research-25", "Librarian", "Research the web 25 times", "25 research runs", no, no, Size::medium, {}, atLeast(25, Metric::researchRuns)},
      {"active-days-20", "Resident", "Work on 20 different days", "Twenty days in", no, no, Size::medium, {}, atLeast(20, Metric::activeDays)},
      {"active-days-25", "Fixture", "Work on 25 different days", "Twenty-five days in", no, no, Size::small, {}, atLeast(25, Metric::activeDays)},
      {"projects-10", "Cartographer", "Work in 10 projects", "Ten projects", no, no, Size::medium, {}, atLeast(10, Metric::projects)},
      {"pushes-100", "Centurion", "Push code 100 times", "100 pushes", no, no, Size::big, {}, atLeast(100, Metric::pushes)},
      {"pull-requests-100", "Open House", "Open 100 pull requests", "100 pull requests", no, no, Size::big, {}, atLeast(100, Metric::pullRequests)},
      {"research-100", "Sage", "Research the web 100 times", "100 research runs", no, no, Size::big, {}, atLeast(100, Metric::researchRuns)},
      {"active-days-30", "Old Friend", "Work on 30 different days", "Thirty days in", no, no, Size::big, {}, atLeast(30, Metric::activeDays)},
      {"streak-30", "Unbroken", "Keep a 30-day streak", "A thirty-day streak", no, no, Size::legendary, {}, atLeast(30, Metric::streak)},
      {"pushes-500", "Shipyard", "Push code 500 times", "500 pushes", no, no, Size::big, {}, atLeast(500, Metric::pushes)},
      {"pushes-1000", "Thousand Ships", "Push code 1000 times", "1000 pushes", no, no, Size::legendary, {}, atLeast(1000, Metric::pushes)},
  };
  std::vector<Achievement> achievements;
  achievements.reserve(rows.size());
  // Rows are consumed here, so `rows` must not be read afterwards; the achievements keep the
  // table's order.
  for (AchievementCatalogueRow& row : rows) achievements.push_back(make(std::move(row)));
  return achievements;
}

}  // namespace

const AchievementCatalogue& AchievementCatalogue::standard() {
  // A function-local static is initialized once, on the first call, even if several threads arrive
  // together. Callers share this one object, so the reference can be kept instead of copying the
  // catalogue.
  static const AchievementCatalogue catalogue{standardAchievements()};
  return catalogue;
}

// Searches from the front, so with a duplicated id the earlier achievement is found. The pointer
// leads into the catalogue's own list and is valid only while that list is neither changed nor
// destroyed; an unknown id gives null, which the caller has to check.
const Achievement* AchievementCatalogue::achievement(std::string_view id) const {
  for (const Achievement& candidate : achievements) {
    if (candidate.id == id) return &candidate;
  }
  return nullptr;
}

// Collects every finding instead of stopping at the first, in catalogue order. An empty result
// means that ids are unique, that each piece given exists in `pieces`, and that no piece is given
// twice.
std::vector<std::string> AchievementCatalogue::problems(const PieceCatalogue& pieces) const {
  std::vector<std::string> messages;
  std::set<std::string, std::less<>> seenIDs;
  std::map<std::string, std::string, std::less<>> lastGiver;  // piece id -> achievement id
  for (const Achievement& achievement : achievements) {
    // `insert` reports false when the id is already in the set, so an id used three times gives
    // two messages.
    if (!seenIDs.insert(achievement.id).second) messages.push_back("Duplicate achievement id " + achievement.id);
    for (const std::string& pieceID : achievement.pieceIDs) {
      // An unknown piece does not end the checks for it: it is still recorded below, so one that
      // two achievements give is reported for both reasons.
      if (pieces.piece(pieceID) == nullptr) {
        messages.push_back(achievement.id + " gives " + pieceID + ", which is not in the room");
      }
      // Leaves an existing entry alone and returns it, so `giver` still names the previous
      // achievement when the message is built. A piece listed twice within one achievement is
      // caught as well, with the same id on both sides.
      auto [giver, isNew] = lastGiver.try_emplace(pieceID, achievement.id);
      if (!isNew) {
        messages.push_back(pieceID + " is given by both " + giver->second + " and " + achievement.id);
        // Moving the entry on makes each message name neighbouring givers: if a, b and c all give
        // one piece, the messages pair a with b and then b with c.
        giver->second = achievement.id;
      }
    }
  }
  return messages;
}

}  // namespace vessamire
