// How fast the room snapshot goes out and comes back: the app's heartbeat
// (build, encode and write "room.json" for a room with 22 pieces and 20
// guardians) and lumbra-mcp's read of that file, which every look, room and
// who call makes; with encoding and decoding alone beside them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Awareness/RoomSnapshotFile.h"
#include "RoomFixtures.h"

namespace vessamire {
namespace {
namespace roomSnapshotBenchmark {

constexpr size_t pieceCount = 22;
constexpr size_t guardianCount = 20;
// Fixed rather than read from the clock, so the snapshot's age on reading does not depend on how
// long the benchmark runs: `room` builds with `now`, and the reads pass `now + 1`.
const Time now = TimeBase::fromUnixSeconds(1765500000.25);

std::vector<RoomItem> items() { return testing::numberedRoomItems(pieceCount); }

// Varies each field with its own remainder. Kind and status repeat together only after 28
// guardians, so these 20 all have different pairs; the five project names are shared by four
// guardians each, and guardians 0, 9 and 18 are marked ambiguous.
std::vector<RoomSnapshot::Occupant> occupants() {
  std::vector<RoomSnapshot::Occupant> result;
  const auto& spots = CompanionSpot::all();
  for (size_t i = 0; i < guardianCount; ++i) {
    // Both casts go by the enums' numbering, so reordering either enum changes the test data.
    const auto kind = static_cast<AgentKind>(i % 7);
    const auto status = static_cast<AgentPanelStatus>(i % 4);
    result.push_back(RoomSnapshot::Occupant{
        .placement = CompanionPlacement("claude-code:" + std::to_string(i) + "-5f0c2a9e-1d4b-4c1a-9a57-0d2b7c1e8f3a",
                                        status, AgentCompanion(kind, status), spots[i % spots.size()], Facing::frontLeft),
        .activity = ActivityKind::edit,
        .workingSubAgents = static_cast<int64_t>(i % 3),
        .projectName = "project/" + std::to_string(i % 5),
        .process = ProcessReference{static_cast<int32_t>(1000 + i), 1765499000.5 + static_cast<double>(i)},
        .processIsAmbiguous = i % 9 == 0});
  }
  return result;
}

// A fresh data directory under the system's temporary folder, removed at the end.
class DataDirectory {
 public:
  // The random suffix keeps runs at the same time from sharing a folder. A failure to create it
  // throws, which ends the benchmark before anything is written.
  DataDirectory() {
    path_ = std::filesystem::temp_directory_path() / ("vessamire-bench-room-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~DataDirectory() {
    // The overload taking an error code reports a failed removal there instead of throwing, which
    // would end the program from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Each object owns its folder. With a copy, whichever was destroyed first would delete the
  // folder under the other.
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

RoomSnapshot room(const std::vector<RoomItem>& pieces, const std::vector<RoomSnapshot::Occupant>& guardians,
                  const std::string& salt) {
  return RoomSnapshot::build({6, 6}, pieces, RoomSnapshot::Resident::standard(), guardians, {{77, 1765000000.0}},
                             {1, 2}, RoomLighting::Phase::sunset, salt, now);
}

// Pieces, guardians and salt are made once, outside the timing, while the snapshot is built anew
// in each iteration. All writes go to the same folder, which is removed when `data` goes out of
// scope.
void Heartbeat(benchmark::State& run) {
  const auto pieces = items();
  const auto guardians = occupants();
  const std::string salt = RoomSnapshot::makeSalt();
  DataDirectory data;
  for (auto _ : run) {
    const auto written = RoomSnapshotFile::write(room(pieces, guardians, salt), data.path());
    if (!written) run.SkipWithError("write failed");
  }
}
BENCHMARK(Heartbeat);

void BuildAndEncode(benchmark::State& run) {
  const auto pieces = items();
  const auto guardians = occupants();
  const std::string salt = RoomSnapshot::makeSalt();
  size_t bytes = 0;
  for (auto _ : run) {
    const auto encoded = RoomSnapshotFile::encode(room(pieces, guardians, salt));
    // Keeps the size from the latest iteration, or 0 if encoding failed, so that the counter can
    // be set once after the loop.
    bytes = encoded ? encoded->size() : 0;
    benchmark::DoNotOptimize(encoded);
  }
  run.counters["fileBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BuildAndEncode);

void Read(benchmark::State& run) {
  DataDirectory data;
  // The file is written once, before the timing starts; without it there is nothing to read, so
  // the benchmark returns early.
  if (!RoomSnapshotFile::write(room(items(), occupants(), RoomSnapshot::makeSalt()), data.path())) {
    run.SkipWithError("write failed");
    return;
  }
  for (auto _ : run) {
    const auto reading = RoomSnapshotFile::read(data.path(), now + 1);
    // A reading that yields no snapshot is reported as an error, so that a rejected file is not
    // mistaken for a fast read.
    if (!reading.snapshot()) run.SkipWithError("not live");
    benchmark::DoNotOptimize(reading);
  }
}
BENCHMARK(Read);

// Decodes the same bytes from memory each time with the same time argument as `Read`, so the gap
// between the two results shows what going through the file adds.
void Decode(benchmark::State& run) {
  const auto bytes = RoomSnapshotFile::encode(room(items(), occupants(), RoomSnapshot::makeSalt()));
  for (auto _ : run) benchmark::DoNotOptimize(RoomSnapshotFile::decode(*bytes, now + 1));
}
BENCHMARK(Decode);

}  // namespace roomSnapshotBenchmark
}  // namespace
}  // namespace vessamire
