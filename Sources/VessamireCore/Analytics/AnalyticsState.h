// The persisted state of usage analytics ("analytics.json"): the anonymous
// installation identifier, the queue of records waiting for upload, the open
// hourly tallies of counted events, the last local day marked active and the
// retry schedule after failed uploads. A plain value without a clock: every
// operation takes the time and the limits.
//
// Times must be finite and their seconds since 1970 must fit a signed 64-bit
// integer (as must the start of their window); `record`, `markDay` and `roll`
// do nothing for any other time, a NaN never reaches a retry time, and
// `failed` counts the failure without scheduling a time when the retry time
// would not be finite. Counts saturate instead of overflowing.
//
//   AnalyticsState state(UUID::random());
//   state.record(AnalyticsEvent::JumpUsed{}, 1, now, limits);
//   state.roll(later, limits);  // the closed hour becomes one record with its count
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Analytics/AnalyticsEvent.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Platform/UUID.h"

namespace vessamire {

class TimeZone;

// One entry of the upload queue. `at` is whole seconds since 1970: the event's
// time truncated toward zero, or the start of a closed tally's window.
struct AnalyticsRecord {
  std::string name;
  int64_t at = 0;
  std::map<std::string, std::string> details;
  std::optional<int64_t> count;  // none for an event reported one by one
  // Tells apart records of equal value while they sit in one queue in memory,
  // so that a finished upload removes exactly the records it sent. Given when
  // the state queues or reads a record; never written, never compared; 0 for
  // a record that no state has queued.
  uint64_t identity = 0;

  AnalyticsRecord() = default;
  AnalyticsRecord(const AnalyticsEvent& event, int64_t at, std::optional<int64_t> count = std::nullopt);
  AnalyticsRecord(std::string name, int64_t at, std::map<std::string, std::string> details,
                  std::optional<int64_t> count = std::nullopt)
      : name(std::move(name)), at(at), details(std::move(details)), count(count) {}

  friend bool operator==(const AnalyticsRecord& a, const AnalyticsRecord& b) {
    return a.name == b.name && a.at == b.at && a.details == b.details && a.count == b.count;
  }
};

struct AnalyticsState {
  struct Tally {
    AnalyticsRecord record;  // `at` is the window start; `count` stays none
    int64_t count = 0;       // 1 ... Limits::count
    bool operator==(const Tally&) const = default;
  };

  struct Limits {
    int64_t pending = 1000;      // most records queued; beyond it the oldest go
    double age = 604800;         // seconds a record is kept at most
    int64_t batch = 50;          // most records in one upload (a negative one is taken as 0)
    double countedOver = 3600;   // width of a tally's window in seconds (at least 1)
    int64_t count = 100000;      // largest count of a tally
    double firstRetry = 300;     // wait after the first failed upload
    double longestRetry = 43200; // longest wait between retries
    bool operator==(const Limits&) const = default;
    static const Limits standard;
  };

  std::string installID;
  std::optional<std::string> lastActiveDay;  // "YYYY-MM-DD"
  std::vector<AnalyticsRecord> pending;      // oldest first
  std::vector<Tally> tallies;                // in the order they were opened
  int64_t failures = 0;
  std::optional<Time> retryAt;

  AnalyticsState() = default;
  explicit AnalyticsState(const UUID& installID) : installID(installID.lowercasedText()) {}

  bool isEmpty() const { return pending.empty() && tallies.empty(); }
  // Empties the queue, the tallies, the day mark and the retry schedule; the
  // installation identifier stays.
  void clear();

  // An uncounted event becomes one record (whatever count above 0); a counted
  // one adds `count` to the tally of its window. A count below 1 does nothing.
  void record(const AnalyticsEvent& event, int64_t count, Time at, const Limits& limits = Limits::standard);
  // Records "daily_active" once per local day of `zone`.
  void markDay(Time at, const TimeZone& zone, const Limits& limits = Limits::standard);
  // Closes the tallies of windows before the current one into records, drops
  // records older than `limits.age` and trims the queue.
  void roll(Time at, const Limits& limits = Limits::standard);

  bool maySend(Time at) const;
  // The first `limits.batch` records; the state is not changed.
  std::vector<AnalyticsRecord> nextBatch(const Limits& limits = Limits::standard) const;
  // Removes `accepted` records from the front (at most all) and resets the
  // retry schedule.
  void delivered(int64_t accepted);
  // Removes those of the sent records that are still queued, recognised by
  // identity (records trimmed or added meanwhile are told apart), and resets
  // the retry schedule.
  void delivered(const std::vector<AnalyticsRecord>& sent);
  // Counts a failed upload; the next may start after a wait that doubles from
  // `limits.firstRetry` up to `limits.longestRetry`.
  void failed(Time at, const Limits& limits = Limits::standard);
  // The counts of the open tallies of the event, whatever their window.
  int64_t counted(const AnalyticsEvent& event) const;

  friend bool operator==(const AnalyticsState&, const AnalyticsState&) = default;

 private:
  void enqueue(AnalyticsRecord record, const Limits& limits);
  void trim(const Limits& limits);
};

inline const AnalyticsState::Limits AnalyticsState::Limits::standard{};

// A fresh identity for a queued record, unique within the process.
uint64_t nextAnalyticsRecordIdentity();

// JSON: {"name", "at", "details", "count" (left out when none)}.
template <>
struct JsonCoding<AnalyticsRecord> {
  static Json encode(const AnalyticsRecord& value);
  static AnalyticsRecord decode(const Json& value);
};
template <>
struct JsonCoding<AnalyticsState::Tally> {
  static Json encode(const AnalyticsState::Tally& value);
  static AnalyticsState::Tally decode(const Json& value);
};
// JSON: {"installID", "lastActiveDay"?, "pending", "tallies", "failures",
// "retryAt"? (seconds since 1970)}. Decoded records get fresh identities.
template <>
struct JsonCoding<AnalyticsState> {
  static Json encode(const AnalyticsState& value);
  static AnalyticsState decode(const Json& value);
};

}  // namespace vessamire
