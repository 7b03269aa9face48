/*
 * Feeds the main loop without making it wait for the listeners: a reader thread moves batches into
 * a queue under a lock and then signals the wakeup, and take() empties that queue in one exchange.
 * ReportWatch and StatusClock take no lock; each compares what it sees now with what it remembered
 * from the previous call.
 */
#include "WatchInputs.h"

#include "Agents/LifecycleHookSettings.h"
#include "Lifecycle/LifecycleReportFile.h"

namespace vessamire::watch {

std::set<AgentKind> enabledAgents(const Environment& environment, const std::string& home) {
  std::set<AgentKind> enabled;
  for (const AgentKind agent : LifecycleHookSettings::agents) {
    const auto state = LifecycleHookSettings::user(agent, environment, home).state();
    if (state && *state == LifecycleHookSettings::State::installed) enabled.insert(agent);
  }
  return enabled;
}

void appendBatch(std::vector<AgentActivity>& queue, std::vector<AgentActivity> batch) {
  if (queue.empty()) {
    queue = std::move(batch);
    return;
  }
  queue.insert(queue.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
}

ListenedBatches::ListenedBatches(AgentListeners::Configuration configuration, const platform::sockets::Wakeup& wake)
    : stream_(std::move(configuration)), wake_(wake) {
  reader_ = std::thread([this] {
    auto first = stream_.first();
    if (!first) return;
    {
      std::lock_guard guard(lock_);
      appendBatch(arrived_, std::move(*first));
      // Nothing was queued before this batch, so the queue's size is the first pass's length. It
      // is set under the batch's own lock, so take() gets both together.
      firstPass_ = arrived_.size();
      caughtUp_ = true;
    }
    wake_.signal();
    while (auto batch = stream_.next()) {
      {
        std::lock_guard guard(lock_);
        appendBatch(arrived_, std::move(*batch));
      }
      wake_.signal();
    }
  });
}

ListenedBatches::~ListenedBatches() {
  // Cancel comes before join: the reader may be waiting in next(), and join would wait with it.
  stream_.cancel();
  reader_.join();
}

ListenedBatches::Arrived ListenedBatches::take() {
  std::lock_guard guard(lock_);
  return {std::exchange(arrived_, {}), std::exchange(firstPass_, 0)};
}

bool ListenedBatches::caughtUp() {
  std::lock_guard guard(lock_);
  return caughtUp_;
}

bool ReportWatch::refresh(const std::string& dataDirectory, bool force) {
  // The folder's status is taken before the reports are read, so a report landing during the read
  // shows as a change next time. `read_` covers the first call, when a missing folder would equal
  // the empty `folder_`.
  auto folder = FileStatus::of(LifecycleReportFile::directory(dataDirectory), true);
  if (read_ && !force && folder == folder_) return false;
  folder_ = std::move(folder);
  read_ = true;
  auto reports = LifecycleReportFile::read(dataDirectory);
  if (reports == reports_) return false;
  reports_ = std::move(reports);
  return true;
}

double StatusClock::secondsInStatus(const AgentPanelModel::Row& row, Time now) {
  auto held = held_.find(row.id);
  if (held == held_.end()) {
    // First seen: the status has held at least since the last activity.
    held = held_.emplace(row.id, Held{row.status, row.lastActivityAt, std::min(now, row.lastActivityAt)}).first;
  } else if (held->second.status != row.status) {
    // For a status change seen at 140: with new activity at 138 the status dates from 138 and 2
    // seconds are returned; with the activity time unchanged, or later than 140, it dates from 140
    // and 0 is returned.
    const bool newActivity = row.lastActivityAt != held->second.lastActivityAt && row.lastActivityAt <= now;
    held->second = {row.status, row.lastActivityAt, newActivity ? row.lastActivityAt : now};
  } else {
    held->second.lastActivityAt = row.lastActivityAt;
  }
  return std::max(0.0, now - held->second.since);
}

void StatusClock::forgetAllBut(const std::vector<AgentPanelModel::Row>& rows) {
  // A row dropped here that returns later counts as first seen.
  std::set<std::string> kept;
  for (const auto& row : rows) kept.insert(row.id);
  std::erase_if(held_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

}  // namespace vessamire::watch
