/*
 * Cuts frames out of raw terminal output by searching for their start and end sequences. The two
 * search functions find a frame's bounds and linesBetween splits what lies between them;
 * awaitFrame repeats the backward search through awaitOutput and keeps the frame its condition
 * accepts.
 */
#include "TerminalFrames.h"

namespace vessamire::testing {

namespace {

constexpr std::string_view frameStart = "\x1b[H";
constexpr std::string_view frameEnd = "\x1b[J";

// The lines of the frame whose body lies between `start` (its ESC[H) and
// `end` (its ESC[J).
Frame linesBetween(std::string_view output, size_t start, size_t end) {
  const std::string_view body = output.substr(start + frameStart.size(), end - start - frameStart.size());
  Frame lines;
  for (size_t at = 0;;) {
    const size_t next = body.find("\r\n", at);
    // A body of "a\r\nb" gives "a" and "b"; what follows the last CR LF is a line too, so an empty
    // body gives one empty line.
    lines.emplace_back(body.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 2;
  }
  return lines;
}

}  // namespace

std::vector<Frame> wholeFrames(std::string_view output, size_t from) {
  std::vector<Frame> frames;
  for (size_t start = output.find(frameStart, from); start != std::string_view::npos;
       start = output.find(frameStart, start + frameStart.size())) {
    const size_t end = output.find(frameEnd, start);
    // No end follows this start yet, so the frame is still arriving and is left out.
    if (end == std::string_view::npos) break;
    frames.push_back(linesBetween(output, start, end));
  }
  return frames;
}

std::optional<Frame> lastWholeFrame(std::string_view output, size_t from) {
  const size_t end = output.rfind(frameEnd);
  if (end == std::string_view::npos) return std::nullopt;
  // Searching back from the last end finds the frame it closes and passes over a later one that is
  // still arriving.
  const size_t start = output.rfind(frameStart, end);
  if (start == std::string_view::npos || start < from) return std::nullopt;
  return linesBetween(output, start, end);
}

std::optional<Frame> awaitFrame(PseudoTerminalProgram& terminal, const std::function<bool(const Frame&)>& condition,
                                size_t from) {
  std::optional<Frame> met;
  const bool held = terminal.awaitOutput([&](const std::string& output) {
    auto frame = lastWholeFrame(output, from);
    if (!frame || !condition(*frame)) return false;
    met = std::move(frame);
    return true;
  });
  if (!held) return std::nullopt;
  return met;
}

std::optional<Frame> awaitFrame(PseudoTerminalProgram& terminal, size_t from) {
  return awaitFrame(terminal, [](const Frame&) { return true; }, from);
}

}  // namespace vessamire::testing
