/*
 * Decides whether and where to upload. An environment value that is not blank settles the matter
 * alone, accepted or not; without one a debug build gets no endpoint, and other builds use the
 * host compiled in. Acceptance looks at the parsed scheme and host, but the text returned is the
 * value as written, less its outer blanks.
 */
#include "Analytics/AnalyticsEndpoint.h"

#include "Foundation/Text.h"
#include "Foundation/URLComponents.h"

namespace vessamire::AnalyticsEndpoint {

namespace {

// Spaces, tabs and the other space separators, but not line breaks.
bool isBlank(char32_t scalar) { return text::isWhiteSpaceOrNewline(scalar) && !text::isNewline(scalar); }

std::string_view trimmedBlanks(std::string_view value) {
  size_t begin = 0;
  while (begin < value.size()) {
    size_t next = begin;
    if (!isBlank(text::decodeScalar(value, next))) break;
    begin = next;
  }
  size_t end = value.size();
  while (end > begin) {
    // Steps back over UTF-8 continuation bytes to the start of the last scalar: for the bytes C2
    // A0 it moves from A0 to C2.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(value[start]) & 0xC0) == 0x80) --start;
    size_t probe = start;
    const char32_t scalar = text::decodeScalar(value, probe);
    // The scalar must end exactly at `end`; a malformed tail that decodes to another length is
    // kept.
    if (probe != end || !isBlank(scalar)) break;
    end = start;
  }
  return value.substr(begin, end - begin);
}

std::optional<std::string> accepted(std::string_view value) {
  const auto url = URLComponents::parse(value);
  if (!url || !url->scheme || !url->host || url->host->empty()) return std::nullopt;
  const std::string scheme = text::lowercased(*url->scheme);
  std::string host = text::lowercased(*url->host);
  // An IPv6 literal is written in brackets; the host is what is inside.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (scheme == "https") return std::string(value);
  // The host is compared whole, so localhost.example over http is refused.
  if (scheme == "http" && (host == "localhost" || host == "127.0.0.1" || host == "::1")) return std::string(value);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> resolve(const Environment& environment, bool isDebugBuild) {
  if (const auto found = environment.find(std::string(variable)); found != environment.end()) {
    const std::string_view value = trimmedBlanks(found->second);
    // A value of blanks only counts as unset and falls through to the build's own choice.
    if (!value.empty()) return accepted(value);
  }
  if (isDebugBuild) return std::nullopt;
  return production();
}

std::optional<std::string> productionFor(std::string_view host) {
  if (host.empty()) return std::nullopt;
  return "https://" + std::string(host) + std::string(path);
}

std::optional<std::string> production() {
#ifdef VESSAMIRE_ANALYTICS_HOST
  return productionFor(VESSAMIRE_ANALYTICS_HOST);
#else
  return std::nullopt;
#endif
}

}  // namespace vessamire::AnalyticsEndpoint
