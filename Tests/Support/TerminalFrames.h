// The frames a full-screen program (lumbra-watch's table) draws, read back
// from what its terminal received. A frame is written in one go: ESC[H, its
// lines joined by CR LF, then ESC[J. The terminal's reader may still get
// that write in pieces, so a frame counts only once its ESC[J is there: the
// start of a frame is not what the program drew. Lines keep their colours.
//
//   const auto frame = awaitFrame(watch, [](const Frame& frame) { return frame.size() > 3; });
//   ASSERT_TRUE(frame) << watch.output();
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PseudoTerminalProgram.h"

namespace vessamire::testing {

using Frame = std::vector<std::string>;

// Every whole frame whose ESC[H is at byte `from` or later, in order.
std::vector<Frame> wholeFrames(std::string_view output, size_t from = 0);

// The last whole frame, when it begins at byte `from` or later.
std::optional<Frame> lastWholeFrame(std::string_view output, size_t from = 0);

// Waits until the last whole frame (begun at byte `from` or later) meets
// `condition`, and returns that frame as it was then: a frame read again
// afterwards may be a later one, or not yet whole. None when the program
// ended or the patience ran out first.
std::optional<Frame> awaitFrame(PseudoTerminalProgram& terminal, const std::function<bool(const Frame&)>& condition,
                                size_t from = 0);

// Waits for the first whole frame (begun at byte `from` or later).
std::optional<Frame> awaitFrame(PseudoTerminalProgram& terminal, size_t from = 0);

}  // namespace vessamire::testing
