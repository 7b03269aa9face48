/*
 * Reads a descriptor's terminal state and size, and turns off line editing and echo while keeping
 * the earlier settings for putting back once.
 */
#include "Platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>


namespace vessamire::platform {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalSize> terminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

TerminalMode::TerminalMode(int fd) : fd_(fd) {
  if (::tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both zero, a read returns at once, with zero bytes when no key waits.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  changed_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

void TerminalMode::restore() {
  if (!changed_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  changed_ = false;
}

}  // namespace vessamire::platform
