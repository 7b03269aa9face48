// Claude Code's rate-limits file, as the status line capture writes it and
// the usage reader reads it: SubscriptionUsage::claude on arbitrary bytes.
// A reading has one or two windows, five-hour before weekly, with finite
// percentages from 0 to 100 and finite reset dates after 1970; it keeps the
// given observation date and has no plan. Every window's names and the
// meters built from the reading are computed too, for a fixed time.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "Foundation/TimeZone.h"
#include "Stats/SubscriptionUsage.h"
#include "Stats/UsageLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using fuzz::check;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr Time observed = 750000000;
  const auto usage = SubscriptionUsage::claude(bytes, observed);
  if (!usage) return 0;
  check(!usage->windows.empty() && usage->windows.size() <= 2, "one or two windows");
  check(usage->windows.front().minutes == 300 || usage->windows.front().minutes == 10080, "fixed lengths");
  if (usage->windows.size() == 2) {
    check(usage->windows[0].minutes == 300 && usage->windows[1].minutes == 10080, "five-hour before weekly");
  }
  check(!usage->plan && usage->observedAt == observed, "no plan, given date");
  for (const auto& window : usage->windows) {
    check(std::isfinite(window.usedPercent) && window.usedPercent >= 0 && window.usedPercent <= 100, "percentage");
    check(std::isfinite(window.resetsAt) && window.resetsAt > TimeBase::fromUnixSeconds(0), "reset date");
    check(!window.name().empty() && !window.shortName().empty(), "names");
  }
  SubscriptionUsageReader::Snapshot snapshot;
  snapshot.claude = usage;
  const UsageLimits limits(snapshot, {AgentKind::claudeCode}, observed, TimeZone::utc(), "en_US");
  const auto reported = limits.reported();
  check(reported.size() == 1 && reported[0].meters.size() == usage->windows.size(), "meters");
  for (const auto& meter : reported[0].meters) {
    check(!meter.percent || (*meter.percent >= 0 && *meter.percent <= 100), "meter percent");
    check(meter.reset.rfind("reset", 0) == 0, "reset text");
  }
  return 0;
}
