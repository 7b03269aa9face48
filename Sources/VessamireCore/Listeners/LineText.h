// A line's text together with how many readable bytes follow it in memory,
// so a JSON reader that reads past a document's end (simdjson needs 64
// bytes) can parse the line where it lies instead of copying it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vessamire {

struct LineText {
  std::string_view text;
  std::size_t readableAfter = 0;  // bytes behind `text` that may be read; their values do not matter
  // The text is known to be valid UTF-8 (the tailer checked it), so a
  // reader need not check it again.
  bool isValidUTF8 = false;

  LineText() = default;
  LineText(std::string_view text, std::size_t readableAfter, bool isValidUTF8 = false)
      : text(text), readableAfter(readableAfter), isValidUTF8(isValidUTF8) {}
  // A string's spare capacity is readable.
  LineText(const std::string& line) : text(line), readableAfter(line.capacity() - line.size()) {}  // NOLINT: implicit
  LineText(const char* line) : text(line) {}  // NOLINT: implicit
};

}  // namespace vessamire
