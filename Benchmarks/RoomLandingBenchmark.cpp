// How fast pieces are placed without the player's hand, and dragged ones
// dropped: the app calls these while the user drags and on every load, so
// each call must stay far below a frame. A drop of each standard piece on
// each tile of the standard room (one call per iteration, cycling through
// every pair), settling a room whose 22 pieces are all arranged on shuffled
// cells, and landing a piece into a room with one free tile (with and
// without the laptop's work area to keep clear).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RoomFixtures.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {
namespace {
namespace roomLandingBenchmark {

using Layer = RoomPlacement::Layer;

using testing::standardRoom;

void DropEachPieceOnEachTile(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  struct Pair {
    std::string pieceID;
    RoomTile tile;
  };
  std::vector<Pair> pairs;
  for (const Piece& piece : rules.catalogue.pieces) {
    for (int64_t row = 0; row < rules.catalogue.grid.rows; ++row) {
      for (int64_t column = 0; column < rules.catalogue.grid.columns; ++column) pairs.push_back({piece.id, {column, row}});
    }
  }
  size_t next = 0;
  for (auto _ : run) {
    const Pair& pair = pairs[next];
    next = next + 1 == pairs.size() ? 0 : next + 1;
    benchmark::DoNotOptimize(rules.drop(pair.pieceID, pair.tile, room));
  }
}
BENCHMARK(DropEachPieceOnEachTile);

void SettleAllArrangedOnShuffledCells(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  std::vector<RoomTile> tiles;
  for (int64_t row = 0; row < 5; ++row) {
    for (int64_t column = 0; column < 5; ++column) tiles.push_back({column, row});
  }
  std::mt19937 random(22);
  std::shuffle(tiles.begin(), tiles.end(), random);
  VessamireState room;
  for (size_t i = 0; i < rules.catalogue.pieces.size(); ++i) {
    const Piece& piece = rules.catalogue.pieces[i];
    room.pieces.push_back({piece.id, {tiles[i].column, tiles[i].row, piece.placement.layer, piece.placement.facing}, true});
  }
  for (auto _ : run) {
    VessamireState state = room;
    rules.settle(state);
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(SettleAllArrangedOnShuffledCells);

// A side-by-side room whose every object tile but the last holds a piece;
// the newcomer's home, the middle tile, is taken. No laptop, so no work area.
void LandingWithOneFreeTile(benchmark::State& run) {
  const int64_t side = run.range(0);
  PieceCatalogue catalogue{"default", {side, side}, {}};
  VessamireState room;
  for (int64_t row = 0; row < side; ++row) {
    for (int64_t column = 0; column < side; ++column) {
      if (row == side - 1 && column == side - 1) continue;
      const std::string id = "piece-" + std::to_string(column) + "-" + std::to_string(row);
      const RoomPlacement placement{column, row, Layer::object, std::nullopt};
      catalogue.pieces.push_back({id, id, Piece::Category::decor, SpriteOrientation::none(), placement});
      room.pieces.push_back({id, placement, false});
    }
  }
  const Piece newcomer{"newcomer", "Newcomer", Piece::Category::decor, SpriteOrientation::none(),
                       {side / 2, side / 2, Layer::object, std::nullopt}};
  catalogue.pieces.push_back(newcomer);
  const RoomArrangement rules{catalogue, {}, {}, {}};
  for (auto _ : run) benchmark::DoNotOptimize(rules.landing(newcomer, room));
  run.SetComplexityN(side * side);
}
BENCHMARK(LandingWithOneFreeTile)->Arg(5)->Arg(16)->Arg(64)->Complexity();

// The standard room with the lantern on the beanbag's home: the beanbag
// keeps clear of the laptop's work area, which is worked out on each call.
void LandingIntoTheStandardRoom(benchmark::State& run) {
  const RoomArrangement rules = RoomArrangement::standardSettings();
  VessamireState room = standardRoom();
  std::erase_if(room.pieces, [](const auto& entry) { return entry.pieceID == "beanbag"; });
  room.placed("lantern")->placement = {3, 1, Layer::object, std::nullopt};
  const Piece& beanbag = *rules.catalogue.piece("beanbag");
  for (auto _ : run) benchmark::DoNotOptimize(rules.landing(beanbag, room));
}
BENCHMARK(LandingIntoTheStandardRoom);

}  // namespace roomLandingBenchmark
}  // namespace
}  // namespace vessamire
