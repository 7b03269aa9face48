/*
 * Cuts a path at its slashes into views, and tests whether one list of components begins another.
 */
#include "Foundation/PathComponents.h"

#include <algorithm>

namespace vessamire {

std::vector<std::string_view> pathComponents(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start <= path.size()) {
    // After the last slash find gives npos; min turns it into the text's end, which closes the
    // last piece.
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool startsWithComponents(const std::vector<std::string_view>& path, const std::vector<std::string_view>& prefix) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace vessamire
