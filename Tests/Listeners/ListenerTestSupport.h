// Helpers shared by the listener tests: clocks a test steps by hand, and a
// one-line rendering of tailer batches that tests compare word for word.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Listeners/FileTailer.h"
#include "Platform/Clock.h"

namespace vessamire::testing {

struct SteppedClocks {
  double uptime = 1000;
  std::int64_t wallSeconds = 0;

  FileTailer::Clocks clocks() {
    return FileTailer::Clocks{[this] { return uptime; }, [this] { return wallSeconds; }};
  }
};

// The current wall clock in whole seconds since 1970, read once per test.
inline double wholeUnixNow() { return std::floor(TimeBase::toUnixSeconds(platform::wallClockNow())); }

// "file[ restarted] offset:text offset:text", one batch per line, with the
// file given relative to `root`.
inline std::string render(const std::vector<FileTailer::Batch>& batches, const std::string& root) {
  std::string out;
  for (const auto& batch : batches) {
    if (!out.empty()) out += "\n";
    out += batch.file.rfind(root + "/", 0) == 0 ? batch.file.substr(root.size() + 1) : batch.file;
    if (batch.restarted) out += " restarted";
    for (const auto& line : batch.lines) out += " " + std::to_string(line.offset) + ":" + line.text;
  }
  return out;
}

}  // namespace vessamire::testing
