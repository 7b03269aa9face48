// What goes over the network: the upload body of a batch of analytics records
// and how the answer's HTTP status becomes an outcome. The body is one compact
// JSON object with sorted keys and unescaped slashes:
//   {"app_version":…,"events":[{"at":…,"details":{…,"count":5},"name":…}],
//    "install_id":…,"os_version":…,"source":"app"}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Analytics/AnalyticsState.h"

namespace vessamire {

// How an upload ended. `tryLater` ends the flush and schedules a retry;
// `refused` drops the batch (the server will never take it).
enum class AnalyticsSendResult { delivered, refused, tryLater };

// 200–299 delivered; 404, 408, 429 try later; other 400–499 refused; every
// other status (below 400 including 0 and negatives, 500 and above) try later.
AnalyticsSendResult analyticsSendResult(int64_t status);

namespace AnalyticsWire {

struct Context {
  std::string appVersion;
  std::string osVersion;

  // The system's version written "major.minor.patch" (a zero patch too).
  static Context withOperatingSystem(std::string appVersion, int64_t major, int64_t minor, int64_t patch);
  bool operator==(const Context&) const = default;
};

// The upload body of the records, in order; "{}" when it cannot be encoded.
std::string body(const std::string& installID, const Context& context, const std::vector<AnalyticsRecord>& records);

}  // namespace AnalyticsWire
}  // namespace vessamire
