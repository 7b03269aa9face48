/*
 * Reads dotted version text into a list of numbers, writes it back, and compares and hashes such
 * lists. Parsing keeps trailing zeros, so it is comparison and hashing that treat 1.2 and 1.2.0 as
 * one version. Equality goes through the ordering, so a change to how components compare has to be
 * matched in the hash, or equal versions would hash apart in an unordered container.
 */
#include "WhatsNew/AppVersion.h"

#include <algorithm>
#include <limits>

#include "Foundation/Text.h"

namespace vessamire {
namespace {

// One optional sign, then ASCII digits, within the 64-bit range.
std::optional<int64_t> decimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate towards the negative side, which holds one more value.
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Checked before multiplying, since signed overflow is undefined. With value at
    // -922337203685477580, a next digit of 8 passes and lands exactly on the minimum; for 9 the
    // bound truncates to -922337203685477579 and the text is refused.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so 9223372036854775808 without a minus is refused
  // instead of negated.
  if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -value;
}

int64_t componentAt(const AppVersion& version, size_t index) {
  return index < version.components.size() ? version.components[index] : 0;
}

}  // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view text) {
  std::string_view rest = text::trimWhiteSpace(text);
  if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  AppVersion version;
  while (true) {
    const size_t dot = rest.find('.');
    // With no dot left, `dot` is npos and the piece is the whole rest. For "1." the second round
    // sees an empty piece, which gives none.
    const std::optional<int64_t> value = decimalInteger(rest.substr(0, dot));
    if (!value || *value < 0) return std::nullopt;
    version.components.push_back(*value);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return version;
}

std::string AppVersion::description() const {
  std::string text;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(components[i]);
  }
  return text;
}

std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b) {
  const size_t count = std::max(a.components.size(), b.components.size());
  for (size_t i = 0; i < count; ++i) {
    const int64_t left = componentAt(a, i);
    const int64_t right = componentAt(b, i);
    if (left != right) return left < right ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  return std::weak_ordering::equivalent;
}

bool operator==(const AppVersion& a, const AppVersion& b) { return (a <=> b) == 0; }

}  // namespace vessamire

size_t std::hash<vessamire::AppVersion>::operator()(const vessamire::AppVersion& version) const noexcept {
  // For 1.2.0 this ends at 2, the same as for 1.2; 0 and 0.0 both end at 0.
  size_t count = version.components.size();
  while (count > 0 && version.components[count - 1] == 0) --count;
  size_t seed = std::hash<size_t>{}(count);
  for (size_t i = 0; i < count; ++i) {
    seed ^= std::hash<int64_t>{}(version.components[i]) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
