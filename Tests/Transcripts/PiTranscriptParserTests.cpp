/*
 * Checks how pi session lines become activities, first line by line against the parser and then
 * from real files through the transcript listener. A session header has to come first; it fills
 * the state, and the later lines take session, title and working directory from there. Tool calls
 * are reported at once, but a push or a pull request waits in the state under its call id until
 * the result arrives. Since that waiting list is part of the state, a test that reuses the parser
 * for independent cases has to reset the state before each of them.
 */
#include "Listeners/PiTranscriptParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Listeners/TranscriptListener.h"
#include "TemporaryDirectory.h"
#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace piTranscriptParserTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::describe;

// Has no newline, so tests that write it to a file must add one.
constexpr const char* headerLine =
    R"({"type":"session","version":3,"id":"S","timestamp":"2025-03-01T12:00:00.000Z","cwd":"/w"})";

// A line of the given kind with a readable timestamp and the given fields.
std::string entry(std::string_view type, std::string_view fields) {
  // The time is fixed one second after the header's. Without fields the comma is left out as well,
  // so that the line stays valid JSON.
  return R"({"type":")" + std::string(type) + R"(","timestamp":"2025-03-01T12:00:01.000Z")" +
         (fields.empty() ? "" : "," + std::string(fields)) + "}";
}

// Parser and state last for one test; lines passed to the at method follow one another in the same
// session.
class PiTranscriptParserTest : public ::testing::Test {
 protected:
  std::vector<std::string> at(const std::string& text, std::uint64_t offset) {
    return describe(parser.activities(text, offset, state));
  }
  // Gives a line a new session of its own. The default offset of 512 turns up in ids such as @512
  // when an entry has no usable id.
  std::vector<std::string> afterHeader(const std::string& text, std::uint64_t offset = 512) {
    state = {};
    at(headerLine, 0);
    return at(text, offset);
  }

  PiTranscriptParser parser{ToolCatalog::standard()};
  TranscriptState state;
};

TEST_F(PiTranscriptParserTest, HeaderOpensTheSessionOnce) {
  const auto activities = parser.activities(headerLine, 0, state);
  EXPECT_THAT(describe(activities),
              ElementsAre(R"(pi:S:start@0 pi:S {"sessionStarted":{"agent":"pi","workingDirectory":"/w"}})"));
  EXPECT_EQ(activities.at(0).timestamp, testing::at("2025-03-01T12:00:00Z"));
  EXPECT_EQ(state.threadID, "S");
  // A second header in the same file is ignored as a whole: neither its id nor its directory
  // replaces the first.
  EXPECT_THAT(at(R"({"type":"session","id":"S2","timestamp":"2025-03-01T12:00:00Z","cwd":"/x"})", 90), IsEmpty());
  EXPECT_EQ(state.sessionID, "pi:S");
  EXPECT_EQ(state.workingDirectory, "/w");
}

// A pi session file without its header (say, the header line was lost):
// nothing is reported until a header with an id arrives.
TEST_F(PiTranscriptParserTest, LinesBeforeTheHeaderGiveNothing) {
  // Beside ordinary entries without a header there are headers that do not qualify: without a
  // time, with a number as time, with an empty id and without one.
  const std::string lines[] = {
      entry("message", R"("id":"E1","message":{"role":"user","content":"hello"})"),
      entry("session_info", R"("name":"Fix")"),
      R"({"type":"session","id":"S","cwd":"/w"})",
      R"({"type":"session","id":"S","timestamp":1740830400,"cwd":"/w"})",
      R"({"type":"session","id":"","timestamp":"2025-03-01T12:00:00Z"})",
      R"({"type":"session","timestamp":"2025-03-01T12:00:00Z"})",
      "not json",
      R"(["session"])",
  };
  for (const auto& text : lines) {
    EXPECT_THAT(at(text, 0), IsEmpty()) << text;
    // Comparing the whole state shows that a refused line leaves nothing behind, which is also why
    // the loop needs no reset.
    EXPECT_EQ(state, TranscriptState{}) << text;
  }
  // The start id has the offset of the header that was accepted, wherever in the file it stands.
  EXPECT_THAT(at(R"({"type":"session","id":"S","timestamp":"2025-03-01T12:00:00Z"})", 400),
              ElementsAre(R"(pi:S:start@400 pi:S {"sessionStarted":{"agent":"pi"}})"));
}

