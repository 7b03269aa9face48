/*
 * Reads loosely typed JSON values into clean text and finite numbers, and recognises players by
 * bundle id. Both readers accept a null pointer as a missing value and answer none for whatever
 * they cannot use, so callers need no type checks of their own.
 */
#include "Music/NowPlaying.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Foundation/Text.h"

namespace vessamire {
namespace {

// Whether any byte could begin a newline: U+000A to U+000D, U+0085 (C2 85),
// U+2028 and U+2029 (E2 80 A8/A9).
bool mayHoldNewline(std::string_view text) {
  // A false alarm costs only the slower pass in text: "…" (E2 80 A6) is reported although it is no
  // newline. A miss would leave a newline in the result.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2) return true;
  }
  return false;
}

}  // namespace

const NowPlaying::Player NowPlaying::Player::spotify{"com.spotify.client", "Spotify"};

// The dot is required so that an unrelated id which merely begins with the same letters does not
// match.
bool NowPlaying::Player::isLumbra() const {
  if (bundleID == lumbraBundleID) return true;
  return bundleID.size() > lumbraBundleID.size() && bundleID.starts_with(lumbraBundleID) &&
         bundleID[lumbraBundleID.size()] == '.';
}

std::optional<std::string_view> NowPlaying::Player::knownName(std::string_view bundleID) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> names{{
      {"com.spotify.client", "Spotify"},
      {"com.apple.Music", "Music"},
      {"com.apple.podcasts", "Podcasts"},
      {"com.apple.TV", "TV"},
      {"com.apple.QuickTimePlayerX", "QuickTime"},
      {"com.apple.Safari", "Safari"},
      {"com.apple.SafariTechnologyPreview", "Safari"},
      {"com.google.Chrome", "Chrome"},
      {"org.mozilla.firefox", "Firefox"},
      {"company.thebrowser.Browser", "Arc"},
      {"com.microsoft.edgemac", "Edge"},
      {"com.brave.Browser", "Brave"},
      {"org.videolan.vlc", "VLC"},
      {"com.colliderli.iina", "IINA"},
  }};
  for (const auto& [id, name] : names) {
    // The whole id must match, including letter case; a helper's longer id gives none.
    if (id == bundleID) return name;
  }
  return std::nullopt;
}

std::optional<std::string> NowPlaying::text(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string& raw = value->get_ref<const std::string&>();
  // Without a possible newline there is nothing to join, so decoding is skipped and trimming is
  // enough.
  if (!mayHoldNewline(raw)) {
    const std::string_view trimmed = text::trimWhiteSpace(raw);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  std::string joined;
  size_t pieceStart = 0;
  size_t at = 0;
  // Takes the bytes from pieceStart up to end. For "A\r\nB" the piece between the two newline
  // characters is empty and adds no space, which gives "A B".
  const auto takePiece = [&](size_t end) {
    if (end > pieceStart) {
      if (!joined.empty()) joined += ' ';
      joined.append(raw, pieceStart, end - pieceStart);
    }
  };
  while (at < raw.size()) {
    const size_t scalarStart = at;
    // Moves at past the scalar, so scalarStart ends the piece before a newline and at begins the
    // next one.
    const char32_t scalar = text::decodeScalar(raw, at);
    if (text::isNewline(scalar)) {
      takePiece(scalarStart);
      pieceStart = at;
    }
  }
  // The last piece has no newline after it to trigger the call in the loop.
  takePiece(raw.size());
  const std::string_view trimmed = text::trimWhiteSpace(joined);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<double> NowPlaying::number(const Json* value) {
  if (value == nullptr) return std::nullopt;
  double result = 0;
  if (value->is_number()) {
    result = value->get<double>();
  } else if (value->is_string()) {
    // strtod reads the C locale's syntax (the library never changes the
    // locale); it must consume the whole trimmed text, so an embedded NUL or
    // a unit after the number refuses it.
    const std::string trimmed(text::trimWhiteSpace(value->get_ref<const std::string&>()));
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod needs terminated text, which is why trimmed is a string of its own and not a view.
    result = std::strtod(trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // strtod also accepts "nan" and "inf" and turns "1e999" into infinity, so the check covers both
  // branches.
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

}  // namespace vessamire
