// Parsers append a line's activities after what the caller's vector holds,
// leaving it untouched, and give the same activities as the returning form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/PiTranscriptParser.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace appendActivitiesTests {

const AgentActivity earlier{"earlier:1", "earlier", 7, events::TurnCompleted{}};

struct Line {
  std::string text;
  std::uint64_t offset;
};

// The lines appended one after the other to a vector that already holds
// `earlier`, with a state of their own.
std::vector<AgentActivity> appended(TranscriptParser& parser, const std::vector<Line>& lines) {
  std::vector<AgentActivity> out{earlier};
  TranscriptState state;
  for (const auto& line : lines) parser.appendActivities(line.text, line.offset, state, out);
  return out;
}

// The same lines through the returning form, with another state.
std::vector<AgentActivity> returned(TranscriptParser& parser, const std::vector<Line>& lines) {
  std::vector<AgentActivity> out{earlier};
  TranscriptState state;
  for (const auto& line : lines) {
    for (auto& activity : parser.activities(line.text, line.offset, state)) out.push_back(std::move(activity));
  }
  return out;
}

std::vector<std::string> ids(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> out;
  for (const auto& activity : activities) out.push_back(activity.id);
  return out;
}

TEST(AppendActivities, ByDefaultMovesTheReturnedActivitiesBehindTheHeldOnes) {
  PiTranscriptParser parser(ToolCatalog::standard());
  const std::vector<Line> lines = {
      {R"({"type":"session","id":"S","timestamp":"2025-03-01T12:00:00.000Z","cwd":"/w"})", 0},
      {R"({"type":"message","id":"E1","timestamp":"2025-03-01T12:00:01.000Z",)"
       R"("message":{"role":"user","content":"hello"}})",
       90},
  };
  const auto out = appended(parser, lines);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"earlier:1", "pi:S:start@0", "pi:S:E1"}));
  EXPECT_EQ(out, returned(parser, lines));
}

TEST(AppendActivities, ClaudeCodeWritesBehindTheHeldOnesAndSkipsLinesWithout) {
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  const std::string head = R"({"sessionId":"S","isSidechain":false,"timestamp":"2025-03-01T12:34:56Z","cwd":"/w",)";
  const std::vector<Line> lines = {
      {head + R"("type":"user","uuid":"U","message":{"content":"hi"}})", 0},
      // No timestamp: the line gives nothing.
      {R"({"type":"user","sessionId":"S","isSidechain":false,"uuid":"V","message":{"content":"x"}})", 100},
      {head + R"("type":"assistant","uuid":"A","message":{"role":"assistant","content":[)"
              R"({"type":"tool_use","id":"t1","name":"Bash","input":{"command":"git push"}},)"
              R"({"type":"tool_use","id":"t2","name":"AskUserQuestion","input":{"questions":[]}}]}})",
       200},
      {head + R"("type":"user","uuid":"R","message":{"content":[{"type":"tool_result","tool_use_id":"t2"}]}})", 400},
      {head + R"("type":"custom-title","customTitle":"Work"})", 600},
  };
  const auto out = appended(parser, lines);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"earlier:1", "claude-code:S:start@0", "claude-code:S:U",
                                                 "claude-code:S:t1", "claude-code:S:t1#codePushed",
                                                 "claude-code:S:t2", "claude-code:S:t2#waiting",
                                                 "claude-code:S:t2#answered", "claude-code:S:title@600"}));
  EXPECT_EQ(out.front(), earlier);
  EXPECT_EQ(out, returned(parser, lines));
}

TEST(AppendActivities, ClaudeCodeLeavesTheVectorAloneForAnUnreadableLine) {
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  const std::vector<AgentActivity> before{earlier};
  for (const char* text : {"", "{", R"({"type":"user"})", R"([1,2])"}) {
    std::vector<AgentActivity> out = before;
    TranscriptState state;
    parser.appendActivities(text, 0, state, out);
    EXPECT_EQ(out, before) << text;
  }
}

}  // namespace appendActivitiesTests
}  // namespace
}  // namespace vessamire
