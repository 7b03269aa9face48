/*
 * Builds the path of a process's session record and decides whether the record's text can be
 * trusted to name that process's session. A caller passes the result of directory to url, reads
 * the file there, and hands the bytes with two times to sessionID. That function tests size, JSON
 * shape, pid, id and age in turn, and the first test that fails ends it with no id.
 */
#include "Jump/ClaudeSessionRecord.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "Foundation/Json.h"
#include "Platform/UUID.h"

namespace vessamire::ClaudeSessionRecord {

namespace {

// The integer part of a JSON number when it fits a pid; none otherwise
// (strings, booleans, NaN cannot occur in JSON, huge values).
std::optional<int32_t> pidValue(const Json& value) {
  if (value.is_number_integer()) {
    // Unsigned numbers are compared before any signed conversion: 18446744073709551615 read as
    // int64_t would turn into -1 and pass the range check below.
    if (value.is_number_unsigned()) {
      const auto number = value.get<uint64_t>();
      if (number > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
      return static_cast<int32_t>(number);
    }
    const auto number = value.get<int64_t>();
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(number);
  }
  if (!value.is_number_float()) return std::nullopt;
  // The fraction is dropped before the range check, so 2147483647.5 gives 2147483647. The check
  // has to come before the cast, because casting an out-of-range double to an integer is
  // undefined.
  const double whole = std::trunc(value.get<double>());
  if (!std::isfinite(whole) || whole < INT32_MIN || whole > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(whole);
}

}  // namespace

std::string directory(const Environment& environment, const std::string& home) {
  if (auto configured = nonEmptyValue(environment, "CLAUDE_CONFIG_DIR")) {
    return *configured + (configured->ends_with('/') ? "" : "/") + "sessions";
  }
  return home + (home.ends_with('/') ? "" : "/") + ".claude/sessions";
}

std::string url(int32_t pid, const std::string& directory) {
  return directory + (directory.ends_with('/') ? "" : "/") + std::to_string(pid) + ".json";
}

std::optional<std::string> sessionID(std::string_view record, int32_t pid, std::optional<Time> modifiedAt,
                                     std::optional<Time> processStartedAt) {
  if (record.size() > maximumSize) return std::nullopt;
  const auto parsed = json::parse(record);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto recordedPID = parsed->find("pid");
  // An empty result from pidValue never equals `pid`, so an unusable number is refused here just
  // like a different one.
  if (recordedPID == parsed->end() || pidValue(*recordedPID) != pid) return std::nullopt;
  const auto session = parsed->find("sessionId");
  if (session == parsed->end() || !session->is_string()) return std::nullopt;
  const auto& id = session->get_ref<const std::string&>();
  if (!UUID::parse(id)) return std::nullopt;
  // Equal times pass, and when either time is absent the age is not tested at all.
  if (modifiedAt && processStartedAt && *modifiedAt < *processStartedAt) return std::nullopt;
  return id;
}

}  // namespace vessamire::ClaudeSessionRecord
