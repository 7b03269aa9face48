/*
 * Labels a key for people and hashes it in line with its equality, both by looking at which case
 * the variant holds.
 */
#include "Terminal/TerminalKey.h"

#include <type_traits>

namespace vessamire {

std::string TerminalKey::label() const {
  return std::visit(
      [](const auto& key) -> std::string {
        using Key = std::decay_t<decltype(key)>;
        if constexpr (std::is_same_v<Key, Digit>) {
          return std::to_string(key.number);
        } else if constexpr (std::is_same_v<Key, Enter>) {
          return "Enter";
        } else {
          // A case added to the variant stops the build here instead of being labelled "Esc".
          static_assert(std::is_same_v<Key, Escape>);
          return "Esc";
        }
      },
      value);
}

}  // namespace vessamire

size_t std::hash<vessamire::TerminalKey>::operator()(const vessamire::TerminalKey& key) const noexcept {
  const size_t number =
      std::holds_alternative<vessamire::TerminalKey::Digit>(key.value)
          ? std::hash<int64_t>{}(std::get<vessamire::TerminalKey::Digit>(key.value).number)
          : 0;
  // The case index tells Enter and Escape apart: both have number 0, so they hash to 1 and 2.
  return number * 31 + key.value.index();
}
