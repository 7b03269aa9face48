// What lumbra-mcp spends per line: tools/list in both generations, and a
// look call from the line to the reply line on a realistic "room.json"
// (22 pieces, 20 guardians with projects) in a temporary data directory,
// the way the program answers it: the file read and decoded, the ancestor
// walk read from /proc with working directories, the caller identified,
// the view built and its look text written into the reply. Also the look
// without the walk, to tell the two costs apart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "Awareness/MCPServer.h"
#include "Awareness/RoomCaller.h"
#include "Awareness/RoomSnapshotFile.h"
#include "Jump/AncestorWalk.h"
#include "Platform/Clock.h"
#include "Platform/Processes.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
namespace mCPServerBenchmark {

// Builds a made-up room, writes it once to a directory of its own, and times MCPServer::handle on
// single request lines. Both look runs get their server from server(), whose handler reads the
// room file anew for each request and hands LumbraTools::call two callbacks that fetch the
// ancestor walk on demand. They differ only in whether that walk is real or an empty list. The
// tools/list runs need neither the directory nor the walk.
RoomSnapshot room(Time writtenAt) {
  std::vector<RoomItem> items;
  const auto& pieces = PieceCatalogue::standard().pieces;
  for (size_t i = 0; i < 22; ++i) {
    // The index wraps when the catalogue holds fewer than 22 pieces, so the catalogue must not be
    // empty. The suffix keeps ids distinct when a piece comes round again.
    Piece piece = pieces[i % pieces.size()];
    piece.id.append("-").append(std::to_string(i));
    items.push_back({piece, piece.placement});
  }
  std::vector<RoomSnapshot::Occupant> occupants;
  const auto& spots = CompanionSpot::all();
  for (size_t i = 0; i < 20; ++i) {
    // Cycles of 7 and 4 only repeat after 28, so the 20 occupants all differ in their pair of kind
    // and status; i = 9 gives kind 2 and status 1. The casts check nothing, so the enums must keep
    // values for 0 to 6 and 0 to 3.
    const auto kind = static_cast<AgentKind>(i % 7);
    const auto status = static_cast<AgentPanelStatus>(i % 4);
    occupants.push_back(RoomSnapshot::Occupant{
        .placement = CompanionPlacement("claude-code:" + std::to_string(i), status, AgentCompanion(kind, status),
                                        spots[i % spots.size()], Facing::frontLeft),
        .activity = ActivityKind::edit,
        .workingSubAgents = static_cast<int64_t>(i % 3),
        .projectName = "project-" + std::to_string(i % 5),
        .process = ProcessReference{static_cast<int32_t>(400'000 + i), 1.7e9},
        .processIsAmbiguous = false});
  }
  return RoomSnapshot::build({6, 6}, items, RoomSnapshot::Resident::standard(), occupants, {}, {1, 2},
                             RoomLighting::Phase::night, "5f0c2a9e-1d4b-4c1a-9a57-0d2b7c1e8f3a", writtenAt);
}

// A data directory holding the room, removed at the end.
struct DataDirectory {
  std::string path;
  DataDirectory() {
    // The process id keeps two benchmark processes running at once from sharing, and deleting,
    // each other's room.
    path = (std::filesystem::temp_directory_path() /
            ("vessamire-mcp-bench-" + std::to_string(platform::currentProcessID())))
               .string();
    // Without the file a look would take another path and its time would mean nothing, so a failed
    // write ends the program.
    if (!RoomSnapshotFile::write(room(platform::wallClockNow()), path)) std::abort();
  }
  ~DataDirectory() {
    // The overload with an error code reports a failed removal instead of throwing out of a
    // destructor, which would terminate the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::vector<RunningProcess> parents() {
  return AncestorWalk::walk(platform::parentProcessID(), {platform::currentProcessID()}, [](int32_t pid) {
    return AncestorWalk::read(pid, AncestorWalk::Details{.workingDirectory = true});
  });
}

// The handler keeps its own copy of the directory because it lives on in the server after this
// function returns.
MCPServer server(const std::string& directory, bool walks) {
  return MCPServer("1.0", LumbraTools::definitions(),
                   [directory, walks](const std::string& name,
                                      const std::optional<std::string>&) -> std::optional<LumbraTools::Result> {
                     std::optional<std::vector<RunningProcess>> ancestry;
                     // Walks at most once per request, however many callbacks ask, and not at all
                     // if none does. The result is local to the request, so the next one walks
                     // afresh. With walks off an empty list is stored.
                     const auto walked = [&]() -> const std::vector<RunningProcess>& {
                       if (!ancestry) ancestry = walks ? parents() : std::vector<RunningProcess>{};
                       return *ancestry;
                     };
                     return LumbraTools::call(
                         name, RoomSnapshotFile::read(directory, platform::wallClockNow()),
                         [&](const RoomSnapshot& snapshot) { return RoomCaller::identify(walked(), snapshot); },
                         [&] {
                           // The walk starts at the parent, so this process's own working
                           // directory is read separately.
                           return AncestorWalk::directoryNames(
                               walked(), platform::processWorkingDirectory(platform::currentProcessID()));
                         });
                   });
}

const std::string lookLine = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"look","arguments":{}}})";

void LookWithAncestorWalk(benchmark::State& run) {
  const DataDirectory data;
  const MCPServer mcp = server(data.path, true);
  size_t bytes = 0;
  for (auto _ : run) {
    const auto reply = mcp.handle(lookLine);
    // Overwritten on each pass, so the counter shows the size of the last reply, or 0 if there was
    // none.
    bytes = reply ? reply->size() : 0;
    benchmark::DoNotOptimize(reply);
  }
  run.counters["replyBytes"] = static_cast<double>(bytes);
  // This extra walk runs after the timed loop and does not count towards the result.
  run.counters["ancestors"] = static_cast<double>(parents().size());
}
BENCHMARK(LookWithAncestorWalk)->Unit(benchmark::kMicrosecond);

void LookWithoutAncestors(benchmark::State& run) {
  const DataDirectory data;
  const MCPServer mcp = server(data.path, false);
  for (auto _ : run) benchmark::DoNotOptimize(mcp.handle(lookLine));
}
BENCHMARK(LookWithoutAncestors)->Unit(benchmark::kMicrosecond);

void ToolsListLegacy(benchmark::State& run) {
  // The call handler is left empty, so this server serves for listing only.
  const MCPServer mcp("1.0", LumbraTools::definitions(), MCPServer::Call{});
  const std::string line = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
  size_t bytes = 0;
  for (auto _ : run) {
    const auto reply = mcp.handle(line);
    bytes = reply ? reply->size() : 0;
    benchmark::DoNotOptimize(reply);
  }
  run.counters["replyBytes"] = static_cast<double>(bytes);
}
BENCHMARK(ToolsListLegacy)->Unit(benchmark::kMicrosecond);

void ToolsListModern(benchmark::State& run) {
  const MCPServer mcp("1.0", LumbraTools::definitions(), MCPServer::Call{});
  // Only the params with their _meta set this line apart from the one in ToolsListLegacy.
  const std::string line =
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})";
  for (auto _ : run) benchmark::DoNotOptimize(mcp.handle(line));
}
BENCHMARK(ToolsListModern)->Unit(benchmark::kMicrosecond);

}  // namespace mCPServerBenchmark
}  // namespace
}  // namespace vessamire
