// Whole-file reading and writing. Files shared between programs are written
// whole: a temporary file beside the target, created with its final mode,
// written, flushed, then renamed over the target, so a reader sees the old
// file or the new one and never a part.
//
// The temporary file is named ".<name>.tmp-<pid>-<random>" after the
// writer's process. A writer killed half-way leaves its temporary file
// behind; the next write of the same file removes every such leftover whose
// process no longer exists (a live writer's file, and names of any other
// shape, stay).
#pragma once

#include <sys/types.h>

#include <functional>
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

// How a replacement that depends on the file's content ended.
enum class Replacement {
  replaced,
  changedMeanwhile,  // `isUnchanged` said no: the temporary file is gone and the file untouched
};

// writeFileAtomically for an edit of what the caller read: just before the
// rename, with the directory locked (flock) against other writers through
// this function, `isUnchanged` is asked whether the file still is what the
// caller read. Writers that do not take the lock (an editor, the agent
// itself) are seen by the check but not held off; the window left to them
// is the rename alone. A directory that cannot be locked is written without
// the lock, except that a lock held elsewhere past a second fails as
// {"flock", EWOULDBLOCK}.
[[nodiscard]] Expected<Replacement, SystemFailure> replaceFileIfUnchanged(const std::string& path,
                                                                        std::string_view bytes, mode_t mode,
                                                                        const std::function<bool()>& isUnchanged);

// Creates the directory and its missing parents with `mode`.
Expected<Written, SystemFailure> createDirectories(const std::string& path, mode_t mode = 0755);

// The parent directory of a path ("/a/b" -> "/a", "b" -> ".").
std::string parentDirectory(const std::string& path);
std::string joinPath(const std::string& directory, std::string_view component);

}  // namespace vessamire::platform
