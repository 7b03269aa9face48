/*
 * Sorts entries once on construction, then steps through them by sort position instead of index,
 * so stepping works even after the entry last visited has left the queue.
 */
#include "Agents/AttentionQueue.h"

#include <algorithm>

#include "Agents/TimeOrder.h"

namespace vessamire {

std::weak_ordering AttentionQueue::Entry::operator<=>(const Entry& other) const {
  if (auto order = compareTimes(waitingSince, other.waitingSince); order != 0) return order;
  return id <=> other.id;
}

AttentionQueue::AttentionQueue(std::vector<Entry> entries) : entries_(std::move(entries)) {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a < b; });
}

std::optional<AttentionQueue::Entry> AttentionQueue::next(const std::optional<Entry>& after) const {
  if (entries_.empty()) return std::nullopt;
  if (!after) return entries_.front();
  // With waits at 1, 2 and 4, stepping from 3 gives 4, and from 4 wraps to 1.
  const auto successor = std::upper_bound(entries_.begin(), entries_.end(), *after,
                                          [](const Entry& a, const Entry& b) { return a < b; });
  return successor == entries_.end() ? entries_.front() : *successor;
}

}  // namespace vessamire
