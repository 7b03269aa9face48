// Looking at a file without keeping it open: whether something exists at a
// path, and the first bytes of a file. Used where a reader must decide how
// to open a file that another program owns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vessamire::platform {

// True when a file-system node exists at `path` (symbolic links followed).
bool fileExists(const std::string& path);

// Up to `count` bytes from the start of the file; fewer for a shorter file,
// none when it cannot be opened or read. The file is always closed again.
std::optional<std::string> readPrefix(const std::string& path, std::size_t count);

}  // namespace vessamire::platform
