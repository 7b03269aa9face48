// Small helpers shared by the fuzz targets: the input as text, split into
// lines, a crash that names the broken property, and a scratch folder.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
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

// A folder of this run's own in the temporary directory, only its owner's,
// removed as the run ends: the seeds run as tests on every build, and a
// folder left behind by each run would pile up. Keep it in a static.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vessamire::fuzz
