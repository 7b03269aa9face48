// Codex's rollout lines as the usage reader reads them: every line of the
// input, and the input as one line, through SubscriptionUsage::codex. A
// reading has one or two windows with positive lengths, finite percentages
// from 0 to 100 and finite reset dates after 1970, and a finite observation
// date; its window names never come out empty.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "Stats/SubscriptionUsage.h"

namespace {
namespace codexTokenCountFuzz {

using namespace vessamire;
using fuzz::check;

void checkLine(std::string_view line) {
  const auto usage = SubscriptionUsage::codex(line);
  if (!usage) return;
  check(!usage->windows.empty() && usage->windows.size() <= 2, "one or two windows");
  check(std::isfinite(usage->observedAt), "observation date");
  for (const auto& window : usage->windows) {
    check(window.minutes > 0, "window length");
    check(std::isfinite(window.usedPercent) && window.usedPercent >= 0 && window.usedPercent <= 100, "percentage");
    check(std::isfinite(window.resetsAt) && window.resetsAt > TimeBase::fromUnixSeconds(0), "reset date");
    check(!window.name().empty() && !window.shortName().empty(), "names");
  }
}

}  // namespace codexTokenCountFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace codexTokenCountFuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkLine(input);
  std::string_view rest = input;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    checkLine(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
