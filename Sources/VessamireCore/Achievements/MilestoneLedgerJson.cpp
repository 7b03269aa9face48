// The ledger's JSON, the "ledger" member of the game state.
#include "Achievements/MilestoneLedger.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

template <class T>
Json tableJson(const std::map<std::string, T, std::less<>>& table) {
  // Starting from an empty object means a table without entries is written as an empty object, so
  // the member is still there when the ledger is read back.
  Json object = Json::object();
  for (const auto& [key, value] : table) object[key] = json::encode(value);
  return object;
}

// A table that may be missing or null (empty); any other value must be an
// object of decodable entries.
template <class T>
std::map<std::string, T, std::less<>> tableOf(const Json& object, std::string_view key) {
  std::map<std::string, T, std::less<>> table;
  const auto found = object.find(key);
  // The end test must come first, since the iterator may not be dereferenced when the key is
  // missing. Missing and null both give the empty table, while a string or an array goes on to the
  // type check below.
  if (found == object.end() || found->is_null()) return table;
  if (!found->is_object()) json::typeMismatch("Dictionary", *found);
  for (const auto& [entryKey, entry] : found->items()) table.emplace(entryKey, JsonCoding<T>::decode(entry));
  return table;
}

}  // namespace

Json JsonCoding<MilestoneLedger::SessionEarnings>::encode(const MilestoneLedger::SessionEarnings& value) {
  Json object = Json::object();
  json::put(object, "counts", value.counts);
  json::put(object, "lastEarnedAt", value.lastEarnedAt);
  return object;
}

// Unlike the ledger's tables, both members are required here: a session entry without its counts
// or its time is not filled in with a default.
MilestoneLedger::SessionEarnings JsonCoding<MilestoneLedger::SessionEarnings>::decode(const Json& value) {
  MilestoneLedger::SessionEarnings earnings;
  earnings.counts = json::required<MilestoneCounts>(value, "counts");
  earnings.lastEarnedAt = json::required<double>(value, "lastEarnedAt");
  return earnings;
}

// All four tables are written even when empty, though decode accepts their absence. A new table
// has to be added to both methods under the same key, or it is lost on the next save and load.
Json JsonCoding<MilestoneLedger>::encode(const MilestoneLedger& value) {
  Json object = Json::object();
  json::put(object, "since", value.since);
  object["days"] = tableJson(value.days);
  object["agents"] = tableJson(value.agents);
  object["projects"] = tableJson(value.projects);
  object["sessions"] = tableJson(value.sessions);
  return object;
}

MilestoneLedger JsonCoding<MilestoneLedger>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  MilestoneLedger ledger;
  ledger.since = json::optional<double>(object, "since");
  ledger.days = tableOf<MilestoneCounts>(object, "days");
  ledger.agents = tableOf<MilestoneCounts>(object, "agents");
  ledger.projects = tableOf<MilestoneCounts>(object, "projects");
  ledger.sessions = tableOf<MilestoneLedger::SessionEarnings>(object, "sessions");
  return ledger;
}

}  // namespace vessamire
