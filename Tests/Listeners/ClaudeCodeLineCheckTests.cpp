// What the Claude Code reader makes of lines the full JSON parse would judge
// differently from a reader that skips what it does not need: malformed
// text, repeated keys; and the lines Claude Code writes when it compacts a
// conversation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Listeners/ClaudeCodeLine.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/TranscriptJSON.h"
#include "Listeners/TranscriptListener.h"
#include "ListenerTestSupport.h"
#include "Sessions/ToolCatalog.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeCodeLineCheckTests {

using testing::SteppedClocks;
using testing::TemporaryDirectory;

// The fields every qualifying line carries, then `rest` (members without braces).
std::string userLine(const std::string& rest) {
  // `rest` comes last, so a key repeated in it stands behind the one written here; the
  // repeated-key cases depend on that. It must not be empty, because the text before it ends in a
  // comma.
  return R"({"type":"user","sessionId":"S","isSidechain":false,"timestamp":"2025-03-01T12:34:56Z","cwd":"/w",)" + rest +
         "}";
}

// Renders each activity as its id and event name, with the summary in quotes added for tool uses
// only, as in: claude-code:S:T toolUsed "ls". Other summaries, such as a prompt's, do not show and
// have to be checked separately.
std::vector<std::string> ids(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> out;
  for (const auto& activity : activities) {
    out.push_back(activity.id + " " + std::string(eventName(activity.event)));
    if (const auto* used = std::get_if<events::ToolUsed>(&activity.event)) out.back() += " \"" + used->summary + "\"";
  }
  return out;
}

// Malformed values in places the parser does not read, each of which the
// full parse refuses.
const char* const malformedValues[] = {
    "tru", "nul", "[1,,2]", "{\"a\":1,}", "01", "1.", "\"\\x\"", "1e400", "-", "[1,]", "{\"a\" 1}", "\"\\ud800\"",
    "\"\\udc00x\"", "\"\\u12g4\"", "\"tab\there\"", "{\"a\":1 \"b\":2}", "[1 2]", "+1", ".5", "1e", "truex", "NaN",
};

TEST(ClaudeCodeLineChecks, AMalformedLineGivesNoActivities) {
  for (const char* value : malformedValues) {
    // The bad value sits behind everything that makes this line a prompt. A reader that acted on
    // the type, uuid and content as soon as it had them would already have reported the prompt, so
    // the verdict has to wait for the end of the line.
    const std::string text = userLine(R"("uuid":"U","message":{"content":"hi"},"k":)" + std::string(value));
    ASSERT_FALSE(TranscriptJSON::object(text).has_value()) << text;  // the full parse refuses it
    ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
    TranscriptState state;
    EXPECT_EQ(ids(parser.activities(text, 0, state)), std::vector<std::string>{}) << text;
    // The state outlives the line, so a refused line must not leave its session ID there either.
    EXPECT_FALSE(state.sessionID.has_value()) << text;
  }
  // The smallest: an object whose only member has no value.
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  EXPECT_TRUE(parser.activities(R"({"":}})", 0, state).empty());
  // Sound values in the same place change nothing.
  for (const char* value : {"true", "null", "[1,2]", "{\"a\":1}", "0", "-1.5e3", "\"\\u00e9\\/\"", "1e-400", "[]"}) {
    const std::string text = userLine(R"("uuid":"U","message":{"content":"hi"},"k":)" + std::string(value));
    // A new state for each value makes the session start appear every time, ahead of the prompt.
    TranscriptState fresh;
    EXPECT_EQ(ids(parser.activities(text, 0, fresh)),
              (std::vector<std::string>{"claude-code:S:start@0 sessionStarted", "claude-code:S:U promptSubmitted"}))
        << text;
  }
}

// The reader accepts exactly the lines the full parse accepts as objects.
TEST(ClaudeCodeLineChecks, TheReaderAcceptsWhatTheFullParseAccepts) {
  // The strings with a NUL are joined from pieces because a plain literal converted to std::string
  // would end at the NUL. Of the two long numbers, 300 nines still fit in a double and 400 do not.
  std::vector<std::string> texts = {
      "{}", " {\"a\" : [ 1 , {\"b\":null} ] }\r", "\xEF\xBB\xBF{}", "{}x", "{} {}", "", " ", "[]", "\"x\"", "{\"a\":1}}",
      "{\"message\":{\"content\":[{\"input\":{\"command\":[1,]}}]}}", "{\"message\":{\"content\":[{\"type\":\"text\",}]}}",
      "{\"message\":{\"content\":\"a\\qb\"}}", "{\"message\":{\"stop_reason\":\"end\\u00\"}}", "{\"a\":\"\x01\"}",
      "{\"n\":" + std::string(400, '9') + "}", "{\"n\":" + std::string(300, '9') + "}", "{\"n\":-0}", "{\"n\":1E+2}",
      // A NUL byte ends the text for the full parse, but it counts the
      // brackets behind it too (outside strings).
      std::string("{}") + '\0' + "x]", std::string("{}") + '\0' + std::string(513, '['),
      std::string("{}") + '\0' + std::string(512, '['), std::string("{}") + '\0' + '"' + std::string(513, '[') + '"',
  };
  for (const char* value : malformedValues) texts.push_back("{\"k\":" + std::string(value) + "}");
  // One reader and one result serve all the texts, so anything left over from a refused text could
  // upset the next comparison.
  claudeCode::LineReader reader;
  claudeCode::TranscriptLine read;
  for (const auto& text : texts) {
    // No verdict is written out here: the full parse is the reference. If what it accepts changes,
    // the reader has to change with it.
    EXPECT_EQ(reader.read(text, read), TranscriptJSON::object(text).has_value()) << text;
  }
}

