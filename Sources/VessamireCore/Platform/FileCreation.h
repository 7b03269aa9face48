// Creating and re-moding one file that an installer owns, and
// telling whether a path names a program this user may run. A file is
// created exclusively and never through a symbolic link, so an existing
// file (or a link, dangling or not) in its place is never overwritten; a
// half-written file is deleted before the failure is reported.
//
//   auto made = platform::createFileExclusively(path, bytes, 0600);
//   if (!made && made.error().call == "open") ...  // something was in the way
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Platform/FileRemoval.h"
#include "Platform/Files.h"

namespace vessamire::platform {

// Creates `path` with O_CREAT | O_EXCL | O_NOFOLLOW and exactly `mode`
// (whatever the umask), writes every byte and closes it. Failing to create
// is the call "open"; a later failure ("fchmod", "write", "close") deletes
// the file again.
Expected<Written, SystemFailure> createFileExclusively(const std::string& path, std::string_view bytes, mode_t mode);

// chmod, following a final symbolic link.
Expected<Written, SystemFailure> setPermissions(const std::string& path, mode_t mode);

// A regular file (links followed) that the real user may execute.
bool isExecutableFile(const std::string& path);

}  // namespace vessamire::platform
