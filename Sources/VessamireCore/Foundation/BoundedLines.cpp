#include "Foundation/BoundedLines.h"

namespace vessamire {

bool BoundedLines::feed(std::string_view bytes, const Visit& visit) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!skipping_) {
      if (line_.size() + piece.size() > limit_) {
        line_.clear();
        line_.shrink_to_fit();
        skipping_ = true;
        if (!visit(Line{.text = {}, .overlong = true})) {
          // The rest of this line is still to be skipped on the next feed.
          if (end != std::string_view::npos) skipping_ = false;
          return false;
        }
      } else {
        line_.append(piece);
      }
    }
    if (end == std::string_view::npos) return true;
    bytes.remove_prefix(end + 1);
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
  if (skipped || line_.empty()) return std::nullopt;
  Line line{.text = std::move(line_), .overlong = false};
  line_.clear();
  return line;
}

}  // namespace vessamire