TEST(ClaudeCodeLineChecks, TheLastOfARepeatedKeyCounts) {
  // `input` is spliced in as raw text, so a case can close the object and add a second "input"
  // member behind it.
  const auto toolUse = [](const std::string& input) {
    return R"({"type":"assistant","sessionId":"S","isSidechain":false,"timestamp":"2025-03-01T12:34:56Z","uuid":"A",)"
           R"("message":{"content":[{"type":"tool_use","id":"T","name":"Bash","input":)" +
           input + "}]}}";
  };
  // The push check must look at the final command: "git push" followed by "ls" gives only the tool
  // use, while the reverse order adds codePushed. The last two cases override a good type or
  // isSidechain with an unsuitable one, and the line then gives nothing.
  const struct {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {toolUse(R"({"command":"git push","command":"ls"})"), {"claude-code:S:T toolUsed \"ls\""}},
      {toolUse(R"({"command":"ls","command":"git push"})"),
       {"claude-code:S:T toolUsed \"git push\"", "claude-code:S:T#codePushed codePushed"}},
      // An empty last value leaves the next key of the preference list.
      {toolUse(R"({"description":"Run it","command":"git push","command":""})"), {"claude-code:S:T toolUsed \"Run it\""}},
      {toolUse(R"({"command":"git push"},"input":{})"), {"claude-code:S:T toolUsed \"\""}},
      {userLine(R"("uuid":"U","message":{"content":"first"},"message":{"content":"second"})"),
       {"claude-code:S:U promptSubmitted"}},
      {userLine(R"("uuid":"U","message":{"content":"hi"},"type":"system")"), {}},
      {userLine(R"("uuid":"U","message":{"content":"hi"},"isSidechain":"no")"), {}},
  };
  for (const auto& test : cases) {
    ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
    TranscriptState state;
    // With the session already announced, the lists hold only what the line itself gives, without
    // a session start.
    state.isAnnounced = true;
    const auto activities = parser.activities(test.text, 0, state);
    EXPECT_EQ(ids(activities), test.expected) << test.text;
  }
  // The table cannot tell which of the two messages won, since `ids` leaves out prompt summaries.
  // This reads the summary itself.
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  state.isAnnounced = true;
  const auto second = parser.activities(userLine(R"("uuid":"U","message":{"content":"first"},"message":{"content":"second"})"), 0, state);
  // Stops the test here if nothing came back, as the next line reads the first element.
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(std::get<events::PromptSubmitted>(second[0].event).summary, "second");
}

