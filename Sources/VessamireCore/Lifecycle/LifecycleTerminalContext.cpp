/*
 * Converts a terminal context to and from JSON, field by field; the three functions must agree on
 * the key names, or a value written by one is lost in another.
 */
#include "Lifecycle/LifecycleTerminalContext.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

Json JsonCoding<LifecycleTerminalContext>::encode(const LifecycleTerminalContext& value) {
  Json object = Json::object();
  json::put(object, "kittyWindowID", value.kittyWindowID);
  json::put(object, "listenAddress", value.listenAddress);
  json::put(object, "warpFocusURL", value.warpFocusURL);
  json::put(object, "tty", value.tty);
  return object;
}

LifecycleTerminalContext JsonCoding<LifecycleTerminalContext>::decode(const Json& value) {
  // An object with none of these keys still decodes, into a context whose isEmpty() is true;
  // refusing that is left to the caller.
  LifecycleTerminalContext context;
  context.kittyWindowID = json::optional<std::string>(value, "kittyWindowID");
  context.listenAddress = json::optional<std::string>(value, "listenAddress");
  context.warpFocusURL = json::optional<std::string>(value, "warpFocusURL");
  context.tty = json::optional<std::string>(value, "tty");
  return context;
}

namespace lifecycleTerminalContext {
// The order of the assignments is the order of the keys in the output, and an absent field leaves
// no key rather than a null.
OrderedJson orderedJson(const LifecycleTerminalContext& value) {
  OrderedJson object = OrderedJson::object();
  if (value.kittyWindowID) object["kittyWindowID"] = *value.kittyWindowID;
  if (value.listenAddress) object["listenAddress"] = *value.listenAddress;
  if (value.warpFocusURL) object["warpFocusURL"] = *value.warpFocusURL;
  if (value.tty) object["tty"] = *value.tty;
  return object;
}
}  // namespace lifecycleTerminalContext

}  // namespace vessamire
