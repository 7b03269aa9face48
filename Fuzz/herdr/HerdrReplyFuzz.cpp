// Herdr's replies as lumbra-herdr reads them: any bytes, from a clean exit
// (the whole reply) or a failed one (only Herdr's error object), must read
// without crashing, and an error that reads must be the same either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "HerdrReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vessamire::herdr::Attempt<vessamire::herdr::HerdrResult> reply = vessamire::herdr::readHerdrReply(bytes);
  const std::optional<vessamire::herdr::BridgeError> error = vessamire::herdr::herdrErrorIn(bytes);
  // A reply that decodes and holds an error object carries exactly that error.
  if (const vessamire::herdr::BridgeError* read = reply.bridgeError()) {
    if (read->code != "invalid_response" && (!error || !(*error == *read))) std::abort();
  }
  return 0;
}
