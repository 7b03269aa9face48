// Deleting one file (never a directory). A file that is already gone is not
// a failure: the result says whether there was one to delete.
//
//   auto removed = platform::removeFile(path);
//   if (!removed) report(removed.error());
#pragma once

#include <string>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

enum class Removal { removed, absent };

// Unlinks `path` (a link itself, not its target); ENOENT gives `absent`,
// any other error the "unlink" failure.
[[nodiscard]] Expected<Removal, SystemFailure> removeFile(const std::string& path);

}  // namespace vessamire::platform
