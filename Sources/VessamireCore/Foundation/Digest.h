// Cryptographic digests of byte strings. SHA-256 is the one the system uses:
// the room snapshot's salted keys are cut from it.
//
//   const auto digest = digest::sha256("salt");   // 32 bytes
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vessamire::digest {

using SHA256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `bytes`. Total: any bytes, the empty string included.
SHA256Digest sha256(std::string_view bytes);

// Each byte as two lowercase hexadecimal digits, in order, nothing between.
std::string lowercaseHex(const uint8_t* bytes, size_t count);

}  // namespace vessamire::digest
