// Claude Code's session records on any bytes: reading must not fail, and a
// session id it gives must be a canonical UUID taken from a record small
// enough to read. The first four bytes choose the pid asked about.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Jump/ClaudeSessionRecord.h"
#include "Platform/UUID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t pid = 4242;
  if (size >= sizeof pid) {
    std::memcpy(&pid, data, sizeof pid);
    data += sizeof pid;
    size -= sizeof pid;
  }
  const std::string_view record(reinterpret_cast<const char*>(data), size);
  using vessamire::ClaudeSessionRecord::sessionID;
  const auto id = sessionID(record, pid, std::nullopt, std::nullopt);
  if (id && (id->size() != 36 || !vessamire::UUID::parse(*id) || size > vessamire::ClaudeSessionRecord::maximumSize)) {
    std::abort();
  }
  // The time check only ever takes an id away.
  const auto checked = sessionID(record, pid, 1.0, 2.0);
  if (checked) std::abort();
  if (sessionID(record, pid, 2.0, 1.0) != id) std::abort();
  return 0;
}
