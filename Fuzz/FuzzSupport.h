// Small helpers shared by the fuzz targets: the input as text, split into
// lines, a crash that names the broken property, and a scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/TemporaryTrees.h"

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

// A folder of this run's own in the temporary directory, only its owner's,
// removed as the run ends: the seeds run as tests on every build, and a
// folder left behind by each run would pile up. Keep it in a static.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix) {
    auto made = platform::makeTemporaryDirectory(std::filesystem::temp_directory_path().string(), prefix);
    if (!made) fail("a scratch folder is made");
    path_ = std::move(*made);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() { (void)platform::removeTree(path_.string()); }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vessamire::fuzz
