/*
 * Builds the JSON body for a batch of records and sorts the HTTP status of the answer into
 * delivered, refused or try later. Both are plain functions that keep no state between calls.
 */
#include "Analytics/AnalyticsWire.h"

#include <exception>

#include "Foundation/JsonCoding.h"

namespace vessamire {

AnalyticsSendResult analyticsSendResult(int64_t status) {
  if (status >= 200 && status <= 299) return AnalyticsSendResult::delivered;
  // Must come before the general 4xx test, which would otherwise class these three as refused.
  if (status == 404 || status == 408 || status == 429) return AnalyticsSendResult::tryLater;
  if (status >= 400 && status <= 499) return AnalyticsSendResult::refused;
  return AnalyticsSendResult::tryLater;
}

namespace AnalyticsWire {

Context Context::withOperatingSystem(std::string appVersion, int64_t major, int64_t minor, int64_t patch) {
  return {std::move(appVersion), std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch)};
}

std::string body(const std::string& installID, const Context& context, const std::vector<AnalyticsRecord>& records) {
  try {
    Json events = Json::array();
    for (const auto& record : records) {
      Json details = Json::object();
      for (const auto& [key, text] : record.details) details[key] = text;
      // Set after the details are copied, so the tally's count wins over a detail of the same key.
      // A tally of 5 without details gives {"count": 5}; a record without a count adds nothing.
      if (record.count) details["count"] = *record.count;
      events.push_back(Json{{"at", record.at}, {"details", std::move(details)}, {"name", record.name}});
    }
    const Json object{{"app_version", context.appVersion},
                      {"events", std::move(events)},
                      {"install_id", installID},
                      {"os_version", context.osVersion},
                      {"source", "app"}};
    return json::write(object);
  } catch (const std::exception&) {
    return "{}";
  }
}

}  // namespace AnalyticsWire
}  // namespace vessamire
