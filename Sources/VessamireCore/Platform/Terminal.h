// The user's terminal as a full-screen program needs it: whether a
// descriptor is one, its size, a mode without echo and line editing that
// is always put back. Escape sequences are the caller's; writes go through
// StandardStreams.h.
//
//   if (platform::isTerminal(1)) { platform::TerminalMode mode(0); ... }
#pragma once

#include <optional>

#include <termios.h>

namespace vessamire::platform {

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  bool operator==(const TerminalSize&) const = default;
};

bool isTerminal(int fd);
// None when the descriptor is no terminal or reports no size.
std::optional<TerminalSize> terminalSize(int fd);

// Turns off echo and line editing on a terminal descriptor (keys arrive one
// by one; Ctrl-C still sends SIGINT) until `restore` or destruction. Does
// nothing for a descriptor that is no terminal.
class TerminalMode {
 public:
  explicit TerminalMode(int fd);
  ~TerminalMode() { restore(); }
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  void restore();

 private:
  int fd_;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace vessamire::platform
