// The editor window that shows a session. Editors of the VS Code family
// open one window per folder; after a jump lands on such an editor, the
// host asks it to show the window of the open folder that contains the
// session's directory (the deepest one). This decides which folder, or why
// only the application can be brought forward, and reads the open folders
// from the editor's window state ("User/globalStorage/storage.json" of its
// user data directory). Reading files and opening windows are the host's.
//
// Paths are compared by "/"-separated components after resolving symbolic
// links on both sides, never as text prefixes; a folder is always answered
// as the editor listed it. Everything is pure and total (the state reader
// takes any bytes).
//
//   const auto folders = EditorWindow::openFolders(stateBytes);
//   const auto route = EditorWindow::route(bundleID, session.workingDirectory, folders, resolveLinks);
//   if (const auto* folder = std::get_if<EditorWindow::Folder>(&route.value)) showWindow(folder->path);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Enum.h"
#include "Jump/RunningProcess.h"

namespace vessamire::EditorWindow {

// Why only the application is brought forward, or what came of showing a
// folder window (`opened` and `openFailed` report the host's attempt and
// are never produced by `route`). Raw values are the case names.
enum class Outcome { notAnEditor, noDirectory, folderNotOpen, opened, openFailed };

// Show the window of this folder: its text as the editor's state lists it,
// or the session directory itself when no list was given.
struct Folder {
  std::string path;
  bool operator==(const Folder&) const = default;
};
// Only bring the application forward, for this reason.
struct Application {
  Outcome outcome = Outcome::notAnEditor;
  bool operator==(const Application&) const = default;
};

struct Route {
  std::variant<Folder, Application> value;
  bool operator==(const Route&) const = default;
};

// Resolves symbolic links in a path (the host's file system).
using LinkResolver = std::function<std::string(const std::string&)>;

// `openFolders` absent when the host has no list of them.
[[nodiscard]] Route route(const std::optional<std::string>& bundleID, const std::optional<std::string>& directory,
                          const std::optional<std::vector<std::string>>& openFolders,
                          const LinkResolver& resolvingLinks);

// The absolute "--user-data-dir" on the command line of the application or
// one of its children ("--user-data-dir=/p" anywhere, "--user-data-dir /p"
// only in the application's own process); none when no process names one.
[[nodiscard]] std::optional<std::string> userDataDirectory(int32_t applicationPID, const ProcessTable& table);

// "<directory>/User/globalStorage/storage.json", one trailing "/" of the
// directory removed first.
[[nodiscard]] std::string stateFile(std::string_view userDataDirectory);

// The local folders of the open windows, the last active window first,
// each once; remote windows and non-file URIs are skipped. None when the
// bytes are not JSON with a "windowsState" object.
[[nodiscard]] std::optional<std::vector<std::string>> openFolders(std::string_view state);

}  // namespace vessamire::EditorWindow

namespace vessamire {

template <>
struct EnumNames<EditorWindow::Outcome> {
  static constexpr std::array<std::string_view, 5> names{"notAnEditor", "noDirectory", "folderNotOpen", "opened",
                                                         "openFailed"};
};

}  // namespace vessamire
