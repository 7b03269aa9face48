/*
 * Builds the pieces of one JSON line by appending to a string. infoObject picks known keys from
 * the framework's entries and drops values of the wrong kind; lineText then wraps that finished
 * object together with the other parts of the report. Both open with "{" and rely on appendKey for
 * the commas, while appendJSONString escapes texts and repairs their encoding, and base64 carries
 * the artwork.
 */
#include "StreamLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumbra {
namespace {

constexpr std::string_view keyPrefix = "kMRMediaRemoteNowPlayingInfo";
// The order of these lists is the order of the keys in the output.
constexpr std::array<std::string_view, 4> textKeys{"Title", "Artist", "Album", "ArtworkMIMEType"};
constexpr std::array<std::string_view, 3> numberKeys{"Duration", "ElapsedTime", "PlaybackRate"};

const LumbraValue* find(const LumbraEntry* entries, size_t count, std::string_view shortKey) {
  for (size_t i = 0; i < count; ++i) {
    const char* key = entries[i].key;
    if (key == nullptr) continue;
    const std::string_view full(key);
    // Compares prefix, ending and total length, so no joined key has to be built: "Title" matches
    // only a key of 28 + 5 = 33 characters.
    if (full.size() == keyPrefix.size() + shortKey.size() && full.starts_with(keyPrefix) && full.ends_with(shortKey)) {
      return &entries[i].value;
    }
  }
  return nullptr;
}

// Writes the shortest digits that read back as the same double, whatever the locale; 32 characters
// are enough for any double. Callers must rule out infinity and NaN, which would come out as words
// that JSON does not allow.
void appendDouble(std::string& out, double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void appendKey(std::string& out, std::string_view key) {
  // `out` must already hold the opening brace: at size 1 this is the first key and takes no comma.
  if (out.size() > 1) out += ',';
  appendJSONString(out, key);
  out += ':';
}

// Length of a valid UTF-8 sequence at `at`, or 0.
size_t validSequence(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  // Range allowed for the second byte. Some lead bytes narrow it: 0xE0 and 0xF0 to refuse overlong
  // forms, 0xF4 to stay at or below U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this check also keeps the reads below
  // inside the text.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++at;
      continue;
    }
    // A valid sequence is copied whole. Otherwise only one byte is skipped and the next is
    // examined afresh, so the cut-off pair E2 82 yields two replacement characters.
    if (const size_t length = validSequence(text, at)) {
      out.append(text, at, length);
      at += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for the invalid byte
      ++at;
    }
  }
  out += '"';
}

std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // Three bytes form 24 bits, read as four 6-bit digits: "Man" becomes "TWFu". The casts to
    // unsigned char keep bytes from 0x80 up from being sign-extended over their neighbours.
    const uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                           static_cast<unsigned char>(bytes[at + 1]) << 8 | static_cast<unsigned char>(bytes[at + 2]);
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += digits[group >> 6 & 63];
    out += digits[group & 63];
  }
  // One or two bytes left are filled up with zero bits and padded with "=": "M" gives "TQ==" and
  // "Ma" gives "TWE=".
  const size_t rest = bytes.size() - at;
  if (rest > 0) {
    uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += rest == 2 ? digits[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Entries that hold nothing usable still give "{}"; only a missing or empty list gives no object.
std::optional<std::string> infoObject(const LumbraEntry* entries, size_t count, Limits limits) {
  if (entries == nullptr || count == 0) return std::nullopt;
  std::string out = "{";
  for (const std::string_view key : textKeys) {
    const LumbraValue* value = find(entries, count, key);
    if (value == nullptr || value->kind != LUMBRA_VALUE_TEXT) continue;
    appendKey(out, key);
    appendJSONString(out, value->bytes == nullptr ? std::string_view() : std::string_view(value->bytes, value->length));
  }
  for (const std::string_view key : numberKeys) {
    const LumbraValue* value = find(entries, count, key);
    if (value == nullptr || value->kind != LUMBRA_VALUE_NUMBER) continue;
    // Integers are written from their own field, which avoids rounding through a double. The key
    // is appended inside each branch, so a number that is not finite leaves no key without a
    // value.
    if (value->integral) {
      appendKey(out, key);
      out += std::to_string(value->integer);
    } else if (std::isfinite(value->number)) {
      appendKey(out, key);
      appendDouble(out, value->number);
    }
  }
  // A date that is not finite cannot be written as JSON: left out like a
  // value of the wrong kind.
  if (const LumbraValue* value = find(entries, count, "Timestamp");
      value != nullptr && value->kind == LUMBRA_VALUE_DATE && std::isfinite(value->number)) {
    appendKey(out, "Timestamp");
    appendDouble(out, value->number);
  }
  // Artwork of exactly the limit is still included; one byte more drops the key, while the rest of
  // the object stays.
  if (const LumbraValue* value = find(entries, count, "ArtworkData");
      value != nullptr && value->kind == LUMBRA_VALUE_BYTES && value->bytes != nullptr && value->length >= 1 &&
      value->length <= limits.artworkBytes) {
    appendKey(out, "ArtworkData");
    out += '"';
    out += base64(std::string_view(value->bytes, value->length));
    out += '"';
  }
  out += '}';
  return out;
}

std::optional<std::string> textOf(const LumbraValue& value) {
  if (value.kind != LUMBRA_VALUE_TEXT) return std::nullopt;
  // Text with a null pointer counts as empty text, distinct from a value that is not text.
  if (value.bytes == nullptr) return std::string();
  return std::string(value.bytes, value.length);
}

// "isPlaying" is written in every line and the other parts only when present, so a default
// ReportParts gives {"isPlaying":false}.
std::string lineText(const ReportParts& parts) {
  std::string out = "{";
  if (parts.info) {
    appendKey(out, "info");
    // Already JSON, so it goes in unquoted; the caller must supply a complete object.
    out += *parts.info;
  }
  appendKey(out, "isPlaying");
  out += parts.isPlaying ? "true" : "false";
  if (parts.processID) {
    appendKey(out, "pid");
    out += std::to_string(*parts.processID);
  }
  if (parts.bundleID) {
    appendKey(out, "bundleID");
    appendJSONString(out, *parts.bundleID);
  }
  if (parts.parentBundleID) {
    appendKey(out, "parentBundleID");
    appendJSONString(out, *parts.parentBundleID);
  }
  out += '}';
  return out;
}

}  // namespace lumbra
