// A key combination for a global shortcut: a macOS virtual key code and a
// set of modifier flags. It has a storage text ("control+option+command+34"),
// a display text ("⌃⌥⌘I") and the rule that refuses combinations macOS or
// the app's own menus already use, or that lack a modifier. The tables of
// key labels and of combinations macOS and common applications take are
// constant, built at compile time. Equal and hashed by both fields.
//
//   auto keys = KeyShortcut::fromStorageValue("control+option+command+34");
//   if (keys && !keys->rejection()) label.text = keys->displayString(std::nullopt);  // "⌃⌥⌘I"
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vessamire {

struct KeyShortcut {
  // Flags in the fixed order of storage and display: control, option,
  // shift, command.
  struct Modifiers {
    uint32_t rawValue = 0;

    static const Modifiers control;  // 1, "control", "⌃"
    static const Modifiers option;   // 2, "option", "⌥"
    static const Modifiers shift;    // 4, "shift", "⇧"
    static const Modifiers command;  // 8, "command", "⌘"

    constexpr bool contains(Modifiers flags) const { return (rawValue & flags.rawValue) == flags.rawValue; }
    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) { return {a.rawValue | b.rawValue}; }
    bool operator==(const Modifiers&) const = default;
  };

  enum class Rejection {
    needsModifier,  // no control, option or command, and not a function key
    reserved,       // refused outright, or taken by macOS
  };

  // A key's label that does not depend on the keyboard layout, or the US
  // layout's label.
  struct KeyLabel {
    uint16_t keyCode;
    std::string_view label;
  };
  // A combination someone else uses, with what it does there.
  struct Named;

  uint16_t keyCode = 0;
  Modifiers modifiers;

  static const Modifiers defaultModifiers;       // control + option + command
  static const KeyShortcut defaultToggleIsland;  // ⌃⌥⌘I (key 34)
  static const KeyShortcut defaultOpenWindow;    // ⌃⌥⌘O (key 31)
  static const KeyShortcut defaultJumpToWaiting; // ⌃⌥⌘J (key 38)

  // The storage words of the set flags in the fixed order, then the key
  // code in decimal, joined by "+": "control+option+command+34", "122".
  std::string storageValue() const;
  // Reads a storage text: "+"-separated words, each one of the four
  // storage words at most once in any order, then a key code from 0 to
  // 65535 in decimal digits. Anything else gives none.
  static std::optional<KeyShortcut> fromStorageValue(std::string_view text);

  // The flags' symbols in the fixed order, then the key's fixed label,
  // else `keyLabel` (the current layout's, from the app), else the US
  // label, else "Key " and the key code.
  std::string displayString(std::optional<std::string_view> keyLabel) const;
  // True when the key has no fixed label, so its label depends on the layout.
  bool hasLayoutDependentLabel() const;
  // Why the combination may not be used; none when it may.
  std::optional<Rejection> rejection() const;

  // The 16 function keys F1 to F16, which need no modifier.
  static std::span<const uint16_t> functionKeys();
  // The 14 combinations refused outright (⌘Q, ⌘W, ⌃Space, ⌥⌘⎋, ...).
  static std::span<const KeyShortcut> reserved();
  // The 30 keys with a layout-independent label (arrows, Space, F1...).
  static std::span<const KeyLabel> fixedKeyLabels();
  // The 47 keys of the US ANSI layout, each labelled by one character.
  static std::span<const KeyLabel> usKeyLabels();
  // The 29 combinations macOS uses.
  static std::span<const Named> macOSShortcuts();
  // The 30 combinations widely used applications take; offered to the app,
  // consulted by nothing here.
  static std::span<const Named> commonAppShortcuts();

  bool operator==(const KeyShortcut&) const = default;
};

struct KeyShortcut::Named {
  KeyShortcut keys;
  std::string_view name;
};

inline constexpr KeyShortcut::Modifiers KeyShortcut::Modifiers::control{1};
inline constexpr KeyShortcut::Modifiers KeyShortcut::Modifiers::option{2};
inline constexpr KeyShortcut::Modifiers KeyShortcut::Modifiers::shift{4};
inline constexpr KeyShortcut::Modifiers KeyShortcut::Modifiers::command{8};
inline constexpr KeyShortcut::Modifiers KeyShortcut::defaultModifiers{11};
inline constexpr KeyShortcut KeyShortcut::defaultToggleIsland{34, KeyShortcut::defaultModifiers};
inline constexpr KeyShortcut KeyShortcut::defaultOpenWindow{31, KeyShortcut::defaultModifiers};
inline constexpr KeyShortcut KeyShortcut::defaultJumpToWaiting{38, KeyShortcut::defaultModifiers};

}  // namespace vessamire

template <>
struct std::hash<vessamire::KeyShortcut> {
  size_t operator()(const vessamire::KeyShortcut& keys) const noexcept {
    return std::hash<uint64_t>{}((uint64_t{keys.modifiers.rawValue} << 16) | keys.keyCode);
  }
};
