// Turning a Cursor project folder's name back into the working directory it
// was named after. Cursor names the folder after the directory's path with
// every run of other characters made a "-", so the name is matched against
// the file system by that spelling, one path component at a time.
#include <vector>

#include "Listeners/CursorTranscriptListener.h"
#include "Platform/DirectoryWalk.h"
#include "Platform/Files.h"

namespace vessamire {

namespace {

bool isASCIIAlphanumeric(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct Search {
  const platform::DirectoryWalk& walk;
  const std::set<std::string>& unsearched;
  const CursorTranscriptListener::Limits& limits;
  std::vector<std::string> matches;
  int listed = 0;

  bool isDone() const { return matches.size() >= limits.matches || listed >= limits.listedDirectories; }

  // Looks below `path` for directories whose names spell `rest`.
  void visit(const std::string& path, std::string_view rest) {
    if (isDone() || unsearched.contains(path)) return;
    ++listed;
    for (const auto& name : platform::DirectoryWalk::names(path)) {
      // The listing cap stops only further listings; a second match settles it all.
      if (matches.size() >= limits.matches) return;
      const std::string spelled = CursorTranscriptListener::spelling(name);
      if (spelled.empty() || !rest.starts_with(spelled)) continue;
      const std::string_view remainder = rest.substr(spelled.size());
      if (!remainder.empty() && remainder.front() != '-') continue;
      const std::string child = platform::joinPath(path, name);
      if (!walk.mayEnter(child)) continue;
      if (remainder.empty()) {
        matches.push_back(child);
      } else {
        visit(child, remainder.substr(1));
      }
    }
  }
};

}  // namespace

std::string CursorTranscriptListener::spelling(std::string_view name) {
  // Any byte outside ASCII letters and digits separates; a scalar of several
  // bytes separates once, since empty pieces are dropped.
  std::string result;
  bool pendingSeparator = false;
  for (unsigned char c : name) {
    if (!isASCIIAlphanumeric(c)) {
      pendingSeparator = !result.empty();
      continue;
    }
    if (pendingSeparator) result += '-';
    pendingSeparator = false;
    result += static_cast<char>(c);
  }
  return result;
}

std::set<std::string> CursorTranscriptListener::unsearchedDirectories(const std::string& home) {
  std::set<std::string> paths{"/Volumes", "/Network"};
  for (const char* folder : {"Desktop", "Documents", "Downloads", "Library", "Movies", "Music", "Pictures"}) {
    paths.insert(platform::joinPath(home, folder));
  }
  return paths;
}

std::optional<std::string> CursorTranscriptListener::projectDirectory(std::string_view name, const std::string& start,
                                                                      const std::set<std::string>& unsearched,
                                                                      const Limits& limits) {
  const std::string target = spelling(name);
  if (target.empty()) return std::nullopt;
  const auto walk = platform::DirectoryWalk::from(start);
  if (!walk) return std::nullopt;
  Search search{*walk, unsearched, limits};
  search.visit(start, target);
  if (search.matches.size() != 1) return std::nullopt;
  return search.matches.front();
}

}  // namespace vessamire
