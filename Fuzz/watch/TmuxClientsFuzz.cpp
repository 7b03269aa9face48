// tmux's list of clients as lumbra-watch reads it to switch the user's
// client: any listing reads without crashing, and the client chosen is one
// the listing names.
#include <cstddef>
#include <cstdint>

#include "../FuzzSupport.h"
#include "SessionJump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto listing = fuzz::text(data, size);
  if (const auto client = watch::SessionJump::latestClient(listing)) {
    fuzz::check(!client->empty(), "a chosen client has a name");
    fuzz::check(listing.find(*client) != std::string_view::npos, "the chosen client is in the listing");
  }
  return 0;
}
