// The one place through which the app records usage events and uploads them.
// It keeps an AnalyticsState in "analytics.json" in a directory the app
// chooses (pretty JSON, sorted keys, written whole), records events into it,
// and on each flush marks the day active, closes past tallies and sends at
// most four batches through the app's transport. While disabled nothing is
// recorded and the queue is emptied (the file keeps the installation id).
//
// Safe to call from any thread; operations run one at a time under a mutex.
// Only `flush` lets go of it, while the transport sends: meanwhile `record`,
// `snapshot`, `setEnabled` and other flushes run (those return 0 at once). A
// purge during a send voids that send's outcome; after a send exactly the
// sent records still queued are removed, so records added or trimmed away
// meanwhile are never mistaken for sent ones.
//
//   AnalyticsClient client(dir, AnalyticsEndpoint::resolve(env, false), transport, context, true,
//                          AnalyticsState::Limits::standard, [] { return TimeZone::utc(); });
//   client.record(AnalyticsEvent::JumpUsed{}, 1, now);
//   const int64_t accepted = client.flush(now, true);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Analytics/AnalyticsState.h"
#include "Analytics/AnalyticsWire.h"
#include "Foundation/TimeZone.h"

namespace vessamire {

// The app's sender. `send` blocks the flushing thread until the upload ends
// and reports every failure as a result; it must not throw.
class AnalyticsTransport {
 public:
  virtual ~AnalyticsTransport() = default;
  virtual AnalyticsSendResult send(const std::string& body, const std::string& endpoint) = 0;
};

class AnalyticsClient {
 public:
  static constexpr std::string_view fileName = "analytics.json";

  struct Limits {
    size_t fileBytes = 16 << 20;  // a longer file is treated as unreadable
    int64_t batchesPerFlush = 4;
    static const Limits standard;
  };

  // Stores its arguments; reads no file. No endpoint: never upload.
  AnalyticsClient(const std::string& directory, std::optional<std::string> endpoint,
                  std::shared_ptr<AnalyticsTransport> transport, AnalyticsWire::Context context, bool isEnabled,
                  AnalyticsState::Limits limits, std::function<TimeZone()> timeZone,
                  Limits clientLimits = Limits::standard);

  const std::string& filePath() const { return filePath_; }

  // Enabled: the state (loaded or created on first use). Disabled: the file
  // decoded afresh, none when missing or unreadable; nothing is created.
  std::optional<AnalyticsState> snapshot();
  void record(const AnalyticsEvent& event, int64_t count, Time at);
  // Every entry with a count of at least 1, saved once; nothing while disabled.
  void record(const AnalyticsCounts& counts, Time at);
  // Disabling purges: queue, tallies, day mark and retry schedule go.
  void setEnabled(bool enabled);
  // Marks the day, rolls and saves; then, when `sends` and an endpoint is
  // set, uploads. Returns how many records the server accepted.
  [[nodiscard]] int64_t flush(Time at, bool sends);

 private:
  AnalyticsState& loadLocked();
  std::optional<AnalyticsState> readFile() const;
  void saveLocked(const AnalyticsState& state);
  void purgeLocked();

  const std::string filePath_;
  const std::optional<std::string> endpoint_;
  const std::shared_ptr<AnalyticsTransport> transport_;
  const AnalyticsWire::Context context_;
  const AnalyticsState::Limits limits_;
  const std::function<TimeZone()> timeZone_;
  const Limits clientLimits_;

  std::mutex mutex_;  // guards everything below
  bool isEnabled_;
  std::optional<AnalyticsState> loaded_;
  uint64_t generation_ = 0;
  bool isFlushing_ = false;
};

inline const AnalyticsClient::Limits AnalyticsClient::Limits::standard{};

}  // namespace vessamire
