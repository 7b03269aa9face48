// The entries a map's owner found last, so that look-ups of the few keys
// in use (the sessions working at once, their activities interleaved) walk
// the map only for a key not among them. Copies start empty, since the
// entries belong to the map they were found in, and equality ignores them.
// Its owner forgets them whenever it erases from the map; inserting keeps
// them valid (a std::map's or std::unordered_map's entries stay where they
// are).
//
//   auto* entry = lastTrack.find(tracks, activity.sessionID);
//   if (!entry) entry = lastTrack.remember(*tracks.try_emplace(activity.sessionID).first);
//   std::erase_if(tracks, old);  lastTrack.forget();
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vessamire {

template <class Map>
class LastFound {
 public:
  using Entry = typename Map::value_type;
  static constexpr size_t capacity = 4;

  LastFound() = default;
  LastFound(const LastFound&) {}
  LastFound& operator=(const LastFound&) {
    forget();
    return *this;
  }
  friend bool operator==(const LastFound&, const LastFound&) { return true; }

  // The entry of `key` in `map`; null when there is none.
  Entry* find(Map& map, std::string_view key) {
    for (Entry* entry : entries_) {
      if (entry && same(entry->first, key)) return entry;
    }
    const auto found = map.find(key);
    if (found == map.end()) return nullptr;
    return remember(*found);
  }
  // Keeps `entry` in place of the one remembered longest.
  Entry* remember(Entry& entry) {
    entries_[next_] = &entry;
    next_ = (next_ + 1) % capacity;
    return &entry;
  }
  void forget() {
    entries_.fill(nullptr);
    next_ = 0;
  }

 private:
  // Most keys looked at are another session's: ids of one length that
  // differ in their last character (a random one, where a prefix may be
  // shared), told apart before a call to compare the rest.
  static bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a.back() == b.back() && a == b));
  }

  std::array<Entry*, capacity> entries_{};
  size_t next_ = 0;
};

}  // namespace vessamire
