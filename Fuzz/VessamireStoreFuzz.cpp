// Reads "vessamire.json" from arbitrary bytes as the store does: the version
// probe, the envelope and the state. A usable file is reconciled and written
// back; the written bytes must read back to the same state. Then an activity
// is counted on it and the statistics page built. Nothing may crash,
// overflow or stall, whatever the file held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Achievements/AchievementCatalogue.h"
#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"
#include "Stats/VessamireStats.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/UnlockEngine.h"
#include "Unlocks/VessamireStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  static const Calendar calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday());
  static const UnlockEngine engine(PieceCatalogue::standard(), AchievementCatalogue::standard(), calendar, 4);
  const Time now = 794750400;  // 7 March 2026

  auto decoded = VessamireStore::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!decoded) {
    (void)std::visit([](const auto& reason) { return sizeof(reason); }, decoded.error());
    return 0;
  }
  VessamireState state = std::move(*decoded);
  if (!state.installedAt) state.installedAt = now;
  (void)engine.reconcile(state, now);

  const std::string written = VessamireStore::encode(state);
  const auto reread = VessamireStore::decode(written);
  if (!reread || !(*reread == state)) __builtin_trap();

  const Time at = state.countedThrough.value_or(now) + 1;
  (void)engine.apply({"codex:f:t1#codePushed", "codex:f", at, events::CodePushed{}}, state, nullptr, now);
  (void)engine.apply({"codex:f:p", "codex:f", at, events::PromptSubmitted{"go"}}, state, nullptr, now);
  (void)engine.room(state);
  (void)engine.nextAchievement(state);
  const VessamireStats page(state, engine, now, calendar, 28);
  (void)earnedDescription(page.lastSevenDays);
  return 0;
}
