// The first bytes of a file, read without keeping it open: what a reader
// looks at to decide how to open a file that another program owns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vessamire::platform {

// Up to `count` bytes from the start of the file; fewer for a shorter file,
// none when it cannot be opened or read. The file is always closed again.
std::optional<std::string> readPrefix(const std::string& path, std::size_t count);

}  // namespace vessamire::platform
