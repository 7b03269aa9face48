// What kind of GUI application a bundle identifier names: a terminal, an
// editor, or anything else. Identifiers are lower-cased (ICU's full root
// mapping) and compared against fixed lower-case tables: an exact member or
// a plain text prefix of a row. Terminals are checked first, then code
// editors of the VS Code family, then the other editors. Pure and total.
//
//   HostApplicationKinds::classify("com.apple.Terminal")   // terminal
//   HostApplicationKinds::isCodeEditor("com.microsoft.VSCode.insiders")  // true
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"

namespace vessamire {

enum class HostApplicationKind { terminal, editor, other };

template <>
struct EnumNames<HostApplicationKind> {
  static constexpr std::array<std::string_view, 3> names{"terminal", "editor", "other"};
};

namespace HostApplicationKinds {

using Names = std::set<std::string, std::less<>>;

// The members of each row, lower case, built once on first use.
const Names& terminals();
const Names& codeEditors();
const Names& editors();
// The prefixes of each row.
const std::vector<std::string>& terminalPrefixes();
const std::vector<std::string>& codeEditorPrefixes();
const std::vector<std::string>& editorPrefixes();

// None gives `other`.
[[nodiscard]] HostApplicationKind classify(const std::optional<std::string>& bundleID);
// A member or prefix of the code editors' row; false for none.
[[nodiscard]] bool isCodeEditor(const std::optional<std::string>& bundleID);

}  // namespace HostApplicationKinds
}  // namespace vessamire