TEST_F(PiTranscriptParserTest, SessionInfoSetsChangesAndClearsTheTitle) {
  at(headerLine, 0);
  // The double space and the line break each become one space. A title is sent as another
  // sessionStarted that repeats agent and directory, with an id of its own marked title@.
  EXPECT_THAT(at(entry("session_info", R"("name":"Fix  login\nbug")"), 300),
              ElementsAre(R"(pi:S:title@300 pi:S {"sessionStarted":{"agent":"pi","title":"Fix login bug","workingDirectory":"/w"}})"));
  // The name equals the title once that was tidied, so nothing is sent; the comparison is with the
  // stored form and not with the raw text of the earlier line.
  EXPECT_THAT(at(entry("session_info", R"("name":"Fix login bug")"), 350), IsEmpty());
  EXPECT_THAT(at(entry("session_info", R"("name":"Ship it")"), 400),
              ElementsAre(R"(pi:S:title@400 pi:S {"sessionStarted":{"agent":"pi","title":"Ship it","workingDirectory":"/w"}})"));
  // An empty name removes the title, and the activity goes out without one to say so.
  EXPECT_THAT(at(entry("session_info", R"("name":"")"), 450),
              ElementsAre(R"(pi:S:title@450 pi:S {"sessionStarted":{"agent":"pi","workingDirectory":"/w"}})"));
  EXPECT_EQ(state.title, std::nullopt);
  // An entry without a name, arriving when there is no title, changes nothing and is silent.
  EXPECT_THAT(at(entry("session_info", ""), 500), IsEmpty());
}

