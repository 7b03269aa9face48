// Files that only the current user may have written. PrivateFile creates a
// new file exclusively, with its final mode already set before any byte is
// written, and moves it into place by rename; a file never renamed is
// deleted when the object goes away. TrustedDirectory reads a directory
// only when the current user owns it and nobody else may write to it, and
// reads only regular files of that user, so nothing another user planted
// there is ever believed.
//
//   auto file = platform::PrivateFile::create(temporaryPath, 0600);
//   if (file && file->write(bytes) && file->moveTo(finalPath)) ...
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

class [[nodiscard]] PrivateFile {
 public:
  // Creates `path` exclusively (O_EXCL, never following a link) and sets
  // exactly `mode`, whatever the umask, before returning.
  static Expected<PrivateFile, SystemFailure> create(const std::string& path, mode_t mode);

  // Writes every byte, repeating after partial writes and interruptions; a
  // write that makes no progress fails with EIO.
  Expected<Written, SystemFailure> write(std::string_view bytes);
  // Renames the file onto `target` (an atomic replacement). Afterwards the
  // object no longer deletes anything.
  Expected<Written, SystemFailure> moveTo(const std::string& target);

  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&&) = delete;
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  // Closes the descriptor and deletes the file unless it was moved.
  ~PrivateFile();

 private:
  PrivateFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  bool moved_ = false;
};

class TrustedDirectory {
 public:
  // None when `path` is not a directory, is not owned by the effective
  // user, or is writable by its group or by others.
  static std::optional<TrustedDirectory> open(const std::string& path);

  // The names of the entries ("." and ".." left out), in listing order.
  std::vector<std::string> entryNames() const;

  // The bytes of the entry `name` when it is a regular file (not a link),
  // owned by the effective user, of at most `limit` bytes, and still at
  // most `limit` bytes when read; none otherwise.
  std::optional<std::string> readOwnedFile(const std::string& name, size_t limit) const;

  TrustedDirectory(TrustedDirectory&& other) noexcept;
  TrustedDirectory& operator=(TrustedDirectory&&) = delete;
  TrustedDirectory(const TrustedDirectory&) = delete;
  TrustedDirectory& operator=(const TrustedDirectory&) = delete;
  ~TrustedDirectory();

 private:
  explicit TrustedDirectory(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The permission bits of `path` (not following a final link); none when it
// does not exist.
std::optional<mode_t> permissionsOf(const std::string& path);

}  // namespace vessamire::platform
