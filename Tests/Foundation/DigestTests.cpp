#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Foundation/Digest.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace digestTests {

std::string hexOf(std::string_view bytes) {
  const auto value = digest::sha256(bytes);
  return digest::lowercaseHex(value.data(), value.size());
}

TEST(Digest, SHA256OfKnownTexts) {
  EXPECT_EQ(hexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hexOf(std::string(1'000'000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(hexOf(std::string("a\0b", 3)), hexOf(std::string("a\0b", 3)));
  EXPECT_NE(hexOf(std::string("a\0b", 3)), hexOf("a"));
}

// Threads digest at once, as lumbra-watch's and its room's do.
TEST(Digest, SHA256FromManyThreadsAtOnce) {
  std::vector<std::string> answers(8);
  std::vector<std::thread> threads;
  for (size_t index = 0; index < answers.size(); ++index) {
    threads.emplace_back([&, index] {
      for (int round = 0; round < 200; ++round) answers[index] = hexOf("abc");
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, hexOf("abc"));
}

}  // namespace digestTests
}  // namespace
}  // namespace vessamire
