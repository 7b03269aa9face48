// A private folder of one's own for a while, and the means to clear it
// away with all it holds; plus appending to a file as an agent appends to
// its transcript, so a reader tailing it sees whole lines arrive.
//
//   auto folder = platform::makeTemporaryDirectory("/tmp", "lumbra-watch-demo");
//   platform::appendToFile(*folder + "/log.jsonl", line + "\n");
//   platform::removeTree(*folder);
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

// A new directory "<parent>/<prefix>-XXXXXX" with mode 0700 (mkdtemp);
// its path, or the "mkdtemp" failure.
[[nodiscard]] Expected<std::string, SystemFailure> makeTemporaryDirectory(const std::string& parent,
                                                                        std::string_view prefix);

// Deletes `path` and everything below it, never following a symbolic link
// out of it. A path that is already gone is no failure; a tree it could
// not clear entirely gives the first failure met.
[[nodiscard]] Expected<Written, SystemFailure> removeTree(const std::string& path);

// Appends `bytes` to the file in one write where the kernel allows (a
// reader sees them whole), creating the file with `mode` when missing and
// never through a symbolic link.
[[nodiscard]] Expected<Written, SystemFailure> appendToFile(const std::string& path, std::string_view bytes,
                                                            mode_t mode = 0600);

}  // namespace vessamire::platform
