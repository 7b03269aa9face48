/*
 * Builds the error for a refused command and renders any error as one line of text. The rendering
 * picks its branch by the type held in the variant, at compile time.
 */
#include "Terminal/MultiplexerError.h"

#include <type_traits>

namespace vessamire {

// Out of line: inlined into callers, g++ 12 misreads the moved optional
// text as possibly uninitialised.
MultiplexerError MultiplexerError::failed(int32_t status, std::optional<std::string> code) {
  return {Failed{status, std::move(code)}};
}

std::string debugDescription(const MultiplexerError& error) {
  return std::visit(
      [](const auto& value) -> std::string {
        using Case = std::decay_t<decltype(value)>;
        // The decayed type is compared because the visitor receives a const reference, which would
        // match none of the plain case types.
        if constexpr (std::is_same_v<Case, MultiplexerError::Failed>) {
          return "failed(status: " + std::to_string(value.status) +
                 ", code: " + (value.code ? "\"" + *value.code + "\"" : std::string("nil")) + ")";
        } else if constexpr (std::is_same_v<Case, MultiplexerError::Unavailable>) {
          return "unavailable";
        } else if constexpr (std::is_same_v<Case, MultiplexerError::Unreadable>) {
          return "unreadable";
        } else if constexpr (std::is_same_v<Case, MultiplexerError::UnsafeIdentifier>) {
          return "unsafeIdentifier";
        } else if constexpr (std::is_same_v<Case, MultiplexerError::UnsupportedKey>) {
          return "unsupportedKey";
        } else {
          // This makes the chain exhaustive: a case added to the variant without a branch above
          // lands here and stops the build, instead of being printed as "unsafeText".
          static_assert(std::is_same_v<Case, MultiplexerError::UnsafeText>);
          return "unsafeText";
        }
      },
      error.value);
}

}  // namespace vessamire
