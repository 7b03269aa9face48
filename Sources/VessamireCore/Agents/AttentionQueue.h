// The sessions that need the user, oldest wait first, so a caller can step
// from one to the next; stepping past the last starts again at the first.
//
//   AttentionQueue queue = panel.attentionQueue();
//   auto first = queue.next(std::nullopt);
//   auto second = queue.next(first);
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire {

class AttentionQueue {
 public:
  // Ordered by `waitingSince`, then by `id` in code-point order.
  struct Entry {
    std::string id;
    Time waitingSince = 0;
    bool operator==(const Entry&) const = default;
    std::weak_ordering operator<=>(const Entry& other) const;
  };

  AttentionQueue() = default;
  // Takes entries in any order and keeps them sorted.
  explicit AttentionQueue(std::vector<Entry> entries);

  const std::vector<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }
  size_t count() const { return entries_.size(); }

  // The first entry when `after` is none; else the first entry sorting
  // strictly after it (it need not be in the queue), wrapping to the first.
  // None only for an empty queue.
  std::optional<Entry> next(const std::optional<Entry>& after) const;

  bool operator==(const AttentionQueue&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace vessamire
