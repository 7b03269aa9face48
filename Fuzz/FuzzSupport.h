// Small helpers shared by the fuzz targets: the input as text, split into
// lines, and a crash that names the broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The lines of the input, without their line feeds; a trailing partial line counts.
inline std::vector<std::string_view> lines(std::string_view input) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < input.size()) {
    const size_t end = input.find('\n', start);
    if (end == std::string_view::npos) {
      out.push_back(input.substr(start));
      break;
    }
    out.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Stops the run with a message: a property the target checks does not hold.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace vessamire::fuzz
