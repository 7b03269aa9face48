// Reads the counters and the milestone ledger from arbitrary bytes, as the
// game state file holds them, then uses what was read: activities counted on
// top of the counters (saturating, whatever they held), the streaks of the
// days read, a milestone recorded into the ledger, and both written back.
// Nothing may crash, overflow or stall, whatever numbers the file held.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Achievements/LocalDay.h"
#include "Achievements/MilestoneLedger.h"
#include "Foundation/Calendar.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Sessions/AgentActivity.h"
#include "Stats/Stats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_object()) return 0;
  static const Calendar calendar(*TimeZone::fixed(-5 * 3600), WeekendRule::saturdayAndSunday());

  if (const auto member = parsed->find("stats"); member != parsed->end()) {
    if (auto stats = json::decode<Stats>(*member)) {
      (void)Stats::streaks(stats->activeDays, stats->day, calendar);
      for (const auto& [sessionID, track] : stats->tracks) {
        (void)stats->session(sessionID);
        const Time later = track.through + 1;
        (void)stats->apply({sessionID + ":fuzz", sessionID, later, events::PromptSubmitted{"fuzz"}}, calendar);
        (void)stats->apply({sessionID + ":fuzz#researchPerformed", sessionID, later, events::ResearchPerformed{}},
                           calendar);
        (void)Stats::dayNumber(later, calendar);
        break;
      }
      (void)stats->apply({"codex:f:1", "codex:f", 731325600, events::ToolUsed{"Bash", "ls"}}, calendar);
      (void)json::write(json::encode(*stats));
    }
  }

  if (const auto member = parsed->find("ledger"); member != parsed->end()) {
    if (auto ledger = json::decode<MilestoneLedger>(*member)) {
      (void)ledger->total();
      for (const auto& [key, counts] : ledger->days) {
        if (const auto day = LocalDay::fromKey(key)) (void)day->adding(1).days(*day);
        (void)counts.remainingDescription();
      }
      const Time at = ledger->since.value_or(0);
      ledger->record(Milestone::codePushed, at, AgentKind::codex, "fuzz", "codex:f", calendar.timeZone(), {3, 2});
      (void)json::write(json::encode(*ledger));
    }
  }

  if (const auto member = parsed->find("countedMilestones"); member != parsed->end() && member->is_object()) {
    std::map<std::string, Time, std::less<>> counted;
    for (const auto& [id, instant] : member->items()) {
      if (instant.is_number()) counted.emplace(id, instant.get<double>());
    }
    (void)json::write(json::encode(MilestoneLedger::seeded(counted, calendar.timeZone(), {5, 3})));
  }
  return 0;
}
