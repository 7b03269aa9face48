// Cuts a byte stream arriving in arbitrary chunks into complete lines.
// Lines end at a line feed (byte 10), which is not part of the line; a
// carriage return is an ordinary byte. Empty lines are skipped. A line
// longer than `limit` bytes is dropped whole, however long it grows, and
// the line after it is read normally; memory held never exceeds `limit`
// bytes plus one chunk.
//
//   LineBuffer lines(8 << 20);
//   for (const std::string& line : lines.append(chunk)) handle(line);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

class LineBuffer {
 public:
  explicit LineBuffer(size_t limit) : limit_(limit) {}

  size_t limit() const { return limit_; }

  // The lines the chunk completes, in order, without their line feeds.
  [[nodiscard]] std::vector<std::string> append(std::string_view chunk);

 private:
  size_t limit_;
  std::string pending_;      // the start of a line whose line feed has not come
  bool isDropping_ = false;  // the current line outgrew the limit
};

}  // namespace vessamire
