#include "Jump/EditorWindow.h"

#include <algorithm>

#include "Foundation/Json.h"
#include "Foundation/PathComponents.h"
#include "Foundation/Text.h"
#include "Foundation/URLComponents.h"
#include "Watching/HostApplicationKind.h"

#include <nlohmann/json.hpp>

namespace vessamire::EditorWindow {
namespace {

constexpr std::string_view userDataOption = "--user-data-dir";

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The local path a window's folder URI names; none for another scheme, a
// malformed escape, or a path that is no usable file name (not UTF-8, or
// with a NUL byte that would cut it short wherever it is used).
std::optional<std::string> localPath(const std::string& uri) {
  const auto url = URLComponents::parse(uri);
  if (!url || !url->scheme || text::lowercased(*url->scheme) != "file") return std::nullopt;
  auto path = percentDecoded(url->path);
  if (!path || !text::isValidUTF8(*path) || path->find('\0') != std::string::npos) return std::nullopt;
  // "file:///a/b/" and "file:///a/b" are one folder.
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  if (!isAbsolute(*path)) return std::nullopt;
  return path;
}

// The last active window, then the other open windows in order. A list of
// open windows holding anything but objects is not read at all.
std::vector<const Json*> windows(const Json& state) {
  std::vector<const Json*> found;
  if (const auto last = state.find("lastActiveWindow"); last != state.end() && last->is_object()) {
    found.push_back(&*last);
  }
  if (const auto opened = state.find("openedWindows"); opened != state.end() && opened->is_array()) {
    const bool allObjects =
        std::all_of(opened->begin(), opened->end(), [](const Json& window) { return window.is_object(); });
    if (allObjects) {
      for (const auto& window : *opened) found.push_back(&window);
    }
  }
  return found;
}

}  // namespace

Route route(const std::optional<std::string>& bundleID, const std::optional<std::string>& directory,
            const std::optional<std::vector<std::string>>& openFolders, const LinkResolver& resolvingLinks) {
  if (!bundleID || !HostApplicationKinds::isCodeEditor(bundleID)) return {Application{Outcome::notAnEditor}};
  if (!directory || pathComponents(*directory).empty()) return {Application{Outcome::noDirectory}};
  if (!openFolders) return {Folder{*directory}};

  // Without a resolver the paths are compared as given (an empty function
  // must not throw out of here).
  const auto resolve = [&](const std::string& path) { return resolvingLinks ? resolvingLinks(path) : path; };
  const std::string resolvedDirectory = resolve(*directory);
  const auto target = pathComponents(resolvedDirectory);
  const std::string* best = nullptr;
  size_t bestDepth = 0;
  for (const auto& folder : *openFolders) {
    const std::string resolved = resolve(folder);
    const auto components = pathComponents(resolved);
    // The deepest folder wins; of equally deep ones, the first listed.
    if (components.empty() || !startsWithComponents(target, components) || components.size() <= bestDepth) continue;
    best = &folder;
    bestDepth = components.size();
  }
  if (!best) return {Application{Outcome::folderNotOpen}};
  return {Folder{*best}};
}

std::optional<std::string> userDataDirectory(int32_t applicationPID, const ProcessTable& table) {
  const std::string joinedPrefix = std::string(userDataOption) + "=";
  for (const auto& process : table.processes) {
    const bool isApplication = process.pid == applicationPID;
    if (!isApplication && process.parentPID != applicationPID) continue;
    const auto& arguments = process.arguments;
    for (size_t at = 1; at < arguments.size(); ++at) {
      const std::string_view argument = arguments[at];
      if (argument.starts_with(joinedPrefix)) {
        const std::string_view value = argument.substr(joinedPrefix.size());
        if (isAbsolute(value)) return std::string(value);
      } else if (argument == userDataOption && isApplication && at + 1 < arguments.size() &&
                 isAbsolute(arguments[at + 1])) {
        return arguments[at + 1];
      }
    }
  }
  return std::nullopt;
}

std::string stateFile(std::string_view userDataDirectory) {
  if (userDataDirectory.ends_with('/')) userDataDirectory.remove_suffix(1);
  return std::string(userDataDirectory) + "/User/globalStorage/storage.json";
}

std::optional<std::vector<std::string>> openFolders(std::string_view state) {
  const auto parsed = json::parse(state);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto windowsState = parsed->find("windowsState");
  if (windowsState == parsed->end() || !windowsState->is_object()) return std::nullopt;

  std::vector<std::string> folders;
  for (const Json* window : windows(*windowsState)) {
    // A remote window's folder lives on another machine.
    if (window->contains("remoteAuthority")) continue;
    const auto folder = window->find("folder");
    if (folder == window->end() || !folder->is_string()) continue;
    auto path = localPath(folder->get<std::string>());
    if (path && std::find(folders.begin(), folders.end(), *path) == folders.end()) folders.push_back(std::move(*path));
  }
  return folders;
}

}  // namespace vessamire::EditorWindow
