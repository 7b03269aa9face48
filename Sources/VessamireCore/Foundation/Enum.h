// Raw values of enumerations without payload. A type opts in by
// specialising EnumNames with its case names in declaration order (the enum
// values must be 0, 1, 2, ... in that order); rawValue, enumFromRaw and
// allCases then work, and so does its JSON coding (the case name).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vessamire {

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = requires { EnumNames<E>::names; };

template <NamedEnum E>
constexpr std::string_view rawValue(E value) {
  return EnumNames<E>::names[static_cast<size_t>(value)];
}

// Exact, case-sensitive match of a raw value; none for any other text.
template <NamedEnum E>
constexpr std::optional<E> enumFromRaw(std::string_view text) {
  for (size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
    if (EnumNames<E>::names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <NamedEnum E>
constexpr auto allCases() {
  std::array<E, EnumNames<E>::names.size()> cases{};
  for (size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
  return cases;
}

}  // namespace vessamire
