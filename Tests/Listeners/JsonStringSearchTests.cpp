// The reader picks its string search by processor; every search this
// processor runs must stop where the portable one stops.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Listeners/JsonCursor.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonStringSearchTests {

TEST(JsonStringSearch, EverySearchThisProcessorRunsStopsWhereThePortableOneDoes) {
  std::mt19937 random(20261212);
  const std::string alphabet = std::string("abcdefgh \xC3\xA9\x7F\xFF", 13) + '"' + '\\' + '\x01' + '\x1F';
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    const size_t length = random() % 300;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      // Mostly plain bytes, so the searches run over long stretches.
      text += random() % 40 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>('a' + random() % 26);
    }
    const std::string padded = text + std::string(64, '"');
    const char* begin = padded.data();
    const char* end = begin + text.size();
    const char* expected = stringStop(JsonStringSearch::portable, begin, end);
    // The portable search finds the first stop byte, or a position at or past the end.
    const size_t first = text.find_first_of(std::string("\"\\", 2) + std::string("\x00\x01\x1F", 3) + "\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E");
    if (first != std::string::npos) EXPECT_EQ(expected - begin, static_cast<ptrdiff_t>(first));
    else EXPECT_GE(expected, end);
    for (const auto search : {JsonStringSearch::avx2, JsonStringSearch::avx512}) {
      if (!isAvailable(search)) continue;
      const char* found = stringStop(search, begin, end);
      if (first != std::string::npos) EXPECT_EQ(found - begin, static_cast<ptrdiff_t>(first)) << text;
      else EXPECT_GE(found, end);
      ++checked;
    }
  }
  RecordProperty("wideSearchesChecked", checked);
}

}  // namespace jsonStringSearchTests
}  // namespace
}  // namespace vessamire
