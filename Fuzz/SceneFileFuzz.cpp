// Reads a theme's "scene.json" from arbitrary bytes, as the app hands them
// in, for both its metrics and its piece orientations, then lays the room out
// with what was read: sizes, hit tests, panels and the fit. Nothing may crash,
// overflow or allocate without bound, whatever numbers the file held.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Scene/SceneLayout.h"
#include "Scene/SceneMetrics.h"
#include "Scene/SpriteCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SceneMetrics metrics = SceneMetrics::decoded(bytes);
  const auto orientations = SpriteCatalogue::orientations(bytes);
  for (const auto& [pieceID, orientation] : orientations) {
    (void)SpriteCatalogue::pieceView(pieceID, "default", orientation, Facing::backLeft,
                                     [](const std::string&) { return true; });
  }
  (void)metrics.frameDurationFor("flame");
  (void)json::write(json::encode(metrics));

  const SceneLayout layout(RoomGrid{5, 5}, metrics);
  const Size room = layout.roomSize();
  (void)layout.tile({room.width / 2, room.height / 2});
  (void)layout.wallTile(room.width);
  (void)layout.wallPanelRects(SceneLayout::Wall::left, Size{60, 120});
  (void)layout.wallPanelRects(SceneLayout::Wall::right, Size{1, 1});
  (void)layout.floorTileRects(Size{static_cast<double>(metrics.tileWidth), static_cast<double>(metrics.tileHeight)});
  (void)layout.spriteRect({2, 0, RoomPlacement::Layer::wall, std::nullopt}, std::nullopt, true, 40, std::nullopt);
  (void)layout.fit(Size{800, 600}, 2);
  return 0;
}