TEST_F(PiTranscriptParserTest, MessageLines) {
  // Prompt ids use the entry's id and fall back to the offset when it is missing or empty. Text
  // blocks are joined with a space, and a prompt of nothing but white space is dropped. The stop
  // reasons stop, aborted, error and length end the turn, after any tool calls of the same
  // message; toolUse does not, since the agent goes on, nor does a reason that is no string. A
  // tool result's stopReason is ignored.
  const struct {
    std::string line;
    std::vector<std::string> expected;
  } cases[] = {
      {entry("message", R"("id":"E1","message":{"role":"user","content":[{"type":"text","text":"hello"},{"type":"image","data":"x"}]})"),
       {R"(pi:S:E1 pi:S {"promptSubmitted":{"summary":"hello"}})"}},
      {entry("message", R"("id":"E1","message":{"role":"user","content":"hello"})"),
       {R"(pi:S:E1 pi:S {"promptSubmitted":{"summary":"hello"}})"}},
      {entry("message", R"("id":"E1","message":{"role":"user","content":[{"type":"text","text":"a"},{"type":"text","text":"b\nc"}]})"),
       {R"(pi:S:E1 pi:S {"promptSubmitted":{"summary":"a b c"}})"}},
      {entry("message", R"("message":{"role":"user","content":"hello"})"),
       {R"(pi:S:@512 pi:S {"promptSubmitted":{"summary":"hello"}})"}},
      {entry("message", R"("id":"","message":{"role":"user","content":"hello"})"),
       {R"(pi:S:@512 pi:S {"promptSubmitted":{"summary":"hello"}})"}},
      {entry("message", R"("id":"E1","message":{"role":"user","content":"  \n "})"), {}},
      {entry("message", R"("id":"E1","message":{"role":"user","content":{"text":"hello"}})"), {}},
      {entry("message", R"("id":"E1","message":{"role":"toolResult","content":"ok","stopReason":"stop"})"), {}},
      {entry("message", R"("id":"E1","message":{"content":"hello"})"), {}},
      {entry("message", R"("id":"E1","message":"hello")"), {}},
      {entry("model_change", R"("id":"E1","provider":"x")"), {}},
      {entry("message",
             R"("id":"E2","message":{"role":"assistant","stopReason":"toolUse","content":[)"
             R"({"type":"thinking","thinking":"hm"},)"
             R"({"type":"toolCall","id":"c1","name":"bash","arguments":{"command":"git push"}},)"
             R"({"type":"toolCall","id":"c2","name":"read","arguments":{"path":"/a.txt"}}]})"),
       {R"(pi:S:E2:c1 pi:S {"toolUsed":{"name":"bash","summary":"git push"}})",
        R"(pi:S:E2:c2 pi:S {"toolUsed":{"name":"read","summary":"/a.txt"}})"}},
      {entry("message",
             R"("id":"E3","message":{"role":"assistant","stopReason":"stop","content":[)"
             R"({"type":"toolCall","id":"c1","name":"grep","arguments":{"command":"","path":"/x","pattern":"p"}},)"
             R"({"type":"toolCall","name":"bash","arguments":{"command":"git push"}},)"
             R"({"type":"toolCall","id":"c3","name":"","arguments":{}},)"
             R"({"type":"toolCall","id":"c4","name":"ls","arguments":"-la"}]})"),
       {R"(pi:S:E3:c1 pi:S {"toolUsed":{"name":"grep","summary":"/x"}})",
        R"(pi:S:E3:c4 pi:S {"toolUsed":{"name":"ls","summary":""}})",
        R"(pi:S:E3 pi:S {"turnCompleted":{}})"}},
      {entry("message", R"("id":"E4","message":{"role":"assistant","stopReason":"aborted","content":"done"})"),
       {R"(pi:S:E4 pi:S {"turnCompleted":{}})"}},
      {entry("message", R"("id":"E4","message":{"role":"assistant","stopReason":"error"})"),
       {R"(pi:S:E4 pi:S {"turnCompleted":{}})"}},
      {entry("message", R"("id":"E4","message":{"role":"assistant","stopReason":"length","content":[]})"),
       {R"(pi:S:E4 pi:S {"turnCompleted":{}})"}},
      {entry("message", R"("id":"E4","message":{"role":"assistant","stopReason":"toolUse","content":[{"type":"text","text":"x"}]})"), {}},
      {entry("message", R"("id":"E4","message":{"role":"assistant","stopReason":7})"), {}},
  };
  // The push in the E2 case gives only its tool use here, because no result follows it. In E3 the
  // calls lacking an id or a name are skipped, and the empty command of grep gives way to its
  // path, which comes before the pattern.
  for (const auto& test : cases) EXPECT_EQ(afterHeader(test.line), test.expected) << test.line;
}

