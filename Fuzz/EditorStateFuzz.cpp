// The editors' window state reader on any bytes: every folder it lists is
// an absolute path of valid UTF-8 without NUL, none twice, none with a
// trailing "/" but the root; and routing a directory over them never
// answers a folder that is not listed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Text.h"
#include "Jump/EditorWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto folders = EditorWindow::openFolders(input);
  if (!folders) return 0;

  std::set<std::string> seen;
  for (const auto& folder : *folders) {
    if (folder.empty() || folder.front() != '/') std::abort();
    if (folder.size() > 1 && folder.back() == '/') std::abort();
    if (!text::isValidUTF8(folder) || folder.find('\0') != std::string::npos) std::abort();
    if (!seen.insert(folder).second) std::abort();
  }
  if (folders->empty()) return 0;

  const auto unchanged = [](const std::string& path) { return path; };
  const auto route = EditorWindow::route("com.microsoft.vscode", folders->front() + "/src", folders, unchanged);
  const auto* folder = std::get_if<EditorWindow::Folder>(&route.value);
  if (folder && std::find(folders->begin(), folders->end(), folder->path) == folders->end()) std::abort();
  return 0;
}
