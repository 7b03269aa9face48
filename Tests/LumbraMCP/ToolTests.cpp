/*
 * Sends tools/call requests to the built lumbra-mcp and checks the text, error flag and structured
 * content of its replies. Each test first prepares what the program will find through its data
 * directory: a room snapshot, nothing at all, or a fake app listening on a socket. The program
 * then runs to its end over the whole input, and its replies are read back in order. The snapshot
 * test takes its expected replies from LumbraTools called in this process; the others compare with
 * fixed texts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../Awareness/RoomViewSamples.h"
#include "Awareness/LumbraTools.h"
#include "Awareness/RoomCaller.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomSnapshotFile.h"
#include "FakeRoomApp.h"
#include "Jump/AncestorWalk.h"
#include "MCPProgram.h"
#include "Unlocks/PieceCatalogue.h"
#include "Platform/Clock.h"
#include "Platform/Processes.h"
#include "ProgramRun.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace toolTests {

using testing::ProgramRun;
using testing::TemporaryDirectory;

// Runs lumbra-mcp over `input` with the data directory given; the replies,
// one JSON value per line.
std::vector<Json> serve(const TemporaryDirectory& home, const std::string& dataDirectory, const std::string& input) {
  ProgramRun run(testing::mcpProgram(), {"lumbra-mcp"}, input,
                 {.environment = testing::mcpEnvironment(home.path(), dataDirectory)});
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.error(), "");
  std::vector<Json> replies;
  const std::string output = run.output();
  size_t at = 0;
  // Cuts the output at its line feeds. A last piece without one is recorded as a failure and left
  // out, and the replies before it are still returned.
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a reply without its line feed";
      break;
    }
    replies.push_back(Json::parse(output.substr(at, end - at)));
    at = end + 1;
  }
  return replies;
}

// `arguments` is spliced in as raw JSON, so it must be valid by itself: call(2, "who") sends the
// params {"name":"who","arguments":{}}.
std::string call(int id, const std::string& tool, const std::string& arguments = "{}") {
  return testing::mcpRequest(id, "tools/call", R"({"name":")" + tool + R"(","arguments":)" + arguments + "}");
}

// Expects a tool result with at least one content block whose text is a string. Callers assert the
// number of replies first, so that the reply they pass exists.
std::string text(const Json& reply) { return reply["result"]["content"][0]["text"].get<std::string>(); }

TEST(LumbraMCPTools, LooksAtTheRoomAsTheToolsDescribeItForItsAncestors) {
  TemporaryDirectory home;
  const std::string data = home / "data";
  RoomSnapshot snapshot = testing::gardenRoom();
  // Stamped before writing, so that the file and the reading built from the same snapshot below
  // carry the same time.
  snapshot.writtenAt = platform::wallClockNow();
  ASSERT_TRUE(RoomSnapshotFile::write(snapshot, data));

  const auto replies = serve(home, data, call(1, "look") + call(2, "who") + call(3, "room"));
  ASSERT_EQ(replies.size(), 3u);

  // lumbra-mcp's parent is this test: the same walk from here, and the
  // same directory, give what it saw.
  const auto parents = AncestorWalk::walk(platform::currentProcessID(), {}, [](int32_t pid) {
    return AncestorWalk::read(pid, {.workingDirectory = true});
  });
  const auto names = AncestorWalk::directoryNames(parents, platform::processWorkingDirectory(platform::currentProcessID()));
  const auto reading = RoomSnapshotFile::Reading::live(snapshot);
  // Identifies the caller from this test's ancestors, which stand in for those lumbra-mcp finds on
  // its own walk.
  const auto caller = [&](const RoomSnapshot& room) { return RoomCaller::identify(parents, room); };
  const auto projectNames = [&] { return names; };
  const auto look = LumbraTools::call("look", reading, caller, projectNames);
  const auto who = LumbraTools::call("who", reading, caller, projectNames);
  const auto room = LumbraTools::call("room", reading, caller, projectNames);
  // The results are optional and are dereferenced below, so a missing one has to end the test
  // here.
  ASSERT_TRUE(look && who && room);
  EXPECT_EQ(text(replies[0]), look->text);
  EXPECT_EQ(text(replies[1]), who->text);
  EXPECT_EQ(text(replies[2]), room->text);
  // Compared as parsed values, so spacing in the JSON text does not matter.
  EXPECT_EQ(replies[2]["result"]["structuredContent"], Json::parse(LumbraTools::json(*room->report)));
  EXPECT_EQ(replies[0]["result"]["isError"], false);
}

TEST(LumbraMCPTools, TellsWhenThereIsNoRoom) {
  TemporaryDirectory home;
  // The data directory is named but nothing is written to it. One tool that looks and one that
  // changes the room are both called, because their answers differ; the change must also be marked
  // as an error.
  const auto replies = serve(home, home / "data", call(1, "look") + call(2, "tidy"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(text(replies[0]),
            "Lumbra is not running on this Mac right now, so there is no room to look at. Nothing is wrong: the room "
            "is there again once the user opens Lumbra.");
  EXPECT_EQ(text(replies[1]),
            "Lumbra is not running on this Mac right now, so the room cannot be changed. Nothing was changed.");
  EXPECT_EQ(replies[1]["result"]["isError"], true);
}

TEST(LumbraMCPTools, ArrangesAndTidiesThroughTheApp) {
  TemporaryDirectory home;
  const std::string data = home / "data";
  // The socket's address is derived from this directory, so it is created before the server starts
  // listening.
  ASSERT_TRUE(platform::createDirectories(data));
  VessamireState state;
  // Pieces start at their catalogue placements, so the move in the first call gives the last call
  // something to put back.
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  testing::FakeRoomAppServer app(RoomRequestSocket::url(data), testing::FakeRoomApp(state), [] { return Time{1000}; });
  ASSERT_TRUE(app.isListening());

  // The server must already be listening, since serve returns once the program has ended. The
  // middle call has no steps and must be refused without stopping the tidy after it.
  const auto replies =
      serve(home, data,
            call(1, "arrange", R"({"steps":[{"action":"move","piece":"lantern","column":4,"row":4}]})") +
                call(2, "arrange", R"({"steps":[]})") + call(3, "tidy"));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(text(replies[0]),
            "Done: Moved the lantern to column 4, row 4. The user sees that you did it, and Undo on the Room page "
            "takes it back.");
  EXPECT_EQ(replies[0]["result"]["isError"], false);
  EXPECT_EQ(text(replies[1]), "Nothing was changed. Give one to 10 steps; there were 0.");
  EXPECT_EQ(replies[1]["result"]["isError"], true);
  EXPECT_EQ(text(replies[2]),
            "Done: Put every piece back where it started. The user sees that you did it, and Undo on the Room page "
            "takes it back.");
  EXPECT_EQ(app.notices(), (std::vector<std::string>{"An agent moved the lantern", "An agent tidied up the room"}));
  // Three calls leave two lines and two notices with the app: the arrange without steps adds
  // neither.
  EXPECT_EQ(app.lines().size(), 2u);
}

}  // namespace toolTests
}  // namespace
}  // namespace vessamire
