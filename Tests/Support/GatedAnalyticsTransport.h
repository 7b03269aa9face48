// An analytics transport for tests: every send records its body and endpoint
// and then blocks until the test hands it an answer (answers given ahead are
// used in order), so a test can act while an upload is under way.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Analytics/AnalyticsClient.h"

namespace vessamire::testing {

class GatedAnalyticsTransport : public AnalyticsTransport {
 public:
  AnalyticsSendResult send(const std::string& body, const std::string& endpoint) override;

  // Lets the next waiting (or future) send return this result.
  void release(AnalyticsSendResult result, size_t times = 1);
  // Blocks until at least `count` sends have begun.
  void waitForSends(size_t count);
  size_t sends();
  std::vector<std::string> bodies();
  std::vector<std::string> endpoints();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<AnalyticsSendResult> answers_;
  std::vector<std::string> bodies_;
  std::vector<std::string> endpoints_;
};

}  // namespace vessamire::testing
