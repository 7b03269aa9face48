/*
 * Turns usage events into upload records and decides when they may be sent. Single events go
 * straight into the pending queue, while counted ones add to a tally for their time window.
 * Calling roll turns the tallies of past windows into pending records; until then their counts are
 * out of reach of maySend and nextBatch, which read only that queue. A sender takes a batch and
 * reports back through delivered or failed, which also keep the retry schedule.
 */
#include "Analytics/AnalyticsState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "Foundation/Saturating.h"
#include "Foundation/TimeZone.h"

namespace vessamire {

namespace {

// Exactly 2^63, which a double can hold. The largest int64 cannot be held and would round up to
// this value, so upper bounds are tested with >=.
constexpr double twoTo63 = 9223372036854775808.0;

// The number as an int64 when it is finite and fits (already whole).
std::optional<int64_t> fitting(double whole) {
  if (!std::isfinite(whole) || whole < -twoTo63 || whole >= twoTo63) return std::nullopt;
  return static_cast<int64_t>(whole);
}

std::optional<int64_t> truncatedUnixSeconds(Time at) { return fitting(std::trunc(TimeBase::toUnixSeconds(at))); }

// The whole part of the window width, at least 1 (NaN counts as too small).
int64_t windowWidth(const AnalyticsState::Limits& limits) {
  if (!(limits.countedOver >= 1)) return 1;
  if (limits.countedOver >= twoTo63) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(limits.countedOver);
}

// ⌊t / width⌋ × width, for t the time in seconds since 1970; none when t or
// the result does not fit.
std::optional<int64_t> windowStart(Time at, const AnalyticsState::Limits& limits) {
  const auto seconds = fitting(std::floor(TimeBase::toUnixSeconds(at)));
  if (!seconds) return std::nullopt;
  const int64_t width = windowWidth(limits);
  int64_t quotient = *seconds / width;
  // Integer division rounds toward zero, so times before 1970 need one step down: with a width of
  // 3600, second -1 gives quotient 0, then -1, and a window start of -3600.
  if (*seconds % width != 0 && *seconds < 0) --quotient;
  // Near the lower end of int64 the product can fall below the range, hence the wider type. It
  // never exceeds the seconds, so only the lower bound needs a test.
  const __int128 start = static_cast<__int128>(quotient) * width;
  if (start < std::numeric_limits<int64_t>::min()) return std::nullopt;
  return static_cast<int64_t>(start);
}

int64_t clampedCount(int64_t count, const AnalyticsState::Limits& limits) {
  return std::min(count, std::max<int64_t>(limits.count, 1));
}

}  // namespace

uint64_t nextAnalyticsRecordIdentity() {
  // The first identity is 1, which leaves 0 for records never queued. Relaxed order is enough
  // because only uniqueness matters.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

AnalyticsRecord::AnalyticsRecord(const AnalyticsEvent& event, int64_t at, std::optional<int64_t> count)
    : name(event.wireName()), at(at), details(event.details()), count(count) {}

void AnalyticsState::clear() {
  pending.clear();
  tallies.clear();
  lastActiveDay.reset();
  retryAt.reset();
  failures = 0;
}

void AnalyticsState::enqueue(AnalyticsRecord record, const Limits& limits) {
  record.identity = nextAnalyticsRecordIdentity();
  pending.push_back(std::move(record));
  trim(limits);
}

void AnalyticsState::trim(const Limits& limits) {
  const auto keep = static_cast<size_t>(std::max<int64_t>(limits.pending, 0));
  // The queue grows at the back, so the front is cut. A limit of 0 or less empties it.
  if (pending.size() > keep) pending.erase(pending.begin(), pending.end() - static_cast<ptrdiff_t>(keep));
}

void AnalyticsState::record(const AnalyticsEvent& event, int64_t count, Time at, const Limits& limits) {
  if (count < 1) return;
  if (!event.isCounted()) {
    const auto seconds = truncatedUnixSeconds(at);
    if (!seconds) return;
    enqueue(AnalyticsRecord(event, *seconds), limits);
    return;
  }
  const auto start = windowStart(at, limits);
  if (!start) return;
  const std::string_view name = event.wireName();
  const auto details = event.details();
  for (auto& tally : tallies) {
    const auto& r = tally.record;
    // The window start is part of the match, so the same event in a later window opens a tally of
    // its own.
    if (r.name == name && r.at == *start && r.details == details && !r.count) {
      tally.count = clampedCount(saturating::add(tally.count, count), limits);
      return;
    }
  }
  tallies.push_back({AnalyticsRecord(event, *start), clampedCount(count, limits)});
}

void AnalyticsState::markDay(Time at, const TimeZone& zone, const Limits& limits) {
  const auto local = zone.localDateTime(at);
  if (!local) return;
  char key[48];
  std::snprintf(key, sizeof key, "%04lld-%02d-%02d", local->year, local->month, local->day);
  // Only the last marked day is remembered, and any different day counts as new.
  if (lastActiveDay == key) return;
  lastActiveDay = key;
  record(AnalyticsEvent::DailyActive{}, 1, at, limits);
}

void AnalyticsState::roll(Time at, const Limits& limits) {
  const auto current = windowStart(at, limits);
  if (!current) return;
  std::vector<Tally> open;
  for (auto& tally : tallies) {
    if (tally.record.at < *current) {
      AnalyticsRecord closed = tally.record;
      closed.count = tally.count;
      // Replaces whatever identity the tally's record had, since delivered matches queued records
      // by it.
      closed.identity = nextAnalyticsRecordIdentity();
      pending.push_back(std::move(closed));
    } else {
      open.push_back(std::move(tally));
    }
  }
  tallies = std::move(open);

  // Records earlier than the cut-off go; a cut-off beyond the int64 range
  // keeps everything (far past) or nothing (far future); NaN keeps all.
  const double cutoff = std::trunc(TimeBase::toUnixSeconds(at) - limits.age);
  if (cutoff >= twoTo63) {
    pending.clear();
  } else if (cutoff > -twoTo63) {
    const auto whole = static_cast<int64_t>(cutoff);
    std::erase_if(pending, [whole](const AnalyticsRecord& r) { return r.at < whole; });
  }
  // Runs last so that the tallies just closed count toward the queue limit too.
  trim(limits);
}

bool AnalyticsState::maySend(Time at) const {
  if (pending.empty()) return false;
  return !retryAt || at >= *retryAt;
}

std::vector<AnalyticsRecord> AnalyticsState::nextBatch(const Limits& limits) const {
  const auto size = std::min(pending.size(), static_cast<size_t>(std::max<int64_t>(limits.batch, 0)));
  // The copies keep their identities, by which delivered can later find the originals.
  return {pending.begin(), pending.begin() + static_cast<ptrdiff_t>(size)};
}

void AnalyticsState::delivered(int64_t accepted) {
  const auto removed = std::min(pending.size(), static_cast<size_t>(std::max<int64_t>(accepted, 0)));
  pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(removed));
  failures = 0;
  retryAt.reset();
}

void AnalyticsState::delivered(const std::vector<AnalyticsRecord>& sent) {
  std::unordered_set<uint64_t> identities;
  for (const auto& record : sent) {
    if (record.identity != 0) identities.insert(record.identity);
  }
  std::erase_if(pending, [&](const AnalyticsRecord& r) { return r.identity != 0 && identities.contains(r.identity); });
  failures = 0;
  retryAt.reset();
}

void AnalyticsState::failed(Time at, const Limits& limits) {
  failures = saturating::add(failures, 1);
  // The clamp bounds the doubling and also covers a stored failure count below 1. With the
  // standard limits the first failure waits 300 seconds, the second 600 and the eighth 38400; the
  // ninth would give 76800 and is cut to 43200.
  const int64_t exponent = std::clamp<int64_t>(std::min<int64_t>(failures, 20) - 1, 0, 19);
  const double delay = std::min(std::ldexp(limits.firstRetry, static_cast<int>(exponent)), limits.longestRetry);
  const Time next = at + delay;
  if (std::isfinite(next)) {
    retryAt = next;
  } else {
    retryAt.reset();
  }
}

int64_t AnalyticsState::counted(const AnalyticsEvent& event) const {
  const std::string_view name = event.wireName();
  const auto details = event.details();
  int64_t sum = 0;
  for (const auto& tally : tallies) {
    if (tally.record.name == name && tally.record.details == details) sum = saturating::add(sum, tally.count);
  }
  return sum;
}

}  // namespace vessamire
