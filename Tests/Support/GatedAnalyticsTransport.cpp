/*
 * One mutex guards the recorded sends and the queued answers, and one condition variable announces
 * changes to either. send records its call, wakes waitForSends, then sleeps until release queues
 * an answer.
 */
#include "GatedAnalyticsTransport.h"

namespace vessamire::testing {

AnalyticsSendResult GatedAnalyticsTransport::send(const std::string& body, const std::string& endpoint) {
  std::unique_lock lock(mutex_);
  bodies_.push_back(body);
  endpoints_.push_back(endpoint);
  // Blocked sends and waitForSends share this variable, so waking a single waiter could pick one
  // whose condition still fails.
  changed_.notify_all();
  changed_.wait(lock, [&] { return !answers_.empty(); });
  const AnalyticsSendResult result = answers_.front();
  answers_.pop_front();
  return result;
}

void GatedAnalyticsTransport::release(AnalyticsSendResult result, size_t times) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), times, result);
  changed_.notify_all();
}

void GatedAnalyticsTransport::waitForSends(size_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return bodies_.size() >= count; });
}

size_t GatedAnalyticsTransport::sends() {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

std::vector<std::string> GatedAnalyticsTransport::bodies() {
  std::lock_guard lock(mutex_);
  return bodies_;
}

std::vector<std::string> GatedAnalyticsTransport::endpoints() {
  std::lock_guard lock(mutex_);
  return endpoints_;
}

}  // namespace vessamire::testing
