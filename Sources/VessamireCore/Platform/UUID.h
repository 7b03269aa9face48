// A universally unique identifier: 16 bytes, written in the canonical
// 8-4-4-4-12 hexadecimal form. Random ones are version 4 and draw every
// time from the kernel's generator, so processes forked from one parent
// never repeat each other's identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

struct UUID {
  std::array<uint8_t, 16> bytes{};

  static UUID random();
  // The canonical form in either case; none for any other text.
  static std::optional<UUID> parse(std::string_view text);

  std::string uppercasedText() const;
  std::string lowercasedText() const;

  bool operator==(const UUID&) const = default;
  auto operator<=>(const UUID&) const = default;
};

}  // namespace vessamire
