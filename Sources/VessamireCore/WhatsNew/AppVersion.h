// A dotted version number such as 1.4.0, as the app and its changelog write
// it. Versions compare component by component from the left, a missing
// component counting as 0: 1.2 equals 1.2.0, and 1.10 is greater than 1.9.
// Equal versions hash alike (trailing zeros are dropped first). The text
// form is the components as given (1.2 stays 1.2).
//
//   auto running = AppVersion::parse("v1.4.0");   // 1.4.0
//   if (running && *running > *AppVersion::parse("1.3")) ...
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

struct AppVersion {
  // Each 0 or more; at least one.
  std::vector<int64_t> components;

  // Trims white space (not line breaks), drops one leading "v" or "V",
  // splits at every "." and reads each piece as a decimal integer (ASCII
  // digits after at most one sign, within 64 bits) that is 0 or more.
  // "1..2", ".1", "1.", "1.4-beta", "1.-2" and the empty text give none.
  static std::optional<AppVersion> parse(std::string_view text);

  // The components in decimal joined by ".".
  std::string description() const;

  friend bool operator==(const AppVersion& a, const AppVersion& b);
  friend std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b);
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::AppVersion> {
  size_t operator()(const vessamire::AppVersion& version) const noexcept;
};
