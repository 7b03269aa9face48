// Whole-file reading and writing. Files shared between programs are written
// whole: a temporary file beside the target, created with its final mode,
// written, flushed, then renamed over the target, so a reader sees the old
// file or the new one and never a part.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Expected.h"

namespace vessamire::platform {

struct SystemFailure {
  std::string call;  // the failing system call, e.g. "open"
  int code = 0;      // errno
  bool operator==(const SystemFailure&) const = default;
};

// The file's bytes; none when it cannot be opened or read. Reads at most
// `limit` bytes when given and returns none for a longer file.
std::optional<std::string> readFile(const std::string& path, std::optional<size_t> limit = std::nullopt);

struct Written {};
Expected<Written, SystemFailure> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                    mode_t mode = 0644);

// Creates the directory and its missing parents with `mode`.
Expected<Written, SystemFailure> createDirectories(const std::string& path, mode_t mode = 0755);

// The parent directory of a path ("/a/b" -> "/a", "b" -> ".").
std::string parentDirectory(const std::string& path);
std::string joinPath(const std::string& directory, std::string_view component);

}  // namespace vessamire::platform
