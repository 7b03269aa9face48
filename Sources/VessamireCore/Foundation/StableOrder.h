// Stable sorting and partitioning of vectors: elements the order does not
// tell apart keep the order they had. The results are std::stable_sort's and
// std::stable_partition's, but the standard library of g++ 12 builds their
// scratch space with the deprecated std::get_temporary_buffer, which clang
// reports at every use; these merge indices and move each element once.
//
//   stableSort(reports, [](const auto& a, const auto& b) { return a.observedAt < b.observedAt; });
//   stablePartition(spots, [&](const Spot& spot) { return !floor.isHidden(spot); });
//
// A comparison that is no strict weak order (NaN keys) still yields every
// element once, in some order; nothing is read outside the vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

namespace vessamire {

// Sorts `items` by `less` (a strict weak order on const elements).
template <class T, class Less>
void stableSort(std::vector<T>& items, Less less) {
  const size_t count = items.size();
  if (count < 2) return;
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<size_t> merged(count);
  const auto byElement = [&](size_t a, size_t b) { return less(std::as_const(items[a]), std::as_const(items[b])); };
  // Bottom-up merge sort: neighbouring runs of `width` merged pairwise.
  // std::merge takes from the first run on a tie, so equal elements stay in order.
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t low = 0; low < count; low += 2 * width) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(low);
      const auto middle = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + width, count));
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + 2 * width, count));
      std::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(low), byElement);
    }
    order.swap(merged);
  }
  std::vector<T> sorted;
  sorted.reserve(count);
  for (const size_t index : order) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

// Moves the elements `matches` accepts before the others; each group keeps its order.
template <class T, class Predicate>
void stablePartition(std::vector<T>& items, Predicate matches) {
  std::vector<T> accepted;
  std::vector<T> others;
  for (T& item : items) (matches(std::as_const(item)) ? accepted : others).push_back(std::move(item));
  accepted.insert(accepted.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  items = std::move(accepted);
}

}  // namespace vessamire
