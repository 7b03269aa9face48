#include "Screen.h"

#include "Platform/StandardStreams.h"

namespace vessamire::watch {

namespace {

constexpr std::string_view enter = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
constexpr std::string_view exit = "\x1b[?25h\x1b[?1049l";   // cursor shown, the user's screen back

}  // namespace

Screen::Screen(int input, int output) : output_(output), mode_(input) { (void)platform::writeAll(output_, enter); }

platform::TerminalSize Screen::size() const {
  return platform::terminalSize(output_).value_or(platform::TerminalSize{});
}

std::string Screen::frame(const std::vector<std::string>& lines) {
  std::string bytes = "\x1b[H";
  for (size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    // No line feed after the last line: on the bottom row it would scroll.
    if (i + 1 < lines.size()) bytes += "\r\n";
  }
  bytes += "\x1b[J";
  return bytes;
}

void Screen::draw(const std::vector<std::string>& lines) {
  if (!active_ || (drawn_ && *drawn_ == lines)) return;
  (void)platform::writeAll(output_, frame(lines));
  drawn_ = lines;
}

void Screen::bell() {
  if (active_) (void)platform::writeAll(output_, "\a");
}

void Screen::leave() {
  if (!active_) return;
  active_ = false;
  (void)platform::writeAll(output_, exit);
  mode_.restore();
}

}  // namespace vessamire::watch
