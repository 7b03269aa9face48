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

// Sorts `items` by `less` (a strict weak order on const elements). Items
// already in order, as an agent's lines mostly come, are left as they are.
template <class T, class Less>
void stableSort(std::vector<T>& items, Less less) {
  const size_t count = items.size();
  const auto inOrder = [&](const T& a, const T& b) { return less(std::as_const(a), std::as_const(b)); };
  if (count < 2 || std::is_sorted(items.begin(), items.end(), inOrder)) return;
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  const auto byElement = [&](size_t a, size_t b) { return inOrder(items[a], items[b]); };
  // Short runs by insertion (an element moves left only past greater ones,
  // so equal elements stay in order), then neighbouring runs merged
  // pairwise; std::merge takes from the first run on a tie.
  constexpr size_t run = 16;
  for (size_t low = 0; low < count; low += run) {
    const size_t high = std::min(low + run, count);
    for (size_t i = low + 1; i < high; ++i) {
      const size_t moving = order[i];
      size_t j = i;
      for (; j > low && byElement(moving, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = moving;
    }
  }
  std::vector<size_t> merged(count);
  for (size_t width = run; width < count; width *= 2) {
    for (size_t low = 0; low < count; low += 2 * width) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(low);
      const auto middle = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + width, count));
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(std::min(low + 2 * width, count));
      const auto into = merged.begin() + static_cast<std::ptrdiff_t>(low);
      // Two runs already in order are copied as they are.
      if (middle == last || !byElement(*middle, *(middle - 1))) {
        std::copy(first, last, into);
      } else {
        std::merge(first, middle, middle, last, into, byElement);
      }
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