// pi writes a call's outcome as a later "toolResult" message: a push or a
// pull request counts only when that result is no error.
TEST_F(PiTranscriptParserTest, MilestonesWaitForTheCallsResult) {
  // Two calls in one message, of which only the push can become a milestone; the ls call shows
  // that other results leave the waiting one alone.
  const std::string call = entry(
      "message",
      R"("id":"E2","message":{"role":"assistant","stopReason":"toolUse","content":[)"
      R"({"type":"toolCall","id":"call_push","name":"bash","arguments":{"command":"git push nowhere main"}},)"
      R"({"type":"toolCall","id":"call_ls","name":"bash","arguments":{"command":"ls"}}]})");
  // isError is inserted as raw JSON, so a case can pass the string "false" as well as the boolean;
  // empty text leaves the key out.
  const auto result = [](std::string_view callID, std::string_view isError) {
    return R"({"type":"message","id":"E3","parentId":"E2","timestamp":"2025-03-01T12:00:09.000Z","message":{"role":"toolResult","toolCallId":")" +
           std::string(callID) +
           R"(","toolName":"bash","content":[{"type":"text","text":"fatal: 'nowhere' does not appear to be a git repository\n\nCommand exited with code 128"}])" +
           (isError.empty() ? "" : R"(,"isError":)" + std::string(isError)) + R"(,"timestamp":1740830409000}})";
  };
  const struct {
    std::string line;
    std::vector<std::string> expected;
    // The number of calls still waiting after the result. A result for the push removes it
    // whatever the outcome, but only a boolean false counts as success: a missing or quoted value
    // is treated as failure. A result with an unknown or empty call id removes nothing.
    size_t stillPending;
  } cases[] = {
      {result("call_push", "false"), {R"(pi:S:E2:call_push#codePushed pi:S {"codePushed":{}})"}, 0},
      {result("call_push", "true"), {}, 0},
      {result("call_push", ""), {}, 0},
      {result("call_push", R"("false")"), {}, 0},
      {result("call_ls", "false"), {}, 1},
      {result("call_other", "false"), {}, 1},
      {result("", "false"), {}, 1},
  };
  for (const auto& test : cases) {
    EXPECT_THAT(afterHeader(call), ElementsAre(R"(pi:S:E2:call_push pi:S {"toolUsed":{"name":"bash","summary":"git push nowhere main"}})",
                                               R"(pi:S:E2:call_ls pi:S {"toolUsed":{"name":"bash","summary":"ls"}})"));
    // Makes sure the push is waiting before the result is read; otherwise an empty outcome would
    // prove nothing.
    ASSERT_EQ(state.pendingMilestones.size(), 1u);
    const auto activities = parser.activities(test.line, 900, state);
    EXPECT_EQ(describe(activities), test.expected) << test.line;
    // A milestone has the id of the call but the time of the result, 12:00:09, as that is when the
    // success became known.
    for (const auto& activity : activities) EXPECT_EQ(activity.timestamp, testing::at("2025-03-01T12:00:09Z"));
    EXPECT_EQ(state.pendingMilestones.size(), test.stillPending) << test.line;
  }
  // A result is used once.
  afterHeader(call);
  EXPECT_THAT(at(result("call_push", "false"), 900), ElementsAre(R"(pi:S:E2:call_push#codePushed pi:S {"codePushed":{}})"));
  // The first result took the call off the list, so a repeated one finds nothing to confirm.
  EXPECT_THAT(at(result("call_push", "false"), 1000), IsEmpty());
}

TEST_F(PiTranscriptParserTest, CallsWaitingForResultsAreBounded) {
  // Taken from the parser's own limits, so the test still fits when the number changes.
  const size_t limit = PiTranscriptParser::Limits::standard.pendingCalls;
  at(headerLine, 0);
  // Each index gives an entry and a call id of its own, so a milestone can be traced back to the
  // call it belongs to.
  const auto call = [](size_t index) {
    return entry("message", R"("id":"E)" + std::to_string(index) +
                                R"(","message":{"role":"assistant","stopReason":"toolUse","content":[{"type":"toolCall","id":"c)" +
                                std::to_string(index) + R"(","name":"bash","arguments":{"command":"gh pr create --fill"}}]})");
  };
  // The result has no entry id of its own; the expected milestone ids are therefore built from the
  // call alone.
  const auto result = [](size_t index) {
    return entry("message", R"("message":{"role":"toolResult","toolCallId":"c)" + std::to_string(index) +
                                R"(","toolName":"bash","content":[],"isError":false})");
  };
  // One call more than the limit is made. Each still reports its tool use, since the bound
  // concerns only the waiting list.
  for (size_t index = 0; index <= limit; ++index) EXPECT_EQ(at(call(index), 100 + index).size(), 1u);
  EXPECT_EQ(state.pendingMilestones.size(), limit);
  // The oldest call was forgotten; the next oldest still counts.
  EXPECT_THAT(at(result(0), 5000), IsEmpty());
  // Index 1 is the oldest call left and index limit the newest, so both ends of the list are
  // checked.
  EXPECT_THAT(at(result(1), 5001), ElementsAre(R"(pi:S:E1:c1#pullRequestOpened pi:S {"pullRequestOpened":{}})"));
  EXPECT_THAT(at(result(limit), 5002),
              ElementsAre("pi:S:E" + std::to_string(limit) + ":c" + std::to_string(limit) +
                          R"(#pullRequestOpened pi:S {"pullRequestOpened":{}})"));
  // Two of the waiting calls were answered; the result for the forgotten call took nothing away.
  EXPECT_EQ(state.pendingMilestones.size(), limit - 2);
}

