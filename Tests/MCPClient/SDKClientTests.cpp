// lumbra-mcp end to end with the official MCP TypeScript SDK: a Node client
// (client.mjs) starts the built program over stdio with its environment
// given explicitly, lists the tools and calls look, room, who, arrange and
// tidy; a fake app serves "room.sock". The SDK and Node are prepared by
// prepare.sh into the build folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../Awareness/RoomViewSamples.h"
#include "Awareness/LumbraTools.h"
#include "Awareness/MCPServer.h"
#include "Awareness/RoomCaller.h"
#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomSnapshotFile.h"
#include "FakeRoomApp.h"
#include "Jump/AncestorWalk.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "ProgramRun.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sdkClientTests {

using testing::ProgramRun;
using testing::SpawnedProcess;
using testing::TemporaryDirectory;

std::string environmentValue(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string buildDirectory() { return environmentValue("VESSAMIRE_BUILD_DIR", "."); }
std::string clientDirectory() { return buildDirectory() + "/MCPClient"; }

// Node's path: the first "node" on the search path.
std::string nodeProgram() {
  const std::string path = environmentValue("PATH", "/usr/bin:/bin");
  size_t at = 0;
  while (at <= path.size()) {
    auto end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(at, end - at) + "/node";
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "/usr/bin/node";
}

class SDKClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string source = environmentValue("VESSAMIRE_SOURCE_DIR", "../..");
    ProgramRun prepare("/bin/bash", {"bash", source + "/Tests/MCPClient/prepare.sh", clientDirectory()}, "");
    prepared_ = prepare.wait(std::chrono::seconds(600)) == 0;
    if (!prepared_) std::cerr << prepare.output() << prepare.error();
  }

  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the MCP SDK could not be installed";
    ASSERT_TRUE(platform::createDirectories(data));
    for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  }

  // The environment lumbra-mcp gets, and nothing else of the test's.
  std::string serverEnvironment() const {
    Json environment = Json::object();
    environment["HOME"] = home.path();
    environment["VESSAMIRE_DATA_DIR"] = data;
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment.dump();
  }

  static std::string calls() {
    return R"([["look",{}],["room",{}],["who",{}],)"
           R"(["arrange",{"steps":[{"action":"move","piece":"lantern","column":4,"row":4}]}],["tidy",{}]])";
  }

  // Starts the client from `script`; it waits until its input is closed.
  std::unique_ptr<SpawnedProcess> startClient(const std::string& script) const {
    return std::make_unique<SpawnedProcess>(
        nodeProgram(), std::vector<std::string>{"node", script, buildDirectory() + "/lumbra-mcp", serverEnvironment(), calls()});
  }

  // What the client saw, once its input is closed.
  static Json finish(SpawnedProcess& client) {
    client.closeInput();
    const auto line = client.readLine();
    EXPECT_TRUE(line.has_value());
    EXPECT_EQ(client.wait(), 0);
    return line ? Json::parse(*line) : Json();
  }

  // lumbra-mcp's ancestors: the client, then the test and its own.
  static std::vector<RunningProcess> ancestryBelow(int32_t client) {
    return AncestorWalk::walk(client, {}, [](int32_t pid) { return AncestorWalk::read(pid, {.workingDirectory = true}); });
  }

  // Checks everything but the read-only tools' texts against a fake app.
  void expectSession(const Json& seen, const std::string& agentName) {
    EXPECT_EQ(seen["protocolVersion"], std::string(MCPServer::legacyVersions.front()));
    EXPECT_EQ(seen["server"], Json::parse(R"({"name":"lumbra-mcp","title":"Lumbra","version":"dev"})"));
    EXPECT_EQ(seen["capabilities"], Json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(seen["instructions"], MCPServer::instructions());
    EXPECT_EQ(seen["tools"], Json::parse(R"([{"name":"look","readOnly":true},{"name":"room","readOnly":true},)"
                                         R"({"name":"who","readOnly":true},{"name":"arrange","readOnly":false},)"
                                         R"({"name":"tidy","readOnly":false}])"));
    const Json& results = seen["results"];
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[3]["text"],
              "Done: Moved the lantern to column 4, row 4. The user sees that you did it, and Undo on the Room page "
              "takes it back.");
    EXPECT_EQ(results[3]["isError"], false);
    EXPECT_EQ(results[4]["text"],
              "Done: Put every piece back where it started. The user sees that you did it, and Undo on the Room page "
              "takes it back.");
    EXPECT_EQ(app->notices(), (std::vector<std::string>{agentName + " moved the lantern", agentName + " tidied up the room"}));
  }

  // The read-only tools' answers as the tools give them for `ancestry`.
  static void expectReadings(const Json& seen, const RoomSnapshot& snapshot, const std::vector<RunningProcess>& ancestry,
                             const std::string& ownDirectory) {
    const auto names = AncestorWalk::directoryNames(ancestry, ownDirectory);
    const auto reading = RoomSnapshotFile::Reading::live(snapshot);
    const auto caller = [&](const RoomSnapshot& room) { return RoomCaller::identify(ancestry, room); };
    const auto projectNames = [&] { return names; };
    const Json& results = seen["results"];
    ASSERT_EQ(results.size(), 5u);
    const std::vector<std::string> tools = {"look", "room", "who"};
    for (size_t i = 0; i < tools.size(); ++i) {
      const auto expected = LumbraTools::call(tools[i], reading, caller, projectNames);
      ASSERT_TRUE(expected);
      EXPECT_EQ(results[i]["name"], tools[i]);
      EXPECT_EQ(results[i]["text"], expected->text) << tools[i];
      EXPECT_EQ(results[i]["isError"], false);
      const Json structured = expected->report ? Json::parse(LumbraTools::json(*expected->report)) : Json();
      EXPECT_EQ(results[i]["structuredContent"], structured) << tools[i];
    }
  }

  static inline bool prepared_ = false;
  TemporaryDirectory home;
  const std::string data = home / "data";
  VessamireState state;
  std::unique_ptr<testing::FakeRoomAppServer> app;
};

