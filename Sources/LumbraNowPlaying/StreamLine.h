// The streamer's output line: one compact JSON object built from the
// framework's answers to one report. Values the reader cannot use are left
// out (texts that are not text, numbers that are not finite, artwork that
// is empty or larger than 4 MiB); text that is not valid UTF-8 is written
// with U+FFFD in place of each invalid sequence, so every line is valid JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "NowPlayingFramework.h"

namespace lumbra {

struct Limits {
  size_t artworkBytes = 4'194'304;
  static const Limits standard;
};
inline const Limits Limits::standard{};

// The parts of one report, filled as the framework's answers come in.
struct ReportParts {
  std::optional<std::string> info;  // a JSON object's text
  bool isPlaying = false;
  std::optional<int32_t> processID;  // only ids above 0
  std::optional<std::string> bundleID;
  std::optional<std::string> parentBundleID;
};

// The "info" object from the framework's entries; none when there is no
// dictionary or an empty one. A key listed twice counts by its first entry.
std::optional<std::string> infoObject(const LumbraEntry* entries, size_t count, Limits limits = Limits::standard);
// The client property when it is text.
std::optional<std::string> textOf(const LumbraValue& value);
// The line without its line feed.
std::string lineText(const ReportParts& parts);

std::string base64(std::string_view bytes);
void appendJSONString(std::string& out, std::string_view text);

}  // namespace lumbra
