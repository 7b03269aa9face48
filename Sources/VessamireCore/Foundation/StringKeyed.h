// Hash maps keyed by text that are looked up by view without a copy.
#pragma once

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

template <class Value>
using StringKeyedMap = std::unordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;

}  // namespace vessamire
