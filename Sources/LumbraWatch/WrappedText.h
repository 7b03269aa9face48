// Sentences broken into lines of a terminal's width between their words,
// for what the table says in prose. A command written between backticks is
// one piece that is never broken: it goes whole to a line of its own rather
// than being cut, so the user can copy it. Only a piece wider than a whole
// line is cut, with "…". An agent's text (`whole`) is never cut at all.
// Every line is exactly `width` columns and safe for a terminal whatever
// the text holds (see TerminalText). Pure.
//
//   for (auto& line : WrappedText::lines("  ", "Try `lumbra-watch --demo` first.", 80)) draw(line);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::watch::WrappedText {

// The pieces of `text`: its words, split at spaces, and each stretch between
// backticks whole, spaces and all, without its backticks (text right after
// the closing one, such as a comma, stays with it).
std::vector<std::string> pieces(std::string_view text);

// `lead` and then the pieces, one space between two, broken between pieces
// where the next would pass `width`; every line after the first starts with
// `indent` spaces, by default as many as `lead` takes. None when `width` <= 0.
std::vector<std::string> lines(std::string_view lead, const std::vector<std::string>& pieces, int width,
                               std::optional<int> indent = std::nullopt);
std::vector<std::string> lines(std::string_view lead, std::string_view text, int width,
                               std::optional<int> indent = std::nullopt);

// An agent's text shown whole, such as the question it waits with: its own
// line breaks kept (blank lines left out), each of its lines broken between
// words at spaces. Backticks are characters like any other here, and a word
// wider than a line is broken across lines rather than cut, so every
// character shows. `lead` starts the first line; the others start with as
// many spaces as it takes. None for a blank text or `width` <= 0.
std::vector<std::string> whole(std::string_view lead, std::string_view text, int width);

}  // namespace vessamire::watch::WrappedText