// Claude Code 2.1 ends a compaction with a user line that carries the
// conversation's summary.
TEST(ClaudeCodeCompaction, TheSummaryLineIsNoPrompt) {
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  state.isAnnounced = true;
  // Stands for a question asked earlier and still unanswered; the tool result in the third line
  // below answers it.
  state.openQuestions = {"Q1"};
  const std::string boundary =
      R"({"parentUuid":null,"logicalParentUuid":"p9","isSidechain":false,"userType":"external","cwd":"/w","sessionId":"S",)"
      R"("version":"2.1.3","gitBranch":"main","type":"system","subtype":"compact_boundary","content":"Conversation compacted",)"
      R"("isMeta":false,"timestamp":"2025-03-01T12:34:56Z","uuid":"b1","level":"info","compactMetadata":{"trigger":"auto","preTokens":155321}})";
  const std::string summary =
      R"({"parentUuid":"b1","isSidechain":false,"userType":"external","cwd":"/w","sessionId":"S","version":"2.1.3","gitBranch":"main",)"
      R"("type":"user","message":{"role":"user","content":"This session is being continued from a previous conversation that ran out of context. )"
      R"(The conversation is summarized below:\nAnalysis:\n1. The user asked for a cache."},"isVisibleInTranscriptOnly":true,)"
      R"("isCompactSummary":true,"uuid":"c1","timestamp":"2025-03-01T12:35:00Z"})";
  // The summary flag and a tool result together in one line, to show that the flag suppresses the
  // prompt text but not the rest of the content.
  const std::string summaryWithResult =
      R"({"parentUuid":"b1","isSidechain":false,"userType":"external","cwd":"/w","sessionId":"S","version":"2.1.3","type":"user",)"
      R"("message":{"role":"user","content":[{"type":"text","text":"This session is being continued from a previous conversation."},)"
      R"({"type":"tool_result","tool_use_id":"Q1","content":"Yes"}]},"isCompactSummary":true,"uuid":"c2","timestamp":"2025-03-01T12:35:01Z"})";
  // The three lines share one state, so this also shows that neither the boundary nor the plain
  // summary closes Q1: it is still open when its result arrives.
  EXPECT_TRUE(parser.activities(boundary, 0, state).empty());
  EXPECT_TRUE(parser.activities(summary, 400, state).empty());
  EXPECT_EQ(ids(parser.activities(summaryWithResult, 900, state)),
            std::vector<std::string>{"claude-code:S:Q1#answered questionAnswered"});
  // Without the flag the same text is an ordinary prompt.
  std::string plain = summary;
  // 23 is the length of the text being replaced. Should the summary line above lose that member,
  // find gives npos and replace throws, so the test cannot pass on unchanged text.
  plain.replace(plain.find("\"isCompactSummary\":true"), 23, "\"isCompactSummary\":false");
  EXPECT_EQ(ids(parser.activities(plain, 400, state)), std::vector<std::string>{"claude-code:S:c1 promptSubmitted"});
}

TEST(ClaudeCodeCompaction, ACompactionRunShowsNoSubAgent) {
  const ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  // The rule needs both the subagents folder and the acompact- prefix. The ordinary run below also
  // starts with an a after "agent-", so matching that letter alone would hide it.
  EXPECT_FALSE(parser.isTranscript("/p/-w/S/subagents/agent-acompact-3f2a1b.jsonl"));
  EXPECT_TRUE(parser.isTranscript("/p/-w/S/subagents/agent-a3f2a1b.jsonl"));
  EXPECT_TRUE(parser.isTranscript("/p/-w/agent-acompact-3f2a1b.jsonl"));  // only sub-agent transcripts are runs

  TemporaryDirectory home;
  const std::string root = home / "projects";
  // Members common to the sub-agent lines. It ends in a comma, so more members must follow
  // wherever it is inserted.
  const std::string sidechain =
      R"("isSidechain":true,"userType":"external","cwd":"/w","sessionId":"S","version":"2.1.3","gitBranch":"main",)";
  home.write("projects/-w/S.jsonl", userLine(R"("uuid":"u1","message":{"content":"Go on"})") + "\n");
  // A user line and an assistant reply, each well formed and marked as a sidechain, so the file is
  // not passed over for want of readable content.
  home.write("projects/-w/S/subagents/agent-acompact-3f2a1b.jsonl",
             R"({"parentUuid":null,)" + sidechain +
                 R"("agentId":"acompact-3f2a1b","type":"user","message":{"role":"user","content":"Your task is to create a detailed summary of the conversation so far."},"uuid":"k1","timestamp":"2025-03-01T12:34:57Z"})" +
                 "\n" + R"({"parentUuid":"k1",)" + sidechain +
                 R"("agentId":"acompact-3f2a1b","type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"<analysis>The user asked for a cache.</analysis>"}],"stop_reason":null},"uuid":"k2","timestamp":"2025-03-01T12:35:00Z"})" +
                 "\n");
  // An ordinary run beside the compaction run. It must show up, which proves that the other is
  // missing for being a compaction and not because sub-agents went unread.
  home.write("projects/-w/S/subagents/agent-a77.jsonl",
             R"({"parentUuid":null,)" + sidechain +
                 R"("agentId":"a77","type":"user","message":{"role":"user","content":"Map it"},"uuid":"s1","timestamp":"2025-03-01T12:34:58Z"})" +
                 "\n");

  SteppedClocks clock;
  // The listener's clock and the time given to poll both come from wholeUnixNow, so they agree
  // even though the timestamps inside the lines are fixed.
  clock.wallSeconds = static_cast<std::int64_t>(testing::wholeUnixNow());
  TranscriptListener listener(root, std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()), 6 * 3600,
                              clock.clocks());
  // The whole list is compared, so any activity from the acompact run would fail the test. The
  // sub-agent's id joins the parent session S, the run a77 and the line's uuid s1.
  EXPECT_EQ(ids(listener.poll(TimeBase::fromUnixSeconds(testing::wholeUnixNow()))),
            (std::vector<std::string>{"claude-code:S:start@0 sessionStarted", "claude-code:S:u1 promptSubmitted",
                                      "claude-code:S:subagent:a77:s1 subAgentUpdated"}));
}

}  // namespace claudeCodeLineCheckTests
}  // namespace
}  // namespace vessamire
