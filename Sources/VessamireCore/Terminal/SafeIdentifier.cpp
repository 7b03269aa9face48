#include "Terminal/SafeIdentifier.h"

namespace vessamire {

// Every allowed character is one ASCII byte and one character, so counting
// and checking bytes is the same as counting characters and checking
// scalars: any byte of a non-ASCII scalar is refused.
bool isSafeIdentifier(std::string_view identifier) {
  if (identifier.empty() || identifier.front() == '-') return false;
  if (identifier.size() > SafeIdentifierLimits::maximumCharacters) return false;
  for (const char byte : identifier) {
    if (SafeIdentifierLimits::allowed.find(byte) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace vessamire
