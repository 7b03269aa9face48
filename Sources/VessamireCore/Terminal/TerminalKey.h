// A key pressed in a pane: a digit, Enter or Escape. Each driver spells keys
// its own way; `label` is the text shown to people. Equal when the cases
// and the digits' numbers are equal; hashable.
//
//   if (auto key = TerminalKey::fromDigit(choice)) keys.push_back(*key);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vessamire {

struct TerminalKey {
  struct Digit {
    // Any integer can be carried; `fromDigit` only makes 0 to 9.
    int64_t number = 0;
    bool operator==(const Digit&) const = default;
  };
  struct Enter {
    bool operator==(const Enter&) const = default;
  };
  struct Escape {
    bool operator==(const Escape&) const = default;
  };
  using Case = std::variant<Digit, Enter, Escape>;

  Case value;

  static TerminalKey digit(int64_t number) { return {Digit{number}}; }
  static TerminalKey enter() { return {Enter{}}; }
  static TerminalKey escape() { return {Escape{}}; }
  // The digit key for 0 to 9; none for any other integer.
  static std::optional<TerminalKey> fromDigit(int64_t number) {
    if (number < 0 || number > 9) return std::nullopt;
    return digit(number);
  }

  // "Enter", "Esc", or the digit's decimal number.
  std::string label() const;

  bool operator==(const TerminalKey&) const = default;
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::TerminalKey> {
  size_t operator()(const vessamire::TerminalKey& key) const noexcept;
};
