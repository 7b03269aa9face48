#include "Awareness/ProcessReference.h"

#include <cmath>

#include "Foundation/JsonCoding.h"
#include "Jump/RunningProcess.h"

namespace vessamire {

ProcessReference ProcessReference::started(int32_t pid, std::optional<Time> startedAt) {
  if (!startedAt) return {pid, std::nullopt};
  return {pid, TimeBase::toUnixSeconds(*startedAt)};
}

bool ProcessReference::is(const RunningProcess& process) const {
  if (process.pid != pid) return false;
  if (!startedAt || !process.startedAt) return true;
  // Start times pass through both time bases on their way here and pick up
  // rounding of about 1e-7 s; measured to the microsecond, two starts a
  // hundredth of a second apart (one clock tick of /proc) are always two
  // processes rather than whatever that rounding says.
  const double apart = std::fabs(*startedAt - TimeBase::toUnixSeconds(*process.startedAt));
  return std::round(apart * 1e6) < sameStartTolerance * 1e6;
}

Json JsonCoding<ProcessReference>::encode(const ProcessReference& value) {
  Json object = Json::object();
  json::put(object, "pid", static_cast<int>(value.pid));
  json::put(object, "startedAt", value.startedAt);
  return object;
}

ProcessReference JsonCoding<ProcessReference>::decode(const Json& value) {
  ProcessReference reference;
  reference.pid = json::required<int>(value, "pid");
  reference.startedAt = json::optional<double>(value, "startedAt");
  return reference;
}

namespace processReference {
OrderedJson orderedJson(const ProcessReference& value) {
  OrderedJson object = OrderedJson::object();
  object["pid"] = value.pid;
  if (value.startedAt) object["startedAt"] = *value.startedAt;
  return object;
}
}  // namespace processReference

}  // namespace vessamire
