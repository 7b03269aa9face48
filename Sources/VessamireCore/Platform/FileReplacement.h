// What replacing a user's own file needs beyond a whole-file write: finding
// the file a path really names when it is a symbolic link (so the link stays
// a link and its target is replaced), and copying a file aside with its
// permission bits in place before any byte is written (so a copy of a file
// that holds secrets is never readable by others, not even while written).
//
//   auto real = platform::resolvingSymbolicLinks(settingsPath);
//   if (real) platform::copyFile(*real, *real + ".backup", 0600);
#pragma once

#include <sys/types.h>

#include <string>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

// `path` with its final component followed through symbolic links (also a
// link whose target does not exist yet: the result is that target) and its
// directory made canonical when it exists. A path without links comes back
// with only its directory canonicalised. ELOOP after 40 links.
Expected<std::string, SystemFailure> resolvingSymbolicLinks(const std::string& path);

// Copies the regular file `source` to `destination` atomically; the copy is
// created with exactly `mode` before it holds a byte.
Expected<Written, SystemFailure> copyFile(const std::string& source, const std::string& destination, mode_t mode);

}  // namespace vessamire::platform
