// The terminal lumbra-watch draws on: the alternate screen with the cursor
// hidden while it runs, a whole frame written in one go from the top left
// (each line already exactly as wide as the terminal), and only when the
// frame differs from the last one or the size changed, so nothing
// flickers and an idle table writes nothing. `leave` (also on destruction)
// puts the user's screen, cursor and keyboard mode back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Terminal.h"

namespace vessamire::watch {

class Screen {
 public:
  // Takes over the terminal on `output`, reading keys from `input`.
  Screen(int input, int output);
  ~Screen() { leave(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  platform::TerminalSize size() const;
  // Draws the frame unless it is the one on the screen; after `resized`
  // it is drawn anyway.
  void draw(const std::vector<std::string>& lines);
  void resized() { drawn_.reset(); }
  // Rings the terminal's bell.
  void bell();
  void leave();

  // The bytes of a frame: home, each line, clear the rest of the screen.
  static std::string frame(const std::vector<std::string>& lines);

 private:
  int output_;
  platform::TerminalMode mode_;
  bool active_ = true;
  std::optional<std::vector<std::string>> drawn_;
};

}  // namespace vessamire::watch
