// Listing one directory: its entries' names, as raw bytes, and the kind the
// listing itself reports (no further call per entry).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/FileStatus.h"

namespace vessamire::platform {

struct DirectoryEntry {
  std::string name;  // raw bytes, exactly as the file system holds them
  // directory, file (regular), other (links included), or unknown when the
  // listing does not say.
  FileStatus::Kind kind = FileStatus::Kind::unknown;
  bool operator==(const DirectoryEntry&) const = default;
};

// The entries in listing order, "." and ".." left out; none when the
// directory cannot be opened.
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path);

}  // namespace vessamire::platform
