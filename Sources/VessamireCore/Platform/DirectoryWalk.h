// A walk down a directory tree that stays on the file system it started on:
// it enters only directories (links followed) on the start directory's
// device, so network, FUSE and other mounts below it are left alone, and
// never the kernel's own trees /proc, /sys, /dev and /run.
//
//   if (auto walk = platform::DirectoryWalk::from("/")) {
//     for (const auto& name : platform::DirectoryWalk::names("/")) ...
//     walk->mayEnter("/home");
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vessamire::platform {

class DirectoryWalk {
 public:
  // A walk from `root`; none when `root` is not a directory (links followed).
  static std::optional<DirectoryWalk> from(const std::string& root);

  // Whether `path`, links followed, is a directory on the root's device and
  // not one of the kernel's trees. False when it cannot be examined.
  bool mayEnter(const std::string& path) const;

  // The names in a directory, "." and ".." left out, ascending in byte
  // order; none listed for a directory that cannot be read.
  static std::vector<std::string> names(const std::string& path);

  // The device of the file system a directory lies on (links followed);
  // none when `path` is not a directory.
  static std::optional<std::uint64_t> deviceOf(const std::string& path);

 private:
  explicit DirectoryWalk(std::uint64_t device) : device_(device) {}
  std::uint64_t device_;
};

}  // namespace vessamire::platform
