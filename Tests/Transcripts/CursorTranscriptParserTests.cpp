/*
 * Feeds single transcript lines to the parser and checks the activities they give and the state
 * they leave behind. The fixture keeps one parser, one state and two threads, a conversation and a
 * sub-agent of it; its read method passes a line with a made-up offset and stores the times of the
 * results apart from their text. A conversation reports nothing until a prompt with a readable
 * time has started its clock, so tests of other lines read such a prompt first. The last test
 * covers how a file path is turned into a thread.
 */
#include "Listeners/CursorTranscriptParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorTranscriptParserTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::describe;

using Thread = CursorTranscriptParser::Thread;

// A user line whose one text block holds the text.
std::string userLine(std::string_view text) {
  // No newline at the end, since the parser is given one line without its terminator.
  return testing::line({{"role", "user"}, {"message", {{"content", {{{"type", "text"}, {"text", text}}}}}}});
}

// The time is 14:05 UTC. The three spaces inside the query check that runs of white space become
// one space in the summary.
const std::string firstPrompt = userLine(
    "<user_info>\nToday is <timestamp>Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)</timestamp>\n</user_info>\n"
    "<user_query>\nfix   the login bug\n</user_query>");

// The state lives as long as the test, so each read continues where the one before left off, as
// successive lines of one file would.
class CursorTranscriptParserTest : public ::testing::Test {
 protected:
  // The offset only has to differ between lines, as it goes into the ids; it need not match the
  // sizes of the texts. The times are replaced at each read, so they belong to the latest line
  // alone.
  std::vector<std::string> read(const std::string& text, std::uint64_t offset, const Thread& thread,
                                std::optional<Time> writtenBy = std::nullopt) {
    auto activities = parser.activities(text, offset, thread, writtenBy, state);
    times.clear();
    for (const auto& activity : activities) times.push_back(activity.timestamp);
    return describe(activities);
  }

  CursorTranscriptParser parser{ToolCatalog::standard()};
  TranscriptState state;
  std::vector<Time> times;
  const Thread conversation{"c1", std::nullopt};
  const Thread subagent{"c1", "s9"};
};

TEST_F(CursorTranscriptParserTest, FirstPromptStartsTheConversation) {
  EXPECT_THAT(read(firstPrompt, 0, conversation),
              ElementsAre(R"(cursor:c1:start@0 cursor:c1 {"sessionStarted":{"agent":"cursor"}})",
                          R"(cursor:c1:@0 cursor:c1 {"promptSubmitted":{"summary":"fix the login bug"}})"));
  EXPECT_THAT(times, ElementsAre(testing::at("2025-03-04T14:05:00Z"), testing::at("2025-03-04T14:05:00Z")));
  EXPECT_EQ(state.sessionID, "cursor:c1");
  EXPECT_EQ(state.threadID, "c1");
  EXPECT_FALSE(state.isSidechain);
  // Announced once; the working directory is the listener's.
  state.workingDirectory = "/w";
  // The same line at another offset gives the prompt alone, because the state remembers that the
  // session was announced.
  EXPECT_THAT(read(firstPrompt, 400, conversation),
              ElementsAre(R"(cursor:c1:@400 cursor:c1 {"promptSubmitted":{"summary":"fix the login bug"}})"));
}

TEST_F(CursorTranscriptParserTest, NothingBeforeTheFirstPromptTime) {
  // The query is complete but has no timestamp tag, so the line cannot start the clock even with a
  // written-by time at hand.
  const auto timeless = userLine("<user_query>fix it</user_query>");
  const auto assistant = R"({"role":"assistant","message":{"content":[{"type":"tool_use","name":"Shell","input":{"command":"ls"}}]}})";
  // A written-by time never starts the clock.
  EXPECT_THAT(read(timeless, 0, conversation, testing::at("2025-03-04T14:00:00Z")), IsEmpty());
  EXPECT_THAT(read(assistant, 100, conversation, testing::at("2025-03-04T14:00:00Z")), IsEmpty());
  EXPECT_THAT(read(R"({"type":"turn_ended"})", 200, conversation), IsEmpty());
  // Held-back lines leave no trace in the clock or the announcement, so the first dated prompt can
  // still open the session. Its start id has offset 300, that of the line that started the clock,
  // not 0.
  EXPECT_EQ(state.lastTimestamp, std::nullopt);
  EXPECT_FALSE(state.isAnnounced);
  EXPECT_THAT(read(firstPrompt, 300, conversation), ElementsAre(::testing::StartsWith("cursor:c1:start@300 "),
                                                                ::testing::StartsWith("cursor:c1:@300 ")));
}