TEST_F(PiTranscriptParserTest, AcceptsEveryJSONLinesFile) {
  // Only the file name counts: it needs the extension .jsonl and something before it, so .jsonl
  // alone is refused.
  EXPECT_TRUE(parser.isTranscript("/s/--w--/2025-03-01T12-00-00_S.jsonl"));
  EXPECT_FALSE(parser.isTranscript("/s/--w--/2025-03-01T12-00-00_S.json"));
  EXPECT_FALSE(parser.isTranscript("/s/.jsonl"));
}

// A realistic pi session read from a real file through the transcript listener.
TEST(PiSessionFiles, SessionThroughTheListener) {
  testing::TemporaryDirectory sessions;
  // The lines form one chain from the header to the closing message. The model change in second
  // place gives no activity, so the six expected ones come from the other lines, in file order.
  const std::vector<std::string> lines = {
      headerLine,
      R"({"type":"model_change","id":"a1","parentId":null,"timestamp":"2025-03-01T12:00:00.100Z","provider":"anthropic","modelId":"claude-sonnet-4"})",
      R"({"type":"message","id":"a2","parentId":"a1","timestamp":"2025-03-01T12:00:02.000Z","message":{"role":"user","content":[{"type":"text","text":"Open a PR for the fix"}],"timestamp":1740830402000}})",
      R"({"type":"message","id":"a3","parentId":"a2","timestamp":"2025-03-01T12:00:05.000Z","message":{"role":"assistant","content":[{"type":"text","text":"Opening it."},{"type":"toolCall","id":"toolu_1","name":"bash","arguments":{"command":"gh pr create --fill"}}],"stopReason":"toolUse"}})",
      R"({"type":"message","id":"a4","parentId":"a3","timestamp":"2025-03-01T12:00:09.000Z","message":{"role":"toolResult","toolCallId":"toolu_1","toolName":"bash","content":[{"type":"text","text":"https://example.test/pull/1"}],"isError":false}})",
      R"({"type":"session_info","id":"a5","parentId":"a4","timestamp":"2025-03-01T12:00:10.000Z","name":"PR for the fix"})",
      R"({"type":"message","id":"a6","parentId":"a5","timestamp":"2025-03-01T12:00:12.000Z","message":{"role":"assistant","content":[{"type":"text","text":"Done."}],"stopReason":"stop"}})",
  };
  std::string bytes;
  std::vector<std::string> offsets;
  for (const auto& text : lines) {
    // The offset is noted before the line is added. Only the title needs it, as offsets[5],
    // because the messages have ids of their own and the header is at 0.
    offsets.push_back(std::to_string(bytes.size()));
    bytes += text + "\n";
  }
  sessions.write("--w--/2025-03-01T12-00-00-000Z_S.jsonl", bytes);

  // The window of 1e12 seconds keeps the file from being skipped as old history, whatever its
  // modification time.
  TranscriptListener listener(sessions.path(), std::make_unique<PiTranscriptParser>(ToolCatalog::standard()), 1e12);
  // Call and result are read in the same poll here, so the milestone appears right after the tool
  // use.
  const auto activities = listener.poll(testing::at("2025-03-01T12:01:00Z"));
  EXPECT_THAT(describe(activities),
              ElementsAre(R"(pi:S:start@0 pi:S {"sessionStarted":{"agent":"pi","workingDirectory":"/w"}})",
                          R"(pi:S:a2 pi:S {"promptSubmitted":{"summary":"Open a PR for the fix"}})",
                          R"(pi:S:a3:toolu_1 pi:S {"toolUsed":{"name":"bash","summary":"gh pr create --fill"}})",
                          R"(pi:S:a3:toolu_1#pullRequestOpened pi:S {"pullRequestOpened":{}})",
                          "pi:S:title@" + offsets[5] +
                              R"( pi:S {"sessionStarted":{"agent":"pi","title":"PR for the fix","workingDirectory":"/w"}})",
                          R"(pi:S:a6 pi:S {"turnCompleted":{}})"));
  ASSERT_EQ(activities.size(), 6u);
  EXPECT_EQ(activities[2].timestamp, testing::at("2025-03-01T12:00:05Z"));
  // The pull request counts when its result says it succeeded.
  EXPECT_EQ(activities[3].timestamp, testing::at("2025-03-01T12:00:09Z"));
  // With the call answered, no file is left for which the listener still awaits something.
  EXPECT_TRUE(listener.awaitedFiles().empty());
}