TEST_F(SDKClient, ListsAndCallsEveryTool) {
  app = std::make_unique<testing::FakeRoomAppServer>(RoomRequestSocket::url(data), testing::FakeRoomApp(state),
                                                     [] { return Time{1000}; });
  ASSERT_TRUE(app->isListening());
  RoomSnapshot snapshot = testing::gardenRoom();
  snapshot.writtenAt = platform::wallClockNow();
  ASSERT_TRUE(RoomSnapshotFile::write(snapshot, data));

  auto client = startClient(clientDirectory() + "/client.mjs");
  ASSERT_TRUE(client->started());
  const auto ancestry = ancestryBelow(client->pid());
  ASSERT_FALSE(ancestry.empty());
  // No guardian names a process here; whether the test itself runs under
  // an agent decides who the app says moved the lantern.
  EXPECT_EQ(RoomCaller::identify(ancestry, snapshot).handle(), nullptr);
  const auto agent = RoomRequest::agentKind(ancestry);
  const Json seen = finish(*client);
  expectReadings(seen, snapshot, ancestry, *platform::processWorkingDirectory(platform::currentProcessID()));
  expectSession(seen, agent ? std::string(agentKind::displayName(*agent)) : "An agent");
}

// The client runs under a name the agent test takes for Claude Code, and
// the room's Claude Code guardian "mine" names its process: look says that
// guardian is the caller.
TEST_F(SDKClient, KnowsWhichGuardianTheAgentIs) {
  app = std::make_unique<testing::FakeRoomAppServer>(RoomRequestSocket::url(data), testing::FakeRoomApp(state),
                                                     [] { return Time{1000}; });
  const std::string script = home / "claude.mjs";
  ASSERT_EQ(::symlink((clientDirectory() + "/client.mjs").c_str(), script.c_str()), 0);
  auto client = startClient(script);
  ASSERT_TRUE(client->started());
  const auto started = platform::processStartTime(client->pid());
  ASSERT_TRUE(started);

  RoomSnapshot snapshot = testing::gardenRoom();
  snapshot.writtenAt = platform::wallClockNow();
  for (auto& guardian : snapshot.guardians) {
    if (guardian.handle == "mine") guardian.process = ProcessReference{client->pid(), *started};
  }
  ASSERT_TRUE(RoomSnapshotFile::write(snapshot, data));
  const auto ancestry = ancestryBelow(client->pid());
  ASSERT_EQ(RoomCaller::identify(ancestry, snapshot), RoomCaller::guardian("mine"));

  const Json seen = finish(*client);
  expectReadings(seen, snapshot, ancestry, *platform::processWorkingDirectory(platform::currentProcessID()));
  expectSession(seen, "Claude Code");
}

}  // namespace sdkClientTests
}  // namespace
}  // namespace vessamire