TEST_F(CursorTranscriptParserTest, ClockMovesOnlyForward) {
  read(firstPrompt, 0, conversation);
  const auto assistant = R"({"role":"assistant","message":{"content":[{"type":"text","text":"ok"}]}})";
  // The written-by time of 14:00 is before the prompt's 14:05 and is ignored; 14:07 is later and
  // moves the clock.
  read(assistant, 100, conversation, testing::at("2025-03-04T14:00:00Z"));
  EXPECT_EQ(state.lastTimestamp, testing::at("2025-03-04T14:05:00Z"));
  read(assistant, 200, conversation, testing::at("2025-03-04T14:07:00Z"));
  EXPECT_EQ(state.lastTimestamp, testing::at("2025-03-04T14:07:00Z"));
  // An older prompt time does not move it back.
  EXPECT_THAT(read(userLine("<timestamp>Mar 4, 2025, 1:00 PM (UTC)</timestamp>hi"), 300, conversation),
              ElementsAre(R"(cursor:c1:@300 cursor:c1 {"promptSubmitted":{"summary":""}})"));
  // 1:00 PM is an hour before the clock, so the prompt is still reported but dated 14:07. Its
  // summary is empty because the text stands outside the user_query tags.
  EXPECT_THAT(times, ElementsAre(testing::at("2025-03-04T14:07:00Z")));
  // A prompt whose time is impossible leaves the clock as it was.
  read(userLine("<timestamp>Feb 30, 2025, 10:00 PM (UTC)</timestamp>"), 400, conversation);
  EXPECT_EQ(state.lastTimestamp, testing::at("2025-03-04T14:07:00Z"));
}

TEST_F(CursorTranscriptParserTest, LinesOfTheConversation) {
  const struct {
    std::string line;
    std::uint64_t offset;
    // Block numbers count objects only: in the second case the nameless tool use takes 0, the
    // plain string takes none, and Grep, third in the list, gets 1. Its empty command is passed
    // over and search_term is preferred to path; an input that is no object gives an empty
    // summary, and a search_term that is a number yields to the description. The user role
    // outranks a turn_ended type, while the system role does not.
    std::vector<std::string> expected;
  } cases[] = {
      {R"({"role":"assistant","message":{"content":[{"type":"text","text":"Pushing."},{"type":"tool_use","name":"Shell","input":{"command":"git push"}}]}})",
       900,
       {R"(cursor:c1:@900.1 cursor:c1 {"toolUsed":{"name":"Shell","summary":"git push"}})",
        R"(cursor:c1:@900.1#codePushed cursor:c1 {"codePushed":{}})"}},
      {R"({"role":"assistant","message":{"content":[{"type":"tool_use","input":{"command":"ls"}},"x",{"type":"tool_use","name":"Grep","input":{"command":"","search_term":"retry policy","path":"/a"}},{"type":"tool_use","name":"Read","input":"/a"},{"type":"tool_use","name":"WebSearch","input":{"description":"d","search_term":7}}]}})",
       950,
       {R"(cursor:c1:@950.1 cursor:c1 {"toolUsed":{"name":"Grep","summary":"retry policy"}})",
        R"(cursor:c1:@950.2 cursor:c1 {"toolUsed":{"name":"Read","summary":""}})",
        R"(cursor:c1:@950.3 cursor:c1 {"toolUsed":{"name":"WebSearch","summary":"d"}})",
        R"(cursor:c1:@950.3#researchPerformed cursor:c1 {"researchPerformed":{}})"}},
      {R"({"type":"turn_ended"})", 1200, {R"(cursor:c1:@1200 cursor:c1 {"turnCompleted":{}})"}},
      {R"({"role":"system","type":"turn_ended"})", 1300, {R"(cursor:c1:@1300 cursor:c1 {"turnCompleted":{}})"}},
      {R"({"role":"user","type":"turn_ended","message":{"content":[]}})", 1400,
       {R"(cursor:c1:@1400 cursor:c1 {"promptSubmitted":{"summary":""}})"}},
      {userLine("\n<system_notification>Build finished</system_notification>"), 1500,
       {R"(cursor:c1:@1500 cursor:c1 {"promptSubmitted":{"summary":""}})"}},
      {R"({"role":"tool","message":{"content":[]}})", 1600, {}},
      {R"({"role":"assistant","message":"x"})", 1700, {}},
      {"not json", 1800, {}},
  };
  for (const auto& test : cases) {
    // A fresh state and a dated prompt before each case keep the cases independent and make sure
    // the clock runs, so an empty result comes from the line itself.
    state = {};
    read(firstPrompt, 0, conversation);
    EXPECT_EQ(read(test.line, test.offset, conversation), test.expected) << test.line;
  }
}

