#include "Foundation/Digest.h"

#include <openssl/sha.h>

namespace vessamire::digest {

SHA256Digest sha256(std::string_view bytes) {
  SHA256Digest result{};
  static_assert(std::tuple_size_v<SHA256Digest> == SHA256_DIGEST_LENGTH);
  // The one-shot form works on the caller's buffer and has no failure path.
  ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), result.data());
  return result;
}

std::string lowercaseHex(const uint8_t* bytes, size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0f]);
  }
  return text;
}

}  // namespace vessamire::digest
