// Reads arbitrary bytes as the app's reply line on "room.sock": a reply
// that decodes writes back to itself, and the arrange tool tells the agent
// its message unchanged, as an error unless the status is done.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Awareness/LumbraTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto reply = roomLine::decodeReply(bytes);
  if (!reply) return 0;
  if (roomLine::decodeReply(roomLine::encode(*reply)) != reply) __builtin_trap();

  const auto result = LumbraTools::change(LumbraTools::tidy, std::nullopt, std::nullopt, [&](const RoomRequest&) {
    return RoomRequestSocket::Delivery::answered(*reply);
  });
  if (!result || result->text != reply->message) __builtin_trap();
  if (result->isError != (reply->status != RoomReply::Status::done)) __builtin_trap();
  return 0;
}