TEST_F(CursorTranscriptParserTest, SubAgentFileAddsOnlyToolUsesToTheConversation) {
  // The sub-agent's prompt is read for its time only: it starts the clock without an activity,
  // which lets the tool use after it be reported.
  const auto sub = [&](const std::string& text, std::uint64_t offset) { return read(text, offset, subagent); };
  EXPECT_THAT(sub(firstPrompt, 0), IsEmpty());
  EXPECT_EQ(state.lastTimestamp, testing::at("2025-03-04T14:05:00Z"));
  EXPECT_EQ(state.threadID, "s9");
  EXPECT_TRUE(state.isSidechain);
  // The session stays that of the parent conversation, and s9 before the @ keeps the id apart from
  // one at the same offset in the parent's own file.
  EXPECT_THAT(sub(R"({"role":"assistant","message":{"content":[{"type":"tool_use","name":"Shell","input":{"command":"gh pr create"}}]}})", 40),
              ElementsAre(R"(cursor:c1:s9@40.0 cursor:c1 {"toolUsed":{"name":"Shell","summary":"gh pr create"}})",
                          R"(cursor:c1:s9@40.0#pullRequestOpened cursor:c1 {"pullRequestOpened":{}})"));
  EXPECT_THAT(sub(R"({"type":"turn_ended"})", 80), IsEmpty());
  // Announcing is left to the conversation's own file, so this state stays unannounced even after
  // tool uses were reported.
  EXPECT_FALSE(state.isAnnounced);
}

TEST(CursorThread, OfATranscriptPath) {
  const std::string dir = "/h/.cursor/projects/p/agent-transcripts";
  // A path has to be <id>/<id>.jsonl or <id>/subagents/<name>.jsonl below the directory, with a
  // name that is not empty. It is normalised first, so /./c1/x/../c1.jsonl is read as
  // /c1/c1.jsonl.
  const struct {
    std::string file;
    std::optional<Thread> expected;
  } cases[] = {
      {dir + "/c1/c1.jsonl", Thread{"c1", std::nullopt}},
      {dir + "/c1/subagents/s9.jsonl", Thread{"c1", "s9"}},
      {dir + "/./c1/x/../c1.jsonl", Thread{"c1", std::nullopt}},
      {dir + "/c1/c2.jsonl", std::nullopt},
      {dir + "/c1.jsonl", std::nullopt},
      {dir + "/c1/subagents/deeper/s9.jsonl", std::nullopt},
      {dir + "/c1/notes/s9.jsonl", std::nullopt},
      {dir + "/c1/c1.json", std::nullopt},
      {dir + "/c1/subagents/.jsonl", std::nullopt},
      {"/elsewhere/c1/c1.jsonl", std::nullopt},
  };
  for (const auto& test : cases) EXPECT_EQ(Thread::of(test.file, dir), test.expected) << test.file;
  // A slash at the end of the directory makes no difference.
  EXPECT_EQ(Thread::of("/t/c1/c1.jsonl", "/t/"), (Thread{"c1", std::nullopt}));
}

}  // namespace cursorTranscriptParserTests
}  // namespace
}  // namespace vessamire
