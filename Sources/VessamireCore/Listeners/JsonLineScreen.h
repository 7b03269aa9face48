// A quick look at one JSON line before it is parsed whole: the string under
// one top-level key ("type") and the string under one key of one top-level
// object ("payload"."type"), read with a streaming reader that skips every
// other value without building it. Parsers use it to pass over the large
// lines that can give no activity (tool outputs, reasoning) cheaply. Keys
// repeated in a line count by their last occurrence, as in a full parse.
//
//   JsonLineScreen screen("type", "payload", "type");
//   if (auto look = screen.look(line, spare); look && look->kind == "token_count") ...
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

class JsonLineScreen {
 public:
  struct Look {
    std::optional<std::string> kind;    // the top-level key's value, when a string
    bool hasContainer = false;          // the container key holds an object
    std::optional<std::string> nested;  // the nested key's value in it, when a string
  };

  JsonLineScreen(std::string kindKey, std::string containerKey, std::string nestedKey);
  ~JsonLineScreen();
  JsonLineScreen(JsonLineScreen&&) noexcept;
  JsonLineScreen& operator=(JsonLineScreen&&) noexcept;

  // `readableAfter` bytes behind the text may be read (their values do not
  // matter); with fewer than the reader needs the line is copied first.
  // None when the line is not a JSON object the streaming reader can walk
  // (malformed text, or numbers and nesting beyond what it reads): then
  // only a full parse can tell.
  std::optional<Look> look(std::string_view text, std::size_t readableAfter);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vessamire
