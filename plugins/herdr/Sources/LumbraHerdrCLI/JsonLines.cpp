/*
 * Builds the output documents as JSON values, serialises them through one shared helper, and
 * writes bytes to a descriptor.
 */
#include "JsonLines.h"

#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

namespace vessamire::herdr {

namespace {

using Json = nlohmann::json;  // objects keep their keys sorted by bytes

std::string line(const Json& value) {
  // The replace handler matters: by default dump throws on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string bindingLine(const Binding& binding) {
  Json object = {{"schema_version", binding.schemaVersion},
                 {"socket_path", binding.socketPath},
                 {"pane_id", binding.paneID},
                 {"terminal_id", binding.terminalID},
                 {"focused", binding.focused}};
  // Without a value the key is left out, not written as null.
  if (binding.sessionID) object["session_id"] = *binding.sessionID;
  if (binding.agent) object["agent"] = *binding.agent;
  return line(object);
}

std::string failureLine(const BridgeError& error) {
  return line({{"error", {{"code", error.code}, {"message", error.message}}}, {"schema_version", 1}});
}

bool writeAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    // A count of zero is a failure too, since retrying without progress could loop forever.
    // Earlier partial output stays written.
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace vessamire::herdr
