/*
 * Checks how bundle identifiers are sorted into terminal, editor and other, and which of the
 * editors also count as code editors. One table runs through both functions, and a second test
 * guards the name lists they match against.
 */
#include "Watching/HostApplicationKind.h"

#include <gtest/gtest.h>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hostApplicationKindTests {

// The last field is narrower than the kind: the code editors in the table are all of kind editor,
// but Zed, Xcode and the JetBrains entry are editors without being code editors.
struct Classification {
  std::optional<std::string> bundleID;
  HostApplicationKind kind;
  bool isCodeEditor;
};

TEST(HostApplicationKind, ClassifiesByLowerCasedMemberOrPrefix) {
  // The near misses fix the matching. A whole name must not match a longer one, so
  // com.apple.terminalx is other. A prefix needs its dot and what follows, so dev.warp alone is
  // other. com.vscodium matches both alone and before a dot, but com.vscodiumx does not.
  const std::vector<Classification> cases{
      {std::nullopt, HostApplicationKind::other, false},
      {"com.apple.Terminal", HostApplicationKind::terminal, false},
      {"COM.GOOGLECODE.ITERM2", HostApplicationKind::terminal, false},
      {"com.mitchellh.ghostty", HostApplicationKind::terminal, false},
      {"dev.warp.Warp-Stable", HostApplicationKind::terminal, false},
      {"dev.warp", HostApplicationKind::other, false},
      {"com.apple.terminalx", HostApplicationKind::other, false},
      {"com.microsoft.VSCode", HostApplicationKind::editor, true},
      {"com.microsoft.VSCodeInsiders", HostApplicationKind::editor, true},
      {"com.todesktop.230313mzl4w4u92", HostApplicationKind::editor, true},
      {"com.vscodium", HostApplicationKind::editor, true},
      {"com.vscodium.codium", HostApplicationKind::editor, true},
      {"com.vscodiumx", HostApplicationKind::other, false},
      {"co.posit.positron", HostApplicationKind::editor, true},
      {"dev.zed.Zed", HostApplicationKind::editor, false},
      {"com.jetbrains.intellij", HostApplicationKind::editor, false},
      {"com.jetbrains", HostApplicationKind::other, false},
      {"com.apple.dt.Xcode", HostApplicationKind::editor, false},
      {"com.example.notes", HostApplicationKind::other, false},
      {"", HostApplicationKind::other, false},
  };
  for (const auto& c : cases) {
    // Shows an absent identifier as "(none)" in a failure, to tell it from the empty one, which is
    // a case of its own.
    const std::string name = c.bundleID.value_or("(none)");
    EXPECT_EQ(HostApplicationKinds::classify(c.bundleID), c.kind) << name;
    EXPECT_EQ(HostApplicationKinds::isCodeEditor(c.bundleID), c.isCodeEditor) << name;
  }
}

// Identifiers are lower-cased before the lookup, so a table entry with a capital letter could
// never match.
TEST(HostApplicationKind, TablesAreLowerCase) {
  for (const auto* names : {&HostApplicationKinds::terminals(), &HostApplicationKinds::codeEditors(),
                            &HostApplicationKinds::editors()}) {
    for (const auto& name : *names) {
      EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
    }
  }
  // The sizes are pinned, so adding or removing an entry needs a change here as well.
  EXPECT_EQ(HostApplicationKinds::terminals().size(), 10u);
  EXPECT_EQ(HostApplicationKinds::codeEditors().size(), 7u);
  EXPECT_EQ(HostApplicationKinds::editors().size(), 5u);
}

}  // namespace hostApplicationKindTests
}  // namespace
}  // namespace vessamire
