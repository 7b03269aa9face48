/*
 * Checks how a request to rearrange the room, and the reply to it, travel as single lines of JSON,
 * how the requesting agent is found among its ancestor processes, and how many requests are let
 * through in a short time. A request is encoded to a line and must decode to an equal request,
 * while a malformed line gives no value instead of a partial one. The limiter remembers earlier
 * calls, so the order of the admit calls in its tests matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestLimiter.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomRequestTests {

using Step = RoomRequest::Step;

// The result is dereferenced without a check, so pass only text that is known to parse.
Json parsed(const std::string& text) { return *json::parse(text); }

TEST(RoomRequest, BuiltWithVersionOneAndTheAgentsCaseName) {
  const RoomRequest request(RoomRequest::Kind::arrange, {Step::move("armchair", 1, 2)}, AgentKind::openCode);
  EXPECT_EQ(request.version, 1);
  EXPECT_EQ(request.agent, "openCode");
  EXPECT_EQ(request.agentKind(), AgentKind::openCode);
  EXPECT_EQ(RoomRequest(RoomRequest::Kind::tidy, {}, std::nullopt).agent, std::nullopt);

  // The agent is kept as text, so a word that matches no kind can be stored; asking for the kind
  // then gives nothing.
  RoomRequest unknown = request;
  unknown.agent = "ClaudeCode";
  EXPECT_EQ(unknown.agentKind(), std::nullopt);
}

TEST(RoomRequest, LinesCarryOnlyTheFieldsThatArePresent) {
  const RoomRequest request(RoomRequest::Kind::arrange,
                            {Step::turn("floor-lamp", std::nullopt), Step::turn("armchair", Facing::backLeft),
                             Step::move("mat", -1, 3), Step::swap("a/b", "beanbag")},
                            std::nullopt);
  const std::string line = roomLine::encode(request);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // A turn without a facing and a request without an agent leave their keys out instead of writing
  // null. Both sides are compared as parsed values, so "a\/b" and "a/b" count as the same piece.
  EXPECT_EQ(parsed(line), parsed(R"({"version":1,"kind":"arrange","steps":[
      {"action":"turn","piece":"floor-lamp"},
      {"action":"turn","piece":"armchair","facing":"back-left"},
      {"action":"move","piece":"mat","column":-1,"row":3},
      {"action":"swap","piece":"a\/b","with":"beanbag"}]})"));
  EXPECT_EQ(roomLine::decodeRequest(line), request);
}

TEST(RoomRequest, DecodesInAnyKeyOrderAndRefusesUnknownWords) {
  struct Case {
    const char* line;
    std::optional<RoomRequest> request;
  };
  RoomRequest tidy(RoomRequest::Kind::tidy, {}, AgentKind::pi);
  RoomRequest versionTwo(RoomRequest::Kind::arrange, {Step::move("mat", 2, 2)}, std::nullopt);
  // The constructor sets version 1, so another version has to be assigned afterwards. Decoding
  // hands it on as it stands; RoomRequests::problem is what refuses it.
  versionTwo.version = 2;
  // The second line decodes because 2.0 is a whole number and a null facing counts as absent,
  // whereas a column of 2.5 makes the whole request fail. The steps key is required even for tidy,
  // which takes no steps.
  const Case cases[] = {
      {R"({"agent":"pi","steps":[],"kind":"tidy","version":1})", tidy},
      {R"({"steps":[{"row":2.0,"piece":"mat","action":"move","column":2,"facing":null}],"version":2,"kind":"arrange"})",
       versionTwo},
      {R"({"version":1,"kind":"rearrange","steps":[]})", std::nullopt},
      {R"({"version":1,"kind":"arrange","steps":[{"action":"spin","piece":"mat"}]})", std::nullopt},
      {R"({"version":1,"kind":"arrange","steps":[{"action":"turn","piece":"mat","facing":"left"}]})", std::nullopt},
      {R"({"version":1,"kind":"arrange","steps":[{"action":"move","piece":"mat","column":2.5,"row":1}]})", std::nullopt},
      {R"({"version":1,"kind":"tidy"})", std::nullopt},
      {R"({"kind":"tidy","steps":[]})", std::nullopt},
      {R"({"version":"1","kind":"tidy","steps":[]})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(roomLine::decodeRequest(c.line), c.request) << c.line;
}

TEST(RoomReply, NeedsAKnownStatusAndAMessage) {
  EXPECT_EQ(roomLine::decodeReply(R"({"message":"Done: x.","status":"done"})"),
            RoomReply(RoomReply::Status::done, "Done: x."));
  EXPECT_EQ(roomLine::decodeReply(R"({"status":"invalid","message":"a\/b"})"), RoomReply(RoomReply::Status::invalid, "a/b"));
  for (const char* line : {R"({"status":"done"})", R"({"message":"m"})", R"({"status":"ok","message":"m"})",
                           R"({"status":"done","message":null})", R"(["done","m"])", ""}) {
    EXPECT_EQ(roomLine::decodeReply(line), std::nullopt) << line;
  }
  const RoomReply reply(RoomReply::Status::refused, "Nothing was changed.");
  EXPECT_EQ(roomLine::decodeReply(roomLine::encode(reply)), reply);
}

RunningProcess process(int32_t pid, std::string name, std::vector<std::string> arguments = {}) {
  RunningProcess p;
  p.pid = pid;
  p.name = std::move(name);
  p.arguments = std::move(arguments);
  return p;
}

TEST(RoomRequest, TheRequestingAgentIsTheNearestAgentAncestor) {
  // The list runs from the nearest ancestor outwards: zsh is passed over, codex is the first agent
  // found, and claude further out does not count.
  const std::vector<RunningProcess> ancestry = {process(10, "zsh"), process(11, "codex"), process(12, "bash"),
                                                process(13, "claude")};
  EXPECT_EQ(RoomRequest::agentKind(ancestry), AgentKind::codex);
  // The name "node" says nothing about the agent, so it has to be recognised by the script path in
  // the arguments.
  EXPECT_EQ(RoomRequest::agentKind({process(10, "node", {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"})}),
            AgentKind::claudeCode);
  EXPECT_EQ(RoomRequest::agentKind({}), std::nullopt);
  EXPECT_EQ(RoomRequest::agentKind({process(1, "launchd"), process(2, "zsh")}), std::nullopt);
}

TEST(RoomRequestLimiter, AdmitsFiveInAnyTwoSeconds) {
  struct Case {
    Time at;
    bool admitted;
  };
  // Refused requests take no place in the window. At 2.0 it holds 0.1 to 0.4, four requests, so a
  // fifth fits; had 1.9 and 1.95 counted, there would be six.
  const std::vector<Case> table = {
      {0, true},    {0.1, true},  {0.2, true},  {0.3, true},  {0.4, true},
      {1.9, false},  // five in the last two seconds
      {1.95, false},
      {2.0, true},   // the request of time 0 has dropped out
      {2.05, false},
      {2.1, true},   // 0.1 has dropped out
      {4.5, true},   // everything before 2.5 has dropped out
  };
  RoomRequestLimiter limiter;
  for (const auto& c : table) EXPECT_EQ(limiter.admit(c.at), c.admitted) << c.at;
}

TEST(RoomRequestLimiter, ForgetsTimesAfterNowAndTimesThatAreNoNumber) {
  RoomRequestLimiter limiter;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.admit(100));
  EXPECT_FALSE(limiter.admit(100));
  // The clock went back: the five requests "at 100" no longer count.
  EXPECT_TRUE(limiter.admit(50));
  // Together with the one at 50 these make five, so the request at 51 is refused.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(limiter.admit(50.5));
  EXPECT_FALSE(limiter.admit(51));

  RoomRequestLimiter broken;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(broken.admit(std::nan("")));
  // Dates that are no number never fill the window for good.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(broken.admit(10));
  // The limit still holds after the odd times: the five requests at 10 fill the window.
  EXPECT_FALSE(broken.admit(10));
}

}  // namespace roomRequestTests
}  // namespace
}  // namespace vessamire
