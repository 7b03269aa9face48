// One step of a reply typed into an agent's terminal: literal text, or a
// run of keys (digits, Enter, Escape). `characters` is what the step types.
// Text is made typable on the way: a carriage return, line feed or escape
// inside a reply's text would otherwise submit, break or cancel the
// agent's prompt, so only `keys` steps can ever press Enter or Escape.
//
//   typer.send(ReplyStep::keys({TerminalKey::digit(2)}), seat, table);
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Terminal/TerminalKey.h"

namespace vessamire {

struct ReplyStep {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Keys {
    std::vector<TerminalKey> keys;
    bool operator==(const Keys&) const = default;
  };
  using Case = std::variant<Text, Keys>;

  Case value;

  static ReplyStep text(std::string text) { return {Text{std::move(text)}}; }
  static ReplyStep keys(std::vector<TerminalKey> keys) { return {Keys{std::move(keys)}}; }

  // The step with its text made typable (`typableText`); keys unchanged.
  ReplyStep typable() const;

  bool operator==(const ReplyStep&) const = default;
};

// Line and paragraph separators, tab, line feed and carriage return become
// one space each; every other control character (U+0000-U+001F, U+007F-
// U+009F: escape, vertical tab, form feed, delete...) is dropped; the rest
// stays, invalid UTF-8 as U+FFFD. Nothing is trimmed or collapsed.
std::string typableText(std::string_view text);

// The text without leading and trailing space separators (Zs) and tabs;
// line breaks stay.
std::string_view trimmedSpacesAndTabs(std::string_view text);

// The characters the step types: a text step's typable text; for keys the
// digits' decimal numbers, U+000D for Enter and U+001B for Escape, in order.
std::string characters(const ReplyStep& step);

}  // namespace vessamire
