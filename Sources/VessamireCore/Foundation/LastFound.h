// The entry a map's owner found last, so that a run of look-ups of one key
// (a session's activities, one after another) walks the map once. Copies
// start empty, since the entry belongs to the map it was found in, and
// equality ignores it. Its owner forgets it whenever it erases from the map;
// inserting keeps it valid (a std::map's or std::unordered_map's entries
// stay where they are).
//
//   auto* entry = lastTrack.find(tracks, activity.sessionID);
//   if (!entry) entry = lastTrack.remember(*tracks.try_emplace(activity.sessionID).first);
//   std::erase_if(tracks, old);  lastTrack.forget();
#pragma once

#include <string_view>

namespace vessamire {

template <class Map>
class LastFound {
 public:
  using Entry = typename Map::value_type;

  LastFound() = default;
  LastFound(const LastFound&) {}
  LastFound& operator=(const LastFound&) {
    entry_ = nullptr;
    return *this;
  }
  friend bool operator==(const LastFound&, const LastFound&) { return true; }

  // The entry of `key` in `map`; null when there is none.
  Entry* find(Map& map, std::string_view key) {
    if (entry_ && entry_->first == key) return entry_;
    const auto found = map.find(key);
    if (found == map.end()) return nullptr;
    return entry_ = &*found;
  }
  Entry* remember(Entry& entry) { return entry_ = &entry; }
  void forget() { entry_ = nullptr; }

 private:
  Entry* entry_ = nullptr;
};

}  // namespace vessamire
