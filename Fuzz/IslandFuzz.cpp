// Feeds the island's rules what the app measures and stores: the text kept
// under the display setting's key, and display frames, notch widths, window
// bounds, levels and pointer positions read as raw doubles and integers (NaN,
// infinities and huge values included). Nothing may crash or trip the
// sanitizers, and the stored setting must read back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Island/IslandDisplay.h"
#include "Island/IslandGeometry.h"
#include "Island/IslandSummon.h"
#include "Island/IslandYield.h"

namespace {
namespace islandFuzz {

struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  T next() {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    if (n > 0) std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
  vessamire::Rect rect() {
    const double x = next<double>(), y = next<double>(), w = next<double>(), h = next<double>();
    return vessamire::Rect(x, y, w, h);
  }
};

}  // namespace islandFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace islandFuzz;

  // The first line is the stored display setting.
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  const size_t textSize = end ? static_cast<size_t>(end - data) : size;
  const std::string text(reinterpret_cast<const char*>(data), textSize);
  const IslandDisplayMode mode = IslandDisplayMode::fromStoredValue(text);
  if (IslandDisplayMode::fromStoredValue(mode.storedValue()) != mode) std::abort();
  if (!text.empty() && mode.storedValue() != text) std::abort();

  Reader in{data + textSize, size - textSize};
  const Rect frame = in.rect();
  const double inset = in.next<double>();
  const double left = in.next<double>();
  const double right = in.next<double>();
  const IslandScreen screen(frame, inset, left, right, in.next<double>());
  const IslandLayout layout = IslandGeometry::layout(screen, IslandMetrics::large(), in.next<double>());
  (void)IslandGeometry::peekFrame(layout.collapsed, in.next<double>(), screen.notch.has_value(), frame);
  (void)IslandGeometry::dropFrame(layout.collapsed, {in.next<double>(), in.next<double>()}, frame);
  (void)IslandGeometry::residentSlot(layout.collapsed.size.height, in.next<double>(), in.next<double>());

  const IslandYield::Place place{layout.collapsed, frame, screen.menuBarHeight, 7};
  std::vector<IslandYield::Window> windows;
  std::vector<IslandDisplay> displays{{"main", frame, true}};
  std::vector<IslandSummon::Spot> spots{{"main", layout.collapsed}};
  while (in.size > 0) {
    const Rect bounds = IslandYield::frame(in.rect(), in.next<double>());
    windows.push_back({bounds, in.next<int64_t>(), in.next<int32_t>(), in.next<double>(), (in.next<uint8_t>() & 1) != 0});
    displays.push_back({std::to_string(displays.size()), bounds, false});
    spots.push_back({displays.back().id, bounds});
  }
  (void)IslandYield::overlapping(windows, place);

  IslandSummon summon;
  IslandDisplaySettling settling;
  Time now = 0;
  for (const IslandYield::Window& window : windows) {
    now += 0.1;
    const Point pointer{window.frame.midX(), window.frame.maxY()};
    summon.update(pointer, window.alpha, spots, window.isOnScreen, "main", now);
    (void)summon.cares(pointer, spots);
    const auto atPoint = IslandDisplayChoice::display(pointer, displays);
    const auto holding = IslandDisplayChoice::display(window.frame, displays);
    const auto chosen = IslandDisplayChoice::display(mode, displays, atPoint, holding, window.isOnScreen, summon.summoned);
    if (!chosen) std::abort();  // never none while a display is connected
    (void)settling.update(chosen, holding, now, false, window.isOnScreen);
  }
  return 0;
}
