/*
 * Writes, reads, displays and judges key combinations. One table of flags drives storage, parsing
 * and display, which keeps the words and their order consistent between them. Labels and refused
 * combinations come from the constant tables behind the static accessors, searched from front to
 * back.
 */
#include "Shortcuts/KeyShortcut.h"

#include <algorithm>
#include <array>

namespace vessamire {
namespace {

struct KeyShortcutFlag {
  KeyShortcut::Modifiers flag;
  std::string_view word;
  std::string_view symbol;
};

// The fixed order of storage and display.
constexpr std::array<KeyShortcutFlag, 4> flags{{
    {KeyShortcut::Modifiers::control, "control", "\xE2\x8C\x83"},  // ⌃
    {KeyShortcut::Modifiers::option, "option", "\xE2\x8C\xA5"},    // ⌥
    {KeyShortcut::Modifiers::shift, "shift", "\xE2\x87\xA7"},      // ⇧
    {KeyShortcut::Modifiers::command, "command", "\xE2\x8C\x98"},  // ⌘
}};

// The first matching entry wins, and the returned view points at the table's own text.
std::optional<std::string_view> labelIn(std::span<const KeyShortcut::KeyLabel> table, uint16_t keyCode) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const KeyShortcut::KeyLabel& entry) { return entry.keyCode == keyCode; });
  if (found == table.end()) return std::nullopt;
  return found->label;
}

// ASCII digits worth at most 65535 (leading zeros allowed).
std::optional<uint16_t> keyCodeFrom(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so the value is at most 65535 before the next multiplication and
    // cannot overflow 32 bits: "65536" fails on its last digit, however many more follow.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::string KeyShortcut::storageValue() const {
  std::string text;
  for (const KeyShortcutFlag& flag : flags) {
    if (!modifiers.contains(flag.flag)) continue;
    text += flag.word;
    text += '+';
  }
  text += std::to_string(keyCode);
  return text;
}

std::optional<KeyShortcut> KeyShortcut::fromStorageValue(std::string_view text) {
  Modifiers named;
  while (true) {
    const size_t plus = text.find('+');
    // With no "+" left, the remainder must be the key code. "control+" leaves an empty remainder,
    // which keyCodeFrom refuses.
    if (plus == std::string_view::npos) break;
    const std::string_view word = text.substr(0, plus);
    const auto flag = std::find_if(flags.begin(), flags.end(), [&](const KeyShortcutFlag& each) { return each.word == word; });
    // Words may come in any order but not twice. "option+control+034" reads as control and option
    // with key 34, and storageValue() writes it back as "control+option+34".
    if (flag == flags.end() || named.contains(flag->flag)) return std::nullopt;
    named = named | flag->flag;
    text.remove_prefix(plus + 1);
  }
  const std::optional<uint16_t> keyCode = keyCodeFrom(text);
  if (!keyCode) return std::nullopt;
  return KeyShortcut{*keyCode, named};
}

std::string KeyShortcut::displayString(std::optional<std::string_view> keyLabel) const {
  std::string text;
  for (const KeyShortcutFlag& flag : flags) {
    if (modifiers.contains(flag.flag)) text += flag.symbol;
  }
  // The fixed label wins even when the caller passes one, so key 49 shows as "Space" under every
  // layout.
  if (const auto fixed = labelIn(fixedKeyLabels(), keyCode)) {
    text += *fixed;
  } else if (keyLabel) {
    text += *keyLabel;
  } else if (const auto us = labelIn(usKeyLabels(), keyCode)) {
    text += *us;
  } else {
    text += "Key " + std::to_string(keyCode);
  }
  return text;
}

bool KeyShortcut::hasLayoutDependentLabel() const { return !labelIn(fixedKeyLabels(), keyCode); }

// Taken combinations are checked first, so they report `reserved` whatever their modifiers.
// Matching is exact on key and flags: ⌘Q is refused, while ⌃⌥⌘Q is in neither table and passes.
std::optional<KeyShortcut::Rejection> KeyShortcut::rejection() const {
  const auto taken = reserved();
  if (std::find(taken.begin(), taken.end(), *this) != taken.end()) return Rejection::reserved;
  const auto macOS = macOSShortcuts();
  if (std::any_of(macOS.begin(), macOS.end(), [&](const Named& entry) { return entry.keys == *this; })) {
    return Rejection::reserved;
  }
  // Shift is left out because alone it does not qualify: Shift with key 0 gives needsModifier, but
  // Shift with F5 (96) passes through the function key test below.
  if (modifiers.contains(Modifiers::control) || modifiers.contains(Modifiers::option) ||
      modifiers.contains(Modifiers::command)) {
    return std::nullopt;
  }
  const auto function = functionKeys();
  if (std::find(function.begin(), function.end(), keyCode) != function.end()) return std::nullopt;
  return Rejection::needsModifier;
}

}  // namespace vessamire
