// Spotify's playback notification, handed in as a dictionary: any JSON
// object must read without failing, and the labels built from the item
// must stay within their limits in characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Text.h"
#include "Music/NowPlaying.h"
#include "Music/NowPlayingTracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const Json userInfo = Json::parse(data, data + size, nullptr, false);
  if (userInfo.is_discarded()) return 0;
  const auto item = NowPlaying::fromSpotifyUserInfo(userInfo);
  if (!item) return 0;
  if (item->duration && !(*item->duration > 0)) std::abort();
  if (item->position && !(*item->position >= 0)) std::abort();
  if (const auto label = item->roomLabel(); label && text::characterCount(*label) > NowPlaying::roomLabelLimit) {
    std::abort();
  }
  if (text::characterCount(item->rowText()) > NowPlaying::rowTextLimit) std::abort();
  NowPlayingTracker tracker;
  (void)tracker.receive(item);
  if (tracker.nowPlaying.has_value() == (item->state == NowPlaying::State::stopped)) std::abort();
  return 0;
}
