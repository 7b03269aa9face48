// Cuts a stream of bytes into lines (split at line feeds, the line feed
// removed) while holding no more than `limit` bytes of any one line. A line
// that grows past the limit is reported once as overlong as soon as that is
// known, and the rest of it, up to its line feed, is dropped unseen; the
// next line is served as usual. A last line without a line feed is a line.
//
// Blanks (space, tab, carriage return, vertical tab, form feed) at either
// end of a line are dropped without being held or counted, so padding
// around a line never makes it overlong; the blanks inside it count.
//
//   BoundedLines lines(limit);
//   lines.feed(chunk, [&](const BoundedLines::Line& line) { return serve(line); });
//   ... at the end of input: if (auto last = lines.finish()) serve(*last);
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

class BoundedLines {
 public:
  struct Line {
    std::string text;       // without blanks at its ends; empty for an overlong line
    bool overlong = false;  // more than `limit` bytes before its line feed
    bool operator==(const Line&) const = default;
  };
  // Returns false to stop: the rest of the chunk is left unread.
  using Visit = std::function<bool(const Line&)>;

  explicit BoundedLines(size_t limit) : limit_(limit) {}

  // Takes the next bytes of the stream; `visit` sees each line completed by
  // them, in order. False when `visit` asked to stop.
  bool feed(std::string_view bytes, const Visit& visit);

  // The end of the stream: the unfinished last line, when there are bytes
  // of one (none for a stream ending in a line feed, or in an overlong
  // line already reported).
  std::optional<Line> finish();

  // Bytes of the current line held.
  size_t held() const { return line_.size() + blanks_.size(); }

 private:
  bool add(std::string_view piece);

  size_t limit_;
  std::string line_;
  // Blanks after the last other byte held: kept aside until another byte
  // follows them (then they are inside the line), dropped at its end.
  std::string blanks_;
  size_t blankCount_ = 0;
  bool skipping_ = false;
};

}  // namespace vessamire
