/*
 * Builds an ordered list of folders and returns the first candidate that passes the file test, or
 * none.
 */
#include "HerdrSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vessamire::herdr {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  // The regular-file test is needed because access with X_OK also succeeds on searchable
  // directories.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findHerdr(const std::optional<std::string>& searchPath) {
  std::vector<std::string> folders;
  if (searchPath) {
    size_t start = 0;
    while (start <= searchPath->size()) {
      size_t end = searchPath->find(':', start);
      if (end == std::string::npos) end = searchPath->size();
      // For "a::b" the ends are 1, 2 and 4; the middle part has no length and is skipped.
      if (end > start) folders.push_back(searchPath->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* fallback : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) folders.emplace_back(fallback);
  for (const std::string& folder : folders) {
    std::string candidate = folder + "/herdr";
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace vessamire::herdr
