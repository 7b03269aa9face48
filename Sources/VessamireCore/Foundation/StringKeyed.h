// Hash maps keyed by text that are looked up by view without a copy, and
// those keyed by session id, which hash only the end of the id.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vessamire {

// Hashes std::string and std::string_view alike, so lookups by view need no copy.
struct TransparentStringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Hashes a session id by its length and its last eight bytes. An id ends in
// its agent's own identifier, random at its end, which tells ids apart as
// well as a hash of the whole; a first pass looks every one of its
// activities' sessions up in several maps, where hashing the whole id cost
// as much as the rest of the look-up. Text that shares its ends (paths,
// names) would crowd a few buckets: it takes TransparentStringHash.
struct SessionIDHash {
  using is_transparent = void;
  size_t operator()(std::string_view id) const {
    uint64_t tail = 0;
    const size_t taken = std::min(id.size(), sizeof tail);
    if (taken > 0) std::memcpy(&tail, id.data() + id.size() - taken, taken);
    // Mixed so that every bit of the tail and the length reaches the bucket.
    const uint64_t mixed = (tail ^ static_cast<uint64_t>(id.size())) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(mixed ^ (mixed >> 32));
  }
};

template <class Value>
using StringKeyedMap = std::unordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;

// By session id; looked up by view as StringKeyedMap is.
template <class Value>
using SessionKeyedMap = std::unordered_map<std::string, Value, SessionIDHash, std::equal_to<>>;

}  // namespace vessamire
