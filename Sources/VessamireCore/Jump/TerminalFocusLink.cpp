/*
 * A link passes through a row of checks, cheapest first, and any failure ends in none. Size and
 * bundle identifier are settled before parsing; scheme, host, the absence of extra parts and the
 * path are then judged on the parsed components.
 */
#include "Jump/TerminalFocusLink.h"

#include <algorithm>

#include "Foundation/URLComponents.h"

namespace vessamire::TerminalFocusLink {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<std::string> url(const std::optional<std::string>& link,
                               const std::optional<std::string>& bundleIdentifier) {
  const Limits& limits = Limits::standard;
  if (!link || link->size() > limits.linkBytes) return std::nullopt;
  if (!bundleIdentifier || !bundleIdentifier->starts_with(warpBundlePrefix)) return std::nullopt;

  const auto components = URLComponents::parse(*link);
  if (!components) return std::nullopt;
  const auto& scheme = components->scheme;
  // The prefix admits longer schemes made of letters alone, so "warppreview" passes while
  // "warp-preview" and "warp2" fail.
  if (!scheme || !scheme->starts_with("warp") || !std::all_of(scheme->begin(), scheme->end(), isLetter)) {
    return std::nullopt;
  }
  if (components->host != "session") return std::nullopt;
  if (components->query || components->fragment || components->user || components->port) return std::nullopt;

  const std::string_view path = components->path;
  if (!path.starts_with('/')) return std::nullopt;
  const std::string_view session = path.substr(1);
  // With the leading slash removed, exactly 32 hexadecimal digits must remain, so a second slash
  // or a trailing one fails here.
  if (session.size() != limits.sessionDigits || !std::all_of(session.begin(), session.end(), isHexDigit)) {
    return std::nullopt;
  }
  return components->string();
}

}  // namespace vessamire::TerminalFocusLink
