/*
 * Makes version 4 identifiers from random words and converts them to and from 36-character text.
 * Both text forms share one formatter, which differs between them just in its digit table, and
 * parsing accepts either case.
 */
#include "Platform/UUID.h"

#include <random>

namespace vessamire {

namespace {

std::string format(const UUID& uuid, const char* digits) {
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < uuid.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[uuid.bytes[i] >> 4];
    text += digits[uuid.bytes[i] & 0xf];
  }
  return text;
}

int uuidHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

UUID UUID::random() {
  // A fresh device each time: no generator state is copied into forked
  // processes.
  std::random_device device;
  UUID uuid;
  for (size_t i = 0; i < uuid.bytes.size(); i += 4) {
    const uint32_t word = device();
    for (size_t j = 0; j < 4; ++j) uuid.bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // The top four bits become 0100, the version, and the low four stay random: 0xab becomes 0x4b.
  uuid.bytes[6] = static_cast<uint8_t>((uuid.bytes[6] & 0x0f) | 0x40);
  uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3f) | 0x80);
  return uuid;
}

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  UUID uuid;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = uuidHexValue(text[i]);
    // The fixed length and hyphen places leave hexadecimal runs of even length, so `i + 1` is at
    // most 35 and `byte` ends at 16.
    const int low = uuidHexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "7f" gives 7 * 16 + 15 = 127.
    uuid.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  return uuid;
}

std::string UUID::uppercasedText() const { return format(*this, "0123456789ABCDEF"); }
std::string UUID::lowercasedText() const { return format(*this, "0123456789abcdef"); }

}  // namespace vessamire
