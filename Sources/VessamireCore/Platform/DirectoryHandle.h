// An open directory through which the nodes below it are looked at and
// opened by paths relative to it: the kernel then walks only the relative
// part, not the directory's own path again for every node. Meant for one
// pass over a tree: a directory replaced after the handle was opened is not
// seen through it.
//
//   if (auto root = DirectoryHandle::open("/home/me/.claude/projects")) {
//     auto status = root->status("-home-me-project/1234.jsonl", /*followingLinks=*/false);
//     auto reader = root->openFile("-home-me-project/1234.jsonl");
//   }
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Platform/FileRange.h"
#include "Platform/FileStatus.h"
#include "Platform/UnixSockets.h"

namespace vessamire::platform {

class DirectoryHandle {
 public:
  // Follows a link at `path` itself. None when it is no directory or
  // cannot be opened.
  static std::optional<DirectoryHandle> open(const std::string& path);

  // As FileStatus::of, for a path relative to this directory (a C string:
  // the tail of a longer path can be passed without a copy).
  std::optional<FileStatus> status(const char* relative, bool followingLinks) const;
  // As FileReader::open, for a path relative to this directory.
  std::variant<FileReader, RangeFailure> openFile(const char* relative) const;

 private:
  explicit DirectoryHandle(int fd) : fd_(fd) {}
  sockets::Descriptor fd_;  // any descriptor: closed with the handle, moved with it
};

}  // namespace vessamire::platform
