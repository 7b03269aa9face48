// How fast the room's drawing values are computed on each frame or layout:
// reading a theme's "scene.json", the floor tiles and wall panels of the
// standard room, a hit test, the clock's lighting in a real zone, and one
// light's level. The flicker motion itself is built once per light.
#include <benchmark/benchmark.h>

#include <string_view>

#include "Foundation/Calendar.h"
#include "Scene/RoomLighting.h"
#include "Scene/RoomLights.h"
#include "Scene/SceneLayout.h"
#include "Scene/SceneMetrics.h"

namespace vessamire {
namespace {
namespace sceneDrawingBenchmark {

constexpr std::string_view sceneFile =
    R"({"tileWidth":102,"tileHeight":53,"floorDepth":17,"wallHeight":108,"frameDuration":0.3,)"
    R"("frameDurations":{"flame":0.2,"smoke":0.4},"orientations":{"lamp":"back-left","rug":"none"}})";

void ReadSceneFile(benchmark::State& run) {
  for (auto _ : run) benchmark::DoNotOptimize(SceneMetrics::decoded(sceneFile));
}
BENCHMARK(ReadSceneFile);

void FloorTilesAndWallPanels(benchmark::State& run) {
  const SceneLayout layout(RoomGrid{5, 5}, SceneMetrics::standard());
  for (auto _ : run) {
    benchmark::DoNotOptimize(layout.floorTileRects(Size{102, 53}));
    benchmark::DoNotOptimize(layout.wallPanelRects(SceneLayout::Wall::left, Size{60, 120}));
    benchmark::DoNotOptimize(layout.wallPanelRects(SceneLayout::Wall::right, Size{60, 120}));
  }
}
BENCHMARK(FloorTilesAndWallPanels);

void TileUnderPointer(benchmark::State& run) {
  const SceneLayout layout(RoomGrid{5, 5}, SceneMetrics::standard());
  double x = 0;
  for (auto _ : run) {
    benchmark::DoNotOptimize(layout.tile({x, 200}));
    x = x > 510 ? 0 : x + 1.5;
  }
}
BENCHMARK(TileUnderPointer);

void LightingByTheClock(benchmark::State& run) {
  auto zone = TimeZone::named("Europe/Berlin");
  const Calendar calendar(zone ? *zone : TimeZone::utc(), WeekendRule::saturdayAndSunday());
  Time now = 742'000'000;
  for (auto _ : run) {
    benchmark::DoNotOptimize(RoomLighting::at(now, calendar));
    now += 61;
  }
}
BENCHMARK(LightingByTheClock);

void LanternMotionAndLevel(benchmark::State& run) {
  const RoomLight* lantern = RoomLights::light("lantern");
  double t = 0;
  for (auto _ : run) {
    const LightMotion motion = lantern->motion();
    benchmark::DoNotOptimize(motion.level(t, false));
    t += 0.016;
  }
}
BENCHMARK(LanternMotionAndLevel);

}  // namespace sceneDrawingBenchmark
}  // namespace
}  // namespace vessamire
