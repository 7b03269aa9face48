// The keys typed into lumbra-watch's terminal, read from the raw bytes a
// read gave: printable characters (UTF-8), Enter, Esc, Backspace and the
// up and down arrows. An Esc alone in a read is the Esc key; an Esc that
// starts a control sequence (the arrows, a function key) is that key, and
// sequences it does not know are skipped whole. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vessamire::watch {

struct Key {
  enum class Kind { character, enter, escape, backspace, up, down };
  Kind kind = Kind::character;
  std::string text;  // the character, for `character`
  bool operator==(const Key&) const = default;
};

std::vector<Key> keys(std::string_view bytes);

}  // namespace vessamire::watch
