// The JSON of the analytics state: dates as seconds since 1970.
#include "Analytics/AnalyticsState.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

std::map<std::string, std::string> decodeDetails(const Json& value) {
  // Iterating an array would yield its indexes as keys, so anything but an object is turned away
  // first.
  if (!value.is_object()) json::typeMismatch("Dictionary<String, String>", value);
  std::map<std::string, std::string> details;
  for (const auto& [key, text] : value.items()) details.emplace(key, JsonCoding<std::string>::decode(text));
  return details;
}

}  // namespace

Json JsonCoding<AnalyticsRecord>::encode(const AnalyticsRecord& value) {
  Json object = Json::object();
  object["name"] = value.name;
  object["at"] = value.at;
  // Starts as an explicit object, because a default Json value is null and decodeDetails accepts
  // only an object, even for an event without details.
  Json details = Json::object();
  for (const auto& [key, text] : value.details) details[key] = text;
  object["details"] = std::move(details);
  json::put(object, "count", value.count);
  return object;
}

AnalyticsRecord JsonCoding<AnalyticsRecord>::decode(const Json& value) {
  json::requireObject(value);
  const auto details = value.find("details");
  // Checked before the iterator is dereferenced below.
  if (details == value.end()) json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"details\".");
  AnalyticsRecord record(json::required<std::string>(value, "name"), json::required<int64_t>(value, "at"),
                         decodeDetails(*details), json::optional<int64_t>(value, "count"));
  // The JSON holds no identity, so each decoded record gets a new one; two equal records in the
  // file stay distinct in the queue.
  record.identity = nextAnalyticsRecordIdentity();
  return record;
}

Json JsonCoding<AnalyticsState::Tally>::encode(const AnalyticsState::Tally& value) {
  return Json{{"record", json::encode(value.record)}, {"count", value.count}};
}

// The inner record passes through the record decoder and gets an identity there, which roll
// replaces when the window closes. The count is taken as written; the limit applies at the next
// addition in AnalyticsState::record.
AnalyticsState::Tally JsonCoding<AnalyticsState::Tally>::decode(const Json& value) {
  return {json::required<AnalyticsRecord>(value, "record"), json::required<int64_t>(value, "count")};
}

Json JsonCoding<AnalyticsState>::encode(const AnalyticsState& value) {
  Json object = Json::object();
  object["installID"] = value.installID;
  json::put(object, "lastActiveDay", value.lastActiveDay);
  // Array order matters here: trimming and batches both work from the front of the queue.
  object["pending"] = json::encode(value.pending);
  object["tallies"] = json::encode(value.tallies);
  object["failures"] = value.failures;
  // Written only while a retry is scheduled; when the key is absent, decoding leaves retryAt empty
  // and maySend imposes no wait.
  if (value.retryAt) object["retryAt"] = TimeBase::toUnixSeconds(*value.retryAt);
  return object;
}

AnalyticsState JsonCoding<AnalyticsState>::decode(const Json& value) {
  AnalyticsState state;
  state.installID = json::required<std::string>(value, "installID");
  state.lastActiveDay = json::optional<std::string>(value, "lastActiveDay");
  state.pending = json::required<std::vector<AnalyticsRecord>>(value, "pending");
  state.tallies = json::required<std::vector<AnalyticsState::Tally>>(value, "tallies");
  // Not range-checked here, as AnalyticsState::failed clamps the exponent it derives from this
  // number.
  state.failures = json::required<int64_t>(value, "failures");
  if (const auto retryAt = json::optional<double>(value, "retryAt")) {
    state.retryAt = TimeBase::fromUnixSeconds(*retryAt);
  }
  return state;
}

}  // namespace vessamire
