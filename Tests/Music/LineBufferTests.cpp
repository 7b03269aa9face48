/*
 * Feeds a LineBuffer text in chunks and compares the lines that each append returns. Bytes without
 * a line feed wait in the buffer for later chunks, so the chunks of a row go through one buffer in
 * order. Empty lines are dropped. A line over the limit is dropped whole, up to its line feed, and
 * the next line is read as usual.
 */
#include "Music/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace lineBufferTests {

using Lines = std::vector<std::string>;

struct Case {
  const char* name;
  // Longest line kept, in bytes without the line feed: ten digits pass at 10, eleven do not.
  size_t limit;
  std::vector<std::string> chunks;
  std::vector<Lines> lines;  // returned per chunk
};

TEST(LineBuffer, CutsChunksIntoLines) {
  const Case cases[] = {
      {"two lines and half a third", 100, {"one\ntwo\nthr", "ee\n"}, {{"one", "two"}, {"three"}}},
      {"line feeds only", 100, {"\n\n\n"}, {{}}},
      {"empty lines between", 100, {"a\n\n\nb\n"}, {{"a", "b"}}},
      {"carriage returns stay", 100, {"a\r\n\r\n"}, {{"a\r", "\r"}}},
      {"a line of exactly the limit", 10, {"0123456789\n"}, {{"0123456789"}}},
      {"one byte too long, in pieces of 4, then a line", 10,
       {"0123", "4567", "890\nne", "xt\n"}, {{}, {}, {}, {"next"}}},
      {"too long within one chunk", 3, {"abcd\nabc\n"}, {{"abc"}}},
      {"too long across chunks, then in the same chunk", 4, {"ab", "cde", "fgh\nok\n"}, {{}, {}, {"ok"}}},
      {"pending line growing past the limit at its end", 4, {"abc", "de\nxy\n"}, {{}, {"xy"}}},
      {"no line feed yet", 100, {"abc"}, {{}}},
      {"limit zero keeps nothing but goes on", 0, {"a\n\nb\n"}, {{}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    LineBuffer buffer(row.limit);
    EXPECT_EQ(buffer.limit(), row.limit);
    // Ends the test on a mismatch, since the loop below indexes lines by chunk number.
    ASSERT_EQ(row.chunks.size(), row.lines.size());
    for (size_t i = 0; i < row.chunks.size(); ++i) EXPECT_EQ(buffer.append(row.chunks[i]), row.lines[i]) << i;
  }
}

TEST(LineBuffer, ReadsTheSameLinesWhateverTheChunks) {
  const std::string stream = "{\"a\":1}\n\n{\"b\":2}\r\n" + std::string(50, 'x') + "\nlast\n";
  const Lines expected{"{\"a\":1}", "{\"b\":2}\r", "last"};
  for (size_t size = 1; size <= stream.size(); ++size) {
    // A pending tail must not reach the next size. The 50 x's exceed 40 and are dropped at any
    // chunk size.
    LineBuffer buffer(40);
    Lines lines;
    for (size_t at = 0; at < stream.size(); at += size) {
      for (std::string& line : buffer.append(std::string_view(stream).substr(at, size))) lines.push_back(line);
    }
    EXPECT_EQ(lines, expected) << "chunks of " << size;
  }
}

}  // namespace lineBufferTests
}  // namespace
}  // namespace vessamire
