// How long the room request path takes at each end: the tools turning an
// agent's ten-step arguments into a request, the app judging a ten-step
// request on the standard room (every step a copy of the game state), a
// turn to a facing that takes the most turns, and one whole round trip over
// a real "room.sock" to an app that judges and answers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Awareness/LumbraTools.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomRequests.h"
#include "Platform/UnixSockets.h"

namespace vessamire {
namespace {
namespace roomRequestsBenchmark {

namespace sockets = platform::sockets;
using Step = RoomRequest::Step;

VessamireState standardRoom() {
  VessamireState state;
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  return state;
}

RoomRequest tenSteps() {
  std::vector<Step> steps;
  for (int i = 0; i < 10; ++i) steps.push_back(i % 2 == 0 ? Step::move("lantern", 4, 4) : Step::move("lantern", 0, 1));
  return RoomRequest(RoomRequest::Kind::arrange, std::move(steps), AgentKind::claudeCode);
}

void BM_ToolArgumentsToRequest(benchmark::State& state) {
  std::string arguments = R"({"steps":[)";
  for (int i = 0; i < 10; ++i) {
    arguments += i == 0 ? "" : ",";
    arguments += R"({"action":"move","piece":"lantern","column":4,"row":4})";
  }
  arguments += "]}";
  for (auto _ : state) benchmark::DoNotOptimize(LumbraTools::request(LumbraTools::arrange, arguments, AgentKind::codex));
}
BENCHMARK(BM_ToolArgumentsToRequest);

void BM_JudgeTenMoves(benchmark::State& state) {
  const auto rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  const RoomRequest request = tenSteps();
  for (auto _ : state) benchmark::DoNotOptimize(RoomRequests::apply(request, room, rules));
}
BENCHMARK(BM_JudgeTenMoves);

void BM_JudgeTurnToAFacing(benchmark::State& state) {
  const auto rules = RoomArrangement::standardSettings();
  const VessamireState room = standardRoom();
  const RoomRequest request(RoomRequest::Kind::arrange, {Step::turn("armchair", Facing::backLeft)}, std::nullopt);
  const RoomRequests::ExtraViews views = [](std::string_view) { return std::set<Facing>{Facing::backLeft}; };
  for (auto _ : state) benchmark::DoNotOptimize(RoomRequests::apply(request, room, rules, views));
}
BENCHMARK(BM_JudgeTurnToAFacing);

// A minimal app: accepts, reads a line, judges it on the standard room and
// answers, until the wakeup fires.
void BM_RoundTripOverRoomSocket(benchmark::State& state) {
  char pattern[] = "/tmp/room-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string directory = made;
  const std::string path = RoomRequestSocket::url(directory);
  auto listening = sockets::listen(path, 0600, 16);
  if (!listening) {
    state.SkipWithError("cannot listen");
    return;
  }
  sockets::Wakeup stop;
  std::thread app([&] {
    const auto rules = RoomArrangement::standardSettings();
    const VessamireState room = standardRoom();
    const std::array<int, 2> descriptors = {listening->get(), stop.descriptor()};
    std::vector<bool> ready;
    for (;;) {
      sockets::waitReadable(descriptors, ready, -1);
      if (ready[1]) return;
      while (auto connection = sockets::acceptPending(listening->get())) {
        std::string line;
        char block[4096];
        while (line.find('\n') == std::string::npos) {
          sockets::waitFor(connection->get(), sockets::Direction::readable, 5000);
          const auto read = sockets::receive(connection->get(), block);
          if (read.kind != sockets::Transfer::Kind::moved) break;
          line.append(block, read.count);
        }
        const auto request = roomLine::decodeRequest(line.substr(0, line.find('\n')));
        RoomReply reply(RoomReply::Status::invalid, "unreadable");
        if (request) {
          const auto outcome = RoomRequests::apply(*request, room, rules);
          if (const auto* changed = std::get_if<RoomRequests::Changed>(&outcome.value)) {
            reply = RoomReply(RoomReply::Status::done, changed->change.reply());
          }
        }
        const std::string bytes = roomLine::encode(reply) + "\n";
        (void)sockets::send(connection->get(), bytes);
      }
    }
  });
  const RoomRequest request = tenSteps();
  for (auto _ : state) benchmark::DoNotOptimize(RoomRequestSocket::send(request, path, 5));
  stop.signal();
  app.join();
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_RoundTripOverRoomSocket);

}  // namespace roomRequestsBenchmark
}  // namespace
}  // namespace vessamire
