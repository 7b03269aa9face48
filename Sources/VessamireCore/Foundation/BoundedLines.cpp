#include "Foundation/BoundedLines.h"

namespace vessamire {

namespace {
bool boundedLinesIsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f';
}
}  // namespace

// Adds bytes of the current line; false when the line is now overlong.
bool BoundedLines::add(std::string_view piece) {
  if (line_.empty()) {
    size_t first = 0;
    while (first < piece.size() && boundedLinesIsBlank(piece[first])) ++first;
    piece.remove_prefix(first);
  }
  size_t end = piece.size();
  while (end > 0 && boundedLinesIsBlank(piece[end - 1])) --end;
  if (end > 0) {
    if (line_.size() + blankCount_ + end > limit_) return false;
    line_.append(blanks_);
    line_.append(piece.substr(0, end));
    blanks_.clear();
    blankCount_ = 0;
  }
  // Blanks beyond what the limit leaves room for are counted, not held.
  const std::string_view trailing = piece.substr(end);
  blankCount_ += trailing.size();
  const size_t room = limit_ > line_.size() + blanks_.size() ? limit_ - line_.size() - blanks_.size() : 0;
  blanks_.append(trailing.substr(0, room));
  return true;
}

bool BoundedLines::feed(std::string_view bytes, const Visit& visit) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (!skipping_ && !add(bytes.substr(0, end))) {
      line_.clear();
      line_.shrink_to_fit();
      blanks_.clear();
      blankCount_ = 0;
      skipping_ = true;
      if (!visit(Line{.text = {}, .overlong = true})) {
        // The rest of this line is still to be skipped on the next feed.
        if (end != std::string_view::npos) skipping_ = false;
        return false;
      }
    }
    if (end == std::string_view::npos) return true;
    bytes.remove_prefix(end + 1);
    blanks_.clear();
    blankCount_ = 0;
    if (skipping_) {
      skipping_ = false;
      continue;
    }
    Line line{.text = std::move(line_), .overlong = false};
    line_.clear();
    if (!visit(line)) return false;
  }
  return true;
}

std::optional<BoundedLines::Line> BoundedLines::finish() {
  const bool skipped = skipping_;
  skipping_ = false;
  blanks_.clear();
  blankCount_ = 0;
  if (skipped || line_.empty()) return std::nullopt;
  Line line{.text = std::move(line_), .overlong = false};
  line_.clear();
  return line;
}

}  // namespace vessamire
