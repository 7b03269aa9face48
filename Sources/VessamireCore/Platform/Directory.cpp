/*
 * Reads a directory in one pass and translates each entry's type byte into a FileStatus kind,
 * without examining the entries themselves.
 */
#include "Platform/Directory.h"

#include <dirent.h>

#include <cstring>

namespace vessamire::platform {

namespace {

FileStatus::Kind kindOf(unsigned char type) {
  switch (type) {
    case DT_DIR: return FileStatus::Kind::directory;
    case DT_REG: return FileStatus::Kind::file;
    // Some file systems do not fill in the type.
    case DT_UNKNOWN: return FileStatus::Kind::unknown;
    default: return FileStatus::Kind::other;
  }
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
  DIR* directory = ::opendir(path.c_str());
  if (!directory) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // The name is copied at once, because the next readdir may overwrite the entry.
    entries.push_back({entry->d_name, kindOf(entry->d_type)});
  }
  ::closedir(directory);
  return entries;
}

}  // namespace vessamire::platform
