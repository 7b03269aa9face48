/*
 * Builds ordered folder lists from PATH and fixed places, and derives from them the paths to try
 * and the PATH for the located program. `directories` is the common source: `candidates` appends
 * the program name to its folders, while `searchPath` puts the program's own folder before them
 * and the system folders after. The shell query is separate: `loginShellArguments` makes it and
 * `path` reads what it printed.
 */
#include "Awareness/AgentCLILocator.h"

#include <algorithm>

#include "Awareness/AgentCLI.h"
#include "Foundation/Text.h"

namespace vessamire::AgentCLILocator {

namespace {

// Keeps the first occurrence, so a repeated folder holds its earliest and thus strongest place.
// Empty names are ignored.
void addOnce(std::vector<std::string>& folders, std::string folder) {
  if (folder.empty()) return;
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
}

}  // namespace

std::vector<std::string> directories(const std::string& home, const std::optional<std::string>& environmentPath) {
  std::vector<std::string> found;
  std::string_view rest = environmentPath ? std::string_view(*environmentPath) : std::string_view();
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view piece = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // Empty and relative entries are skipped, since they would depend on the current directory:
    // "/a:bin::/b/" yields "/a" and "/b/".
    if (!piece.empty() && piece.front() == '/') found.emplace_back(piece);
  }
  for (const char* fixed : {"/.local/bin", "/.claude/local"}) found.push_back(home + fixed);
  found.emplace_back("/opt/homebrew/bin");
  found.emplace_back("/usr/local/bin");
  for (const char* fixed : {"/.npm-global/bin", "/.bun/bin", "/.volta/bin", "/.local/share/mise/shims", "/.asdf/shims"}) {
    found.push_back(home + fixed);
  }
  std::vector<std::string> folders;
  for (auto& folder : found) {
    // The slash is dropped before the duplicate check, so "/b/" and "/b" count as one folder; the
    // size test spares the root.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    addOnce(folders, std::move(folder));
  }
  return folders;
}

std::vector<std::string> candidates(const std::string& executable, const std::string& home,
                                    const std::optional<std::string>& environmentPath) {
  std::vector<std::string> paths;
  for (const auto& folder : directories(home, environmentPath)) paths.push_back(folder + "/" + executable);
  return paths;
}

// "-l" and "-i" make the shell read its login and interactive startup files, so a PATH set there
// counts. The whole query is a single argument, as "-c" expects.
std::vector<std::string> loginShellArguments(const std::string& executable) {
  return {"-l", "-i", "-c", "command -v " + executable};
}

std::optional<std::string> path(std::string_view shellOutput, const std::string& executable) {
  const std::string ending = "/" + executable;
  const auto lines = AgentCLI::lines(shellOutput);
  // Read from the end, because startup files print before the query runs. The slash in `ending`
  // keeps "/x/myclaude" from passing for "claude".
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const std::string_view trimmed = text::trimSpacesAndTabs(*line);
    if (!trimmed.empty() && trimmed.front() == '/' && trimmed.ends_with(ending)) return std::string(trimmed);
  }
  return std::nullopt;
}

std::string searchPath(const std::string& executablePath, const std::string& home,
                       const std::optional<std::string>& environmentPath) {
  std::vector<std::string> folders;
  const size_t slash = executablePath.rfind('/');
  // A bare program name adds no folder, and "/claude" gives the root, where cutting at the slash
  // would leave an empty name.
  if (slash != std::string::npos) addOnce(folders, slash == 0 ? std::string("/") : executablePath.substr(0, slash));
  for (auto& folder : directories(home, environmentPath)) addOnce(folders, std::move(folder));
  for (const char* system : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) addOnce(folders, system);
  std::string joined;
  for (const auto& folder : folders) {
    if (!joined.empty()) joined += ':';
    joined += folder;
  }
  return joined;
}

}  // namespace vessamire::AgentCLILocator
