#include "Foundation/Digest.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace vessamire::digest {

SHA256Digest sha256(std::string_view bytes) {
  SHA256Digest result{};
  static_assert(std::tuple_size_v<SHA256Digest> == SHA256_DIGEST_LENGTH);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // The library looks the algorithm up anew for each one-shot digest, which
  // costs far more than hashing a short text: it is looked up once.
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned int length = 0;
  if (algorithm && EVP_Digest(data, bytes.size(), result.data(), &length, algorithm, nullptr) == 1 &&
      length == result.size()) {
    return result;
  }
  // The one-shot form, whose only failure is the look-up that just failed.
  ::SHA256(data, bytes.size(), result.data());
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
