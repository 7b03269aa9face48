// Outside text (agents' titles, prompts, questions, summaries, paths) made
// safe to print on a terminal and measured in its columns. `sanitized` is
// the only door: its result holds no control character, no escape sequence
// and no bidirectional override, so no agent's text can move the cursor,
// retitle the window, reach the clipboard or reorder the screen. Every other
// function sanitizes its input first, so anything they return is safe too.
// All functions are total: any bytes, any width.
//
//   out << TerminalText::padded(row.title, 24);  // exactly 24 columns
#pragma once

#include <string>
#include <string_view>

namespace vessamire::TerminalText {

// The text with invalid UTF-8 repaired to U+FFFD, escape sequences removed
// whole (ESC and 8-bit CSI, OSC, DCS, SOS, PM, APC with their bodies; an
// unterminated one runs to the end), every other C0, DEL and C1 character
// removed, TAB, LF, CR, VT, FF, NEL and the line and paragraph separators
// turned into one space each, and the bidirectional embeddings, overrides
// and isolates (U+202A–U+202E, U+2066–U+2069) removed. Idempotent.
std::string sanitized(std::string_view text);

// The columns the sanitized text takes, per grapheme cluster: 2 for East
// Asian Wide and Fullwidth and for emoji presentation, 0 for a cluster of
// only combining, enclosing and format characters, else 1. Escape sequences
// in `text` count nothing, as they are not shown.
int columns(std::string_view text);

// The sanitized text when it takes at most `columns` columns; else its
// leading whole clusters and "…" within that many (a wide cluster that would
// straddle the limit is left out). "" when `columns` <= 0.
std::string fitted(std::string_view text, int columns);

// `fitted`, then spaces up to exactly `columns` columns ("" when <= 0).
std::string padded(std::string_view text, int columns);

}  // namespace vessamire::TerminalText
