// A snapshot of one file-system node taken with one `stat` or `lstat` call:
// kind, hidden flag, size, modification stamp and inode. Listeners compare
// two snapshots to learn cheaply whether a file or a folder changed.
//
//   auto status = FileStatus::of("/path/to/db", /*followingLinks=*/true);
//   if (status && status->kind == FileStatus::Kind::file) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace vessamire {

struct FileStatus {
  enum class Kind { directory, file, other, unknown };

  // The modification time exactly as the file system stores it.
  struct Stamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    double unixSeconds() const { return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9; }
    bool operator==(const Stamp&) const = default;
  };

  Kind kind = Kind::unknown;
  // The BSD "hidden" flag. Linux has no such flag: always false here.
  bool isHidden = false;
  std::uint64_t size = 0;  // a negative st_size reads as 0
  Stamp modified;
  std::uint64_t inode = 0;

  // `stat` when following links, else `lstat`; none when the call fails.
  // `kind` is directory, file (regular) or other; never unknown. The path is
  // taken as raw bytes.
  static std::optional<FileStatus> of(const std::string& path, bool followingLinks);
  // The snapshot of what a `stat` call filled in.
  static FileStatus of(const struct stat& status);

  bool operator==(const FileStatus&) const = default;
};

}  // namespace vessamire
