// Reads "analytics.json" from arbitrary bytes, as the analytics client does at
// launch, then drives what was read: events recorded into its tallies, the day
// marked, the tallies rolled, failures and deliveries, an upload body built,
// and the state written back and read again. Whatever counts, times, failures
// and retry dates the file held, nothing may crash, overflow or stall.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Analytics/AnalyticsState.h"
#include "Analytics/AnalyticsWire.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/TimeZone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  auto decoded = json::decode<AnalyticsState>(*parsed);
  if (!decoded) return 0;
  AnalyticsState state = std::move(*decoded);
  static const TimeZone zone = *TimeZone::fixed(9 * 3600);

  // Times taken from the file itself, so odd values reach every operation.
  const Time retry = state.retryAt.value_or(800000000);
  const Time first = state.pending.empty() ? retry : TimeBase::fromUnixSeconds(static_cast<double>(state.pending[0].at));
  const Time tally = state.tallies.empty() ? retry
                                           : TimeBase::fromUnixSeconds(static_cast<double>(state.tallies[0].record.at));
  for (const Time at : {retry, first, tally}) {
    state.record(AnalyticsEvent::JumpUsed{}, state.failures, at);
    state.record(AnalyticsEvent::SessionSeen{AgentKind::pi}, 3, at);
    state.record(AnalyticsEvent::AppLaunched{}, 1, at);
    state.markDay(at, zone);
    (void)state.maySend(at);
    (void)state.counted(AnalyticsEvent::JumpUsed{});
    state.roll(at + 3600);
    state.failed(at);
  }
  const auto batch = state.nextBatch();
  (void)AnalyticsWire::body(state.installID, {"1.0", "15.0.0"}, batch);
  state.delivered(batch);
  state.delivered(state.failures);

  const auto again = json::decode<AnalyticsState>(*json::parse(json::write(json::encode(state), {.pretty = true})));
  // Dates pass through seconds since 1970, which may move them by a rounding
  // step; everything else must come back as it was.
  if (!again || again->pending != state.pending || again->tallies != state.tallies ||
      again->failures != state.failures || again->installID != state.installID ||
      again->lastActiveDay != state.lastActiveDay || again->retryAt.has_value() != state.retryAt.has_value()) {
    __builtin_trap();
  }
  return 0;
}
