// Reads earned achievements, pop-up moments and the away tally from
// arbitrary bytes, as the game state file holds them, then uses what was
// read: inscriptions dated in a calendar, every moment queued (merging and
// summing up whatever titles and sizes were read), a postcard worded from the
// tally, and all of it written back. Nothing may crash or overflow.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Achievements/AchievementMoment.h"
#include "Achievements/PieceInscription.h"
#include "Achievements/ReturnPostcard.h"
#include "Foundation/Calendar.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Stats/Stats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_object()) return 0;
  static const Calendar calendar(*TimeZone::fixed(9 * 3600), WeekendRule::saturdayAndSunday());

  if (const auto member = parsed->find("achievements"); member != parsed->end()) {
    if (const auto earned = json::decode<std::vector<EarnedAchievement>>(*member)) {
      for (const EarnedAchievement& record : *earned) {
        const Achievement* achievement = AchievementCatalogue::standard().achievement(record.id);
        (void)PieceInscription::text(record, achievement, calendar, "en_GB");
        if (achievement) (void)achievement->condition.progress(Stats{}, static_cast<int64_t>(earned->size()));
        (void)json::write(json::encode(record));
      }
    }
  }

  if (const auto member = parsed->find("moments"); member != parsed->end()) {
    if (const auto moments = json::decode<std::vector<AchievementMoment>>(*member)) {
      std::vector<AchievementMoment> queue;
      for (const AchievementMoment& moment : *moments) AchievementMoment::enqueue(moment, queue);
      // Twice more, so that summaries read from the file are folded into.
      for (const AchievementMoment& moment : *moments) {
        AchievementMoment away = moment;
        away.whileYouWereAway = true;
        AchievementMoment::enqueue(away, queue);
      }
      (void)json::write(json::encode(queue));
    }
  }

  if (const auto member = parsed->find("awayTally"); member != parsed->end()) {
    if (auto tally = json::decode<AwayTally>(*member)) {
      tally->add(Milestone::codePushed);
      if (const auto card = ReturnPostcard::make(*tally, 0, ReturnPostcard::minimumAway)) (void)card->summary();
      (void)json::write(json::encode(*tally));
    }
  }
  return 0;
}