// A call and its result often arrive in different reads of the file; a
// failed push (git exits 128, pi marks the result as an error) counts for
// nothing, a successful one once.
TEST(PiSessionFiles, ResultInALaterReadDecidesTheMilestone) {
  testing::TemporaryDirectory sessions;
  const std::string file = "--w--/2025-03-01T12-00-00-000Z_S.jsonl";
  // The remote goes into the command and so into the summary, which tells the two pushes apart.
  const auto push = [](std::string_view id, std::string_view callID, std::string_view remote, std::string_view time) {
    return R"({"type":"message","id":")" + std::string(id) + R"(","parentId":"b1","timestamp":"2025-03-01T12:00:)" +
           std::string(time) +
           R"(.000Z","message":{"role":"assistant","content":[{"type":"toolCall","id":")" + std::string(callID) +
           R"(","name":"bash","arguments":{"command":"git push )" + std::string(remote) +
           R"( main"}}],"api":"openai-completions","provider":"local","model":"scripted","stopReason":"toolUse","timestamp":1740830405000}})" +
           "\n";
  };
  // Here isError is written as a real boolean, the form that can confirm a push.
  const auto result = [](std::string_view id, std::string_view callID, bool isError, std::string_view time) {
    return R"({"type":"message","id":")" + std::string(id) + R"(","parentId":"b2","timestamp":"2025-03-01T12:00:)" +
           std::string(time) + R"(.000Z","message":{"role":"toolResult","toolCallId":")" + std::string(callID) +
           R"(","toolName":"bash","content":[{"type":"text","text":"done"}],"isError":)" + (isError ? "true" : "false") +
           R"(,"timestamp":1740830406000}})" + "\n";
  };
  // Only the call is in the file so far, so the first poll reports the tool use and leaves the
  // push waiting in the file's state.
  sessions.write(file, std::string(headerLine) + "\n" + push("b2", "call_1", "nowhere", "05"));
  TranscriptListener listener(sessions.path(), std::make_unique<PiTranscriptParser>(ToolCatalog::standard()), 1e12);
  EXPECT_THAT(describe(listener.poll(testing::at("2025-03-01T12:01:00Z"))),
              ElementsAre(R"(pi:S:start@0 pi:S {"sessionStarted":{"agent":"pi","workingDirectory":"/w"}})",
                          R"(pi:S:b2:call_1 pi:S {"toolUsed":{"name":"bash","summary":"git push nowhere main"}})"));

  // The error result drops the first push without an activity, and the second push in the same
  // read begins to wait. Only its tool use is reported.
  sessions.append(file, result("b3", "call_1", true, "06") + push("b4", "call_2", "origin", "07"));
  EXPECT_THAT(describe(listener.poll(testing::at("2025-03-01T12:01:01Z"))),
              ElementsAre(R"(pi:S:b4:call_2 pi:S {"toolUsed":{"name":"bash","summary":"git push origin main"}})"));

  // The result names call_2, read one poll earlier, so the waiting list has to survive between
  // polls. The milestone bears the call's entry id b4, not b5, the id of the result.
  sessions.append(file, result("b5", "call_2", false, "08"));
  EXPECT_THAT(describe(listener.poll(testing::at("2025-03-01T12:01:02Z"))),
              ElementsAre(R"(pi:S:b4:call_2#codePushed pi:S {"codePushed":{}})"));
}

}  // namespace piTranscriptParserTests
}  // namespace
}  // namespace vessamire
