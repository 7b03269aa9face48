/*
 * Joins each chunk to the unfinished line kept from earlier calls, hands out the lines it
 * completes and keeps the remainder.
 */
#include "Music/LineBuffer.h"

namespace vessamire {

std::vector<std::string> LineBuffer::append(std::string_view chunk) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t feed = chunk.find('\n'); feed != std::string_view::npos; feed = chunk.find('\n', at)) {
    const std::string_view segment = chunk.substr(at, feed - at);
    // Compared as a subtraction: the pending part never exceeds the limit.
    if (!isDropping_ && segment.size() <= limit_ - pending_.size()) {
      pending_ += segment;
      if (!pending_.empty()) lines.push_back(std::move(pending_));
    }
    // Also needed after the move above, which leaves the string's content unspecified.
    pending_.clear();
    isDropping_ = false;
    at = feed + 1;
  }
  if (isDropping_) return lines;
  const std::string_view rest = chunk.substr(at);
  // Dropping starts before the line feed arrives: with limit 4, pending "abc" and rest "de", 2
  // exceeds 1. The buffer is released and later bytes are skipped up to the next feed.
  if (rest.size() > limit_ - pending_.size()) {
    pending_.clear();
    pending_.shrink_to_fit();
    isDropping_ = true;
  } else {
    pending_ += rest;
  }
  return lines;
}

}  // namespace vessamire
