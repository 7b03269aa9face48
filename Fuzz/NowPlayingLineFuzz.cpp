// The now-playing line protocol: LineBuffer and SystemNowPlaying::parse.
// The input is fed to a line buffer twice, whole and in chunks whose sizes
// come from the input itself; both give the same lines, each non-empty,
// without a line feed and within the limit. Every line, and the whole input
// as one line, is parsed: an item is never stopped, and its numbers are
// finite and within their ranges.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "Music/LineBuffer.h"
#include "Music/SystemNowPlaying.h"

namespace {
namespace nowPlayingLineFuzz {

using namespace vessamire;
using fuzz::check;

void checkParsed(std::string_view line) {
  const auto update = SystemNowPlaying::parse(line, [](std::string_view bundleID) -> std::optional<std::string> {
    if (bundleID.size() % 2 == 0) return std::nullopt;
    return std::string(bundleID) + " app";
  });
  if (!update) return;
  const auto* item = std::get_if<SystemNowPlaying::Item>(&*update);
  if (item == nullptr) return;
  const NowPlaying& value = item->nowPlaying;
  check(value.state != NowPlaying::State::stopped, "a system item is playing or paused");
  check(value.source == NowPlaying::Source::system, "a system item comes from the system");
  check(!value.duration || (std::isfinite(*value.duration) && *value.duration > 0), "a duration is above 0");
  check(!value.position || (std::isfinite(*value.position) && *value.position >= 0), "a position is 0 or more");
  check(!value.positionDate || std::isfinite(*value.positionDate), "a moment is finite");
  check(!value.processID || *value.processID > 0, "a process id is above 0");
  check(!value.player || !value.player->bundleID.empty(), "a player has a bundle id");
}

}  // namespace nowPlayingLineFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nowPlayingLineFuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t limit = size == 0 ? 0 : data[0] % 64;

  LineBuffer whole(limit);
  const std::vector<std::string> lines = whole.append(input);
  for (const std::string& line : lines) {
    check(!line.empty(), "no empty line is returned");
    check(line.size() <= limit, "no line beyond the limit is returned");
    check(line.find('\n') == std::string::npos, "a line holds no line feed");
  }

  LineBuffer pieces(limit);
  std::vector<std::string> chunked;
  size_t at = 0;
  size_t step = 0;
  while (at < input.size()) {
    const size_t length = 1 + static_cast<unsigned char>(input[step++ % input.size()]) % 17;
    for (std::string& line : pieces.append(input.substr(at, length))) chunked.push_back(std::move(line));
    at += length;
  }
  check(chunked == lines, "chunks give the same lines as the whole");

  for (const std::string& line : LineBuffer(size).append(input)) checkParsed(line);
  checkParsed(input);
  return 0;
}
