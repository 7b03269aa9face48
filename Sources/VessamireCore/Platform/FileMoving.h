// Moving a file to a new name without ever replacing what is there: the
// move itself refuses an existing name (EEXIST), so two programs setting
// files aside at once cannot lose one another's copy. A file system that
// cannot refuse in one step gets a hard link to the new name, then the old
// name removed.
//
//   auto moved = platform::moveWithoutReplacing(file, aside);
//   if (!moved && moved.error().code == EEXIST) tryTheNextName();
#pragma once

#include <string>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

Expected<Written, SystemFailure> moveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace vessamire::platform
