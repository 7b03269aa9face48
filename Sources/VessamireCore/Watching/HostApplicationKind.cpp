/*
 * Sorts an application's bundle ID into terminal, editor or other by looking it up in fixed
 * tables. Each row pairs a set of exact names with a list of prefixes; classify lowercases the ID
 * and tries the rows in turn, while isCodeEditor consults the code editor row alone. Only the ID
 * is lowercased, so every table entry must be written in lower case or it can never match.
 */
#include "Watching/HostApplicationKind.h"

#include "Foundation/Text.h"

namespace vessamire::HostApplicationKinds {

namespace {

// Expects an ID that is already lowercased. Prefixes are compared as plain text, so one without a
// final dot also matches longer words that begin with it.
bool inRow(std::string_view lowered, const Names& members, const std::vector<std::string>& prefixes) {
  if (members.contains(lowered)) return true;
  for (const auto& prefix : prefixes) {
    if (lowered.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// the other tables work the same way.
const Names& terminals() {
  static const Names names{"com.apple.terminal",     "com.googlecode.iterm2", "com.mitchellh.ghostty",
                           "net.kovidgoyal.kitty",   "com.github.wez.wezterm", "org.alacritty",
                           "io.alacritty",           "co.zeit.hyper",          "org.tabby",
                           "com.raphaelamorim.rio"};
  return names;
}

const Names& codeEditors() {
  static const Names names{"com.todesktop.230313mzl4w4u92", "com.exafunction.windsurf", "com.vscodium",
                           "dev.kiro.desktop",              "com.google.antigravity",  "com.trae.app",
                           "co.posit.positron"};
  return names;
}

// Exact names only: one of these with an extra suffix such as ".beta" is not matched.
const Names& editors() {
  static const Names names{"dev.zed.zed", "dev.zed.zed-preview", "com.apple.dt.xcode", "com.sublimetext.4",
                           "com.google.android.studio"};
  return names;
}

const std::vector<std::string>& terminalPrefixes() {
  static const std::vector<std::string> prefixes{"dev.warp."};
  return prefixes;
}

const std::vector<std::string>& codeEditorPrefixes() {
  // The first entry has no final dot and so covers its bare ID too; the second needs a dot, and
  // its bare ID is listed in codeEditors().
  static const std::vector<std::string> prefixes{"com.microsoft.vscode", "com.vscodium."};
  return prefixes;
}

const std::vector<std::string>& editorPrefixes() {
  static const std::vector<std::string> prefixes{"com.jetbrains."};
  return prefixes;
}

HostApplicationKind classify(const std::optional<std::string>& bundleID) {
  if (!bundleID) return HostApplicationKind::other;
  const std::string lowered = text::lowercased(*bundleID);
  if (inRow(lowered, terminals(), terminalPrefixes())) return HostApplicationKind::terminal;
  // Both editor rows give the same kind; they are separate so that isCodeEditor can tell them
  // apart.
  if (inRow(lowered, codeEditors(), codeEditorPrefixes())) return HostApplicationKind::editor;
  if (inRow(lowered, editors(), editorPrefixes())) return HostApplicationKind::editor;
  return HostApplicationKind::other;
}

// Narrower than classify: an ID found only in editors() is an editor there but false here.
bool isCodeEditor(const std::optional<std::string>& bundleID) {
  if (!bundleID) return false;
  return inRow(text::lowercased(*bundleID), codeEditors(), codeEditorPrefixes());
}

}  // namespace vessamire::HostApplicationKinds
