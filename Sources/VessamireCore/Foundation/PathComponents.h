// The "/"-separated components of a path, empty pieces dropped, so "/a//b/"
// and "a/b" both give {"a", "b"} and "/" gives none. Paths are compared by
// these components, never as text prefixes ("/work/app2" is not inside
// "/work/app"). The views point into the given text.
#pragma once

#include <string_view>
#include <vector>

namespace vessamire {

std::vector<std::string_view> pathComponents(std::string_view path);

// True when `prefix` has no more components than `path` and they equal
// the first components of `path` (the empty prefix included).
bool startsWithComponents(const std::vector<std::string_view>& path, const std::vector<std::string_view>& prefix);

}  // namespace vessamire
