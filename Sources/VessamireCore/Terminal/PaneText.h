// What a pane shows, made into a short clean excerpt for a card: terminal
// escape sequences and control characters removed, box-drawing rules
// dropped, runs of blank lines collapsed, long lines cut with "…", and the
// whole bounded in lines and bytes. Only the last 64 KiB of the text is
// ever read. The result is valid UTF-8 holding no control character other
// than LF. Pure and total.
//
//   auto text = driver.visibleText(pane, PaneText::requestedLines);
//   if (text) show(PaneText::excerpt(*text));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vessamire::PaneText {

inline constexpr int maximumLines = 14;
// Characters kept per line, the ellipsis included.
inline constexpr int maximumLineLength = 160;
// UTF-8 bytes of the whole excerpt, line breaks included.
inline constexpr int maximumBytes = 2048;
// Lines to ask of a driver's visibleText for an excerpt.
inline constexpr int requestedLines = 40;

struct Limits {
  // Bytes read from the end of a pane's text.
  size_t examinedBytes = 65536;
  static const Limits standard;
};

// Without escape sequences (CSI, string sequences ended by BEL or ESC "\",
// character-set and two-character sequences) and control characters; a TAB
// becomes one space and LF stays. Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string strippingEscapes(std::string_view text);

// The excerpt of the text's end. A negative line or byte limit counts as 0;
// a line length below 1 counts as 1.
[[nodiscard]] std::string excerpt(std::string_view text, int maximumLines = PaneText::maximumLines,
                                  int maximumLineLength = PaneText::maximumLineLength,
                                  int maximumBytes = PaneText::maximumBytes);

}  // namespace vessamire::PaneText
