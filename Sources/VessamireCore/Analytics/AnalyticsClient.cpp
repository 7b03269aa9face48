/*
 * Keeps one analytics state in memory and mirrors it to a file, loading it on first use. Changes
 * are made on a copy, and saving puts that copy in memory before it is written out. A flush first
 * updates and saves the state, then repeats a cycle: take a batch under the lock, send it
 * unlocked, and apply the outcome to the state as it stands by then.
 */
#include "Analytics/AnalyticsClient.h"

#include <exception>

#include "Foundation/JsonCoding.h"
#include "Platform/Files.h"
#include "Platform/UUID.h"

namespace vessamire {

AnalyticsClient::AnalyticsClient(const std::string& directory, std::optional<std::string> endpoint,
                                 std::shared_ptr<AnalyticsTransport> transport, AnalyticsWire::Context context,
                                 bool isEnabled, AnalyticsState::Limits limits, std::function<TimeZone()> timeZone,
                                 Limits clientLimits)
    : filePath_(platform::joinPath(directory, fileName)),
      endpoint_(std::move(endpoint)),
      transport_(std::move(transport)),
      context_(std::move(context)),
      limits_(limits),
      timeZone_(std::move(timeZone)),
      clientLimits_(clientLimits),
      isEnabled_(isEnabled) {}

std::optional<AnalyticsState> AnalyticsClient::readFile() const {
  const auto bytes = platform::readFile(filePath_, clientLimits_.fileBytes);
  if (!bytes) return std::nullopt;
  const auto parsed = json::parse(*bytes);
  if (!parsed) return std::nullopt;
  auto decoded = json::decode<AnalyticsState>(*parsed);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// The caller holds the mutex. The reference points into `loaded_`, which a save overwrites and a
// purge destroys, so it must not be used after either or once the mutex is released.
AnalyticsState& AnalyticsClient::loadLocked() {
  if (!loaded_) {
    // A missing or broken file gives a fresh state, and so a new installation
    // id, which replaces the file at the next save.
    loaded_ = readFile();
    if (!loaded_) loaded_ = AnalyticsState(UUID::random());
  }
  return *loaded_;
}

void AnalyticsClient::saveLocked(const AnalyticsState& state) {
  // Memory is current even when the file cannot be written.
  loaded_ = state;
  // A failure from here on is dropped silently; the next save writes the whole state again.
  if (!platform::createDirectories(platform::parentDirectory(filePath_))) return;
  std::string bytes;
  try {
    bytes = json::write(json::encode(state), {.pretty = true, .escapeSlashes = true});
  } catch (const std::exception&) {
    return;
  }
  (void)platform::writeFileAtomically(filePath_, bytes);
}

// The generation rises even when there is nothing to clear, so a batch already being sent is still
// voided. With nothing loaded the file is read, which also clears a queue left by an earlier run;
// a state that is already empty is not rewritten.
void AnalyticsClient::purgeLocked() {
  ++generation_;
  std::optional<AnalyticsState> state = loaded_ ? loaded_ : readFile();
  if (state && (!state->pending.empty() || !state->tallies.empty() || state->lastActiveDay)) {
    state->clear();
    saveLocked(*state);
  }
  loaded_.reset();
}

std::optional<AnalyticsState> AnalyticsClient::snapshot() {
  std::lock_guard lock(mutex_);
  if (!isEnabled_) return readFile();
  return loadLocked();
}

void AnalyticsClient::record(const AnalyticsEvent& event, int64_t count, Time at) {
  record(AnalyticsCounts{{event, count}}, at);
}

void AnalyticsClient::record(const AnalyticsCounts& counts, Time at) {
  std::lock_guard lock(mutex_);
  if (!isEnabled_) return;
  // Looking ahead avoids loading or creating a state, and rewriting the file, when no count
  // reaches 1.
  bool any = false;
  for (const auto& [event, count] : counts) any = any || count >= 1;
  if (!any) return;
  AnalyticsState state = loadLocked();
  for (const auto& [event, count] : counts) {
    if (count >= 1) state.record(event, count, at, limits_);
  }
  saveLocked(state);
}

void AnalyticsClient::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (enabled == isEnabled_) return;
  isEnabled_ = enabled;
  if (!enabled) purgeLocked();
}

int64_t AnalyticsClient::flush(Time at, bool sends) {
  std::unique_lock lock(mutex_);
  if (!isEnabled_) {
    // The constructor reads nothing, so for a client that starts disabled this is where a queue
    // left in the file gets cleared.
    purgeLocked();
    return 0;
  }
  if (isFlushing_) return 0;
  isFlushing_ = true;

  AnalyticsState state = loadLocked();
  // The time zone callback runs with the mutex held, so it must not call back into this client.
  state.markDay(at, timeZone_(), limits_);
  state.roll(at, limits_);
  saveLocked(state);

  int64_t total = 0;
  if (sends && endpoint_ && transport_) {
    for (int64_t batches = 0; batches < clientLimits_.batchesPerFlush;) {
      // Records may have come or gone while the previous batch was sent.
      const AnalyticsState& current = loadLocked();
      if (current.pending.empty() || !current.maySend(at)) break;
      const auto batch = current.nextBatch(limits_);
      const std::string body = AnalyticsWire::body(current.installID, context_, batch);
      // Disabling and enabling again during the send leaves `isEnabled_` true, but the purge has
      // moved the generation, say from 5 to 6, so the comparison afterwards still notices.
      const uint64_t generation = generation_;

      lock.unlock();
      AnalyticsSendResult result = AnalyticsSendResult::tryLater;
      try {
        result = transport_->send(body, *endpoint_);
      } catch (...) {
        // The transport promises not to throw; one that does failed to send.
      }
      lock.lock();

      // A purge while the batch was out voids its outcome.
      if (!isEnabled_ || generation != generation_) break;
      AnalyticsState after = loadLocked();
      switch (result) {
        case AnalyticsSendResult::delivered:
          after.delivered(batch);
          total += static_cast<int64_t>(batch.size());
          break;
        // Refused records leave the queue like delivered ones, so they are not sent again, but
        // they do not add to the returned total.
        case AnalyticsSendResult::refused:
          after.delivered(batch);
          break;
        case AnalyticsSendResult::tryLater:
          after.failed(at, limits_);
          break;
      }
      saveLocked(after);
      if (result == AnalyticsSendResult::tryLater) break;
      ++batches;
    }
  }
  isFlushing_ = false;
  return total;
}

}  // namespace vessamire
