/*
 * Decides which directories a tree walk may enter by comparing device numbers with the one
 * recorded at the root. The caller does the descending: it takes names from one directory and asks
 * mayEnter about each full path.
 */
#include "Platform/DirectoryWalk.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/Directory.h"

namespace vessamire::platform {

namespace {

// Pseudo file systems whose trees are huge, endless or have side effects
// when read.
constexpr std::array<std::string_view, 4> kernelTrees = {"/proc", "/sys", "/dev", "/run"};

}  // namespace

std::optional<std::uint64_t> DirectoryWalk::deviceOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_dev);
}

std::optional<DirectoryWalk> DirectoryWalk::from(const std::string& root) {
  const auto device = deviceOf(root);
  if (!device) return std::nullopt;
  return DirectoryWalk(*device);
}

bool DirectoryWalk::mayEnter(const std::string& path) const {
  // Whole paths are compared as text: "/proc" is refused here, while "/proc/1" would be left to
  // the device check.
  if (std::find(kernelTrees.begin(), kernelTrees.end(), path) != kernelTrees.end()) return false;
  const auto device = deviceOf(path);
  return device && *device == device_;
}

std::vector<std::string> DirectoryWalk::names(const std::string& path) {
  std::vector<std::string> names;
  if (auto entries = listDirectory(path)) {
    names.reserve(entries->size());
    for (auto& entry : *entries) names.push_back(std::move(entry.name));
  }
  // Listing order depends on the file system; sorting makes walks repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vessamire::platform
