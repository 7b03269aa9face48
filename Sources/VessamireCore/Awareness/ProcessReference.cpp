#include "Awareness/ProcessReference.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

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
