/*
 * Feeds hand-built transcript lines to the Claude Code parser and compares the activities that
 * come back, written out as short strings. Small builders make the JSON, and the fixture passes
 * each line with a byte offset and a TranscriptState that carries session, title, time and open
 * questions from one line to the next. The order of calls therefore matters: the first good line
 * announces the session, and later ones build on it. The last tests go past the parser to the line
 * reader below it and to a listener polling real files in a temporary tree.
 */
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/ClaudeCodeLine.h"

#include <gtest/gtest.h>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Listeners/TranscriptListener.h"
#include "ListenerTestSupport.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeCodeTranscriptTests {

using testing::SteppedClocks;
using testing::TemporaryDirectory;

// Must stay equal to the default timestamp that line() writes, because parsed times are compared
// with it. The title test counts from here too: 12:40:00 is base + 304.
const Time base = TimeBase::fromUnixSeconds(1740832496);  // 2025-03-01T12:34:56Z

// A transcript line: the fields every qualifying line carries, then `extra`.
std::string line(const std::string& type, const Json& extra = Json::object(), bool sidechain = false) {
  Json object = {{"type", type},
                 {"sessionId", "S"},
                 {"isSidechain", sidechain},
                 {"timestamp", "2025-03-01T12:34:56Z"},
                 {"cwd", "/w"}};
  // Runs after the defaults are set, so `extra` can replace them as well as add keys: {"type", 3}
  // overwrites the type given as an argument.
  for (const auto& [key, value] : extra.items()) object[key] = value;
  // erase returns the iterator behind the removed entry, so the loop steps forward itself only
  // when it keeps one. Just top-level nulls are dropped; a null inside `message` would stay.
  for (auto it = object.begin(); it != object.end();) {
    it = it->is_null() ? object.erase(it) : std::next(it);  // null in `extra` removes a key
  }
  // dump() without an indent gives a single line and escapes line breaks inside strings, so the
  // result is one transcript record. It has no newline at its end; the listener test adds that
  // itself.
  return object.dump();
}

// `input` may be any JSON value, not just an object, which lets a test pass a bare string where
// the parser expects fields.
Json toolUse(const std::string& id, const std::string& name, const Json& input) {
  return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}};
}
// What ties a result to its tool use is `tool_use_id`, so it must repeat the id given to
// toolUse(). The content is fixed.
Json toolResult(const std::string& id) { return {{"type", "tool_result"}, {"tool_use_id", id}, {"content", "ok"}}; }
Json textBlock(const std::string& text) { return {{"type", "text"}, {"text", text}}; }
// A JSON array (a braced list of one JSON value would copy the value).
Json array(std::vector<Json> items) { return Json(std::move(items)); }
// A null stop reason leaves the key out altogether instead of writing a JSON null, so the parser
// meets a message without `stop_reason`.
Json message(std::vector<Json> content, const Json& stopReason = nullptr) {
  Json out = {{"role", "assistant"}, {"content", array(std::move(content))}};
  if (!stopReason.is_null()) out["stop_reason"] = stopReason;
  return out;
}

// The payload of an event as the tests compare it.
struct Payload {
  // Absent optional fields print as "-", so an expected string can tell a missing title from an
  // empty one.
  std::string operator()(const events::SessionStarted& e) const {
    return " cwd=" + e.workingDirectory.value_or("-") + " title=" + e.title.value_or("-");
  }
  std::string operator()(const events::PromptSubmitted& e) const { return " \"" + e.summary + "\""; }
  std::string operator()(const events::ToolUsed& e) const { return " " + e.name + " \"" + e.summary + "\""; }
  // Shows only whether a question is attached, not what it holds. A test that cares about its
  // content has to read the event itself.
  std::string operator()(const events::WaitingForUser& e) const {
    return " \"" + e.reason.value_or("-") + "\"" + (e.question ? " with question" : " without question");
  }
  std::string operator()(const events::SubAgentUpdated& e) const {
    return " " + e.update.id + " label=" + e.update.label.value_or("-") + " " +
           std::string(rawValue(e.update.phase));
  }
  // Catches the events that have no overload of their own, such as turnCompleted. An exact
  // overload above is preferred to this template. An event type added later compiles without a
  // change here, but its fields stay out of the comparison.
  std::string operator()(const auto&) const { return ""; }
};

// Each payload brings its own leading space, so an event without one ends cleanly after its name,
// as in "claude-code:S:A turnCompleted". Session id and timestamp are not in the text and need
// checks of their own.
std::string describe(const AgentActivity& activity) {
  return activity.id + " " + std::string(eventName(activity.event)) + std::visit(Payload{}, activity.event);
}

// Keeps the order of the activities, so an expected list also fixes which one comes first.
std::vector<std::string> describeAll(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> out;
  for (const auto& activity : activities) out.push_back(describe(activity));
  return out;
}

// GoogleTest builds a new fixture for each test, so `state` starts empty every time. Within one
// test it carries over from line to line, and the table tests therefore reset it themselves for
// each row.
class ClaudeCodeParserTest : public ::testing::Test {
 protected:
  // The offset matters because it ends up in ids: session starts and title changes always carry it
  // here, and other events use it when the line has no uuid. The call also updates `state`, so
  // parsing a line twice may give different results.
  std::vector<std::string> parse(const std::string& text, std::uint64_t offset = 0) {
    return describeAll(parser.activities(text, offset, state));
  }
  // A state whose session has been announced already.
  void announce() { parse(line("user", {{"uuid", "U0"}, {"message", {{"content", "first"}}}})); }

  ClaudeCodeTranscriptParser parser{ToolCatalog::standard()};
  TranscriptState state;
};

using Described = std::vector<std::string>;

// Covers both kinds of id: the start takes its id from the offset ("start@0"), the prompt from the
// line's uuid ("U"). One line yields two activities, with the start first.
TEST_F(ClaudeCodeParserTest, FirstLineAnnouncesTheSessionAndItsPrompt) {
  const auto activities = parser.activities(line("user", {{"uuid", "U"}, {"message", {{"content", "hi"}}}}), 0, state);
  EXPECT_EQ(describeAll(activities),
            (Described{"claude-code:S:start@0 sessionStarted cwd=/w title=-", "claude-code:S:U promptSubmitted \"hi\""}));
  // describe() leaves these two fields out, so they are checked here for both activities.
  for (const auto& activity : activities) {
    EXPECT_EQ(activity.sessionID, "claude-code:S");
    EXPECT_EQ(activity.timestamp, base);
  }
  EXPECT_EQ(state.sessionID, "claude-code:S");
  EXPECT_EQ(state.workingDirectory, "/w");
  EXPECT_TRUE(state.isAnnounced);
  // The same kind of line now gives the prompt alone, because `isAnnounced` was set by the first
  // call.
  EXPECT_EQ(parse(line("user", {{"uuid", "U2"}, {"message", {{"content", "again"}}}})),
            (Described{"claude-code:S:U2 promptSubmitted \"again\""}));
}

// A line that gives no activity can still change the state. With a bad `isSidechain` both session
// id and time are stored, with a bad timestamp just the session id. Without a usable session id or
// type, or when the text is not exactly one JSON object, nothing is stored.
TEST_F(ClaudeCodeParserTest, LinesFailingTheGatesGiveNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> sessionID;  // stored even so
    std::optional<Time> lastTimestamp;
  };
  // Used by the rows that add text around a good line, so the addition alone is what makes them
  // fail.
  const Json prompt = {{"message", {{"content", "hi"}}}};
  const Case cases[] = {
      {"no isSidechain", line("user", {{"isSidechain", nullptr}, {"message", {{"content", "hi"}}}}), "claude-code:S", base},
      {"isSidechain not a boolean", line("user", {{"isSidechain", "false"}, {"message", {{"content", "hi"}}}}),
       "claude-code:S", base},
      {"no timestamp", line("user", {{"timestamp", nullptr}, {"message", {{"content", "hi"}}}}), "claude-code:S",
       std::nullopt},
      {"unreadable timestamp", line("user", {{"timestamp", "soon"}, {"message", {{"content", "hi"}}}}),
       "claude-code:S", std::nullopt},
      {"no session id", line("user", {{"sessionId", nullptr}, {"message", {{"content", "hi"}}}}), std::nullopt,
       std::nullopt},
      {"empty session id", line("user", {{"sessionId", ""}, {"message", {{"content", "hi"}}}}), std::nullopt,
       std::nullopt},
      {"type not a string", line("user", {{"type", 3}, {"message", {{"content", "hi"}}}}), std::nullopt, std::nullopt},
      {"malformed", R"({"type":"user","sessionId":"S","isSidechain":false,"timestamp":"2025-03-01T12:34:56Z")",
       std::nullopt, std::nullopt},
      {"trailing text", line("user", prompt) + " {}", std::nullopt, std::nullopt},
      {"an array", "[" + line("user", prompt) + "]", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A state of its own for each row; otherwise a session id stored by one row would still be
    // there in the next and hide a missing one.
    TranscriptState fresh;
    EXPECT_TRUE(parser.activities(c.text, 0, fresh).empty()) << c.name;
    EXPECT_EQ(fresh.sessionID, c.sessionID) << c.name;
    EXPECT_EQ(fresh.lastTimestamp, c.lastTimestamp) << c.name;
    EXPECT_FALSE(fresh.isAnnounced) << c.name;
  }
}

// Summaries are trimmed, lose their tags but keep the text between them, and join text blocks with
// a space: "a", an image and "b" give "a b". A tool result among the blocks suppresses the prompt.
// Interruptions and local command output end the turn instead. Blank content gives no event, while
// a task notification gives a prompt with an empty summary.
TEST_F(ClaudeCodeParserTest, PromptsOfUserLines) {
  struct Case {
    const char* name;
    Json extra;
    Described expected;
  };
  // Longer than the summary limit: 200 characters come back as 119 plus an ellipsis, 120 in all.
  // The ellipsis is one character but three bytes in UTF-8.
  const std::string longPrompt(200, 'x');
  const Case cases[] = {
      {"plain", {{"uuid", "U"}, {"message", {{"content", "  fix the tests \n"}}}},
       {"claude-code:S:U promptSubmitted \"fix the tests\""}},
      {"no uuid", {{"message", {{"content", "hi"}}}}, {"claude-code:S:@1234 promptSubmitted \"hi\""}},
      {"blanks only", {{"uuid", "U"}, {"message", {{"content", " \n\t "}}}}, {}},
      {"tags", {{"uuid", "U"}, {"message", {{"content", "<command-name>/x</command-name> go"}}}},
       {"claude-code:S:U promptSubmitted \"/x go\""}},
      {"interrupted", {{"uuid", "U"}, {"message", {{"content", "[Request interrupted by user]"}}}},
       {"claude-code:S:U turnCompleted"}},
      {"local command output", {{"uuid", "U"}, {"message", {{"content", "<local-command-stdout>done</local-command-stdout>"}}}},
       {"claude-code:S:U turnCompleted"}},
      {"task notification", {{"uuid", "U"}, {"message", {{"content", "<task-notification>x</task-notification>"}}}},
       {"claude-code:S:U promptSubmitted \"\""}},
      {"text blocks", {{"uuid", "U"}, {"message", {{"content", array({textBlock("a"), {{"type", "image"}}, textBlock("b")})}}}},
       {"claude-code:S:U promptSubmitted \"a b\""}},
      {"tool result and text", {{"uuid", "U"}, {"message", {{"content", array({toolResult("T9"), textBlock("b")})}}}}, {}},
      {"meta", {{"uuid", "U"}, {"isMeta", true}, {"message", {{"content", "injected"}}}}, {}},
      {"long", {{"uuid", "U"}, {"message", {{"content", longPrompt}}}},
       {"claude-code:S:U promptSubmitted \"" + std::string(119, 'x') + "\xE2\x80\xA6\""}},
      {"content of another type", {{"uuid", "U"}, {"message", {{"content", 5}}}}, {}},
      {"message not an object", {{"uuid", "U"}, {"message", "hi"}}, {}},
  };
  for (const auto& c : cases) {
    // Each row starts from a clean state that is then announced, so no sessionStarted appears in
    // the expected lists.
    state = TranscriptState{};
    announce();
    // The offset 1234 shows up only in the row without a uuid, as "@1234".
    EXPECT_EQ(parse(line("user", c.extra), 1234), c.expected) << c.name;
  }
}

// Follows one question through its life: the tool use opens it, the matching tool result closes
// it, and a repeated result finds nothing left to close.
TEST_F(ClaudeCodeParserTest, AQuestionWaitsUntilItsToolResultArrives) {
  announce();
  const Json input = {
      {"questions",
       {{{"question", "Which database?"},
         {"header", "Storage"},
         {"multiSelect", false},
         {"options", {{{"label", "SQLite"}, {"description", "local"}}, {{"label", "Postgres"}}}}}}}};
  const auto activities = parser.activities(
      line("assistant", {{"uuid", "A1"}, {"message", message({toolUse("T1", "AskUserQuestion", input)}, "tool_use")}}),
      100, state);
  // Both ids are built from the tool use id T1, not from the line's uuid A1. That lets the later
  // answer be named after the same question.
  EXPECT_EQ(describeAll(activities), (Described{"claude-code:S:T1 toolUsed AskUserQuestion \"\"",
                                                "claude-code:S:T1#waiting waitingForUser \"Question for you\" with question"}));
  // Has to be an ASSERT, since the next line indexes the second element.
  ASSERT_EQ(activities.size(), 2u);
  const auto& waiting = std::get<events::WaitingForUser>(activities[1].event);
  // The described text says only "with question", so the parsed question is compared here with the
  // one built directly from the same input.
  EXPECT_EQ(waiting.question, AgentQuestion::claudeCode("AskUserQuestion", input));
  // Holds the bare tool use id, without the session prefix, as that is what a tool result refers
  // to.
  EXPECT_EQ(state.openQuestions, (std::set<std::string>{"T1"}));

  const std::string answer = line("user", {{"uuid", "U5"}, {"message", {{"content", array({toolResult("T1")})}}}});
  EXPECT_EQ(parse(answer), (Described{"claude-code:S:T1#answered questionAnswered"}));
  EXPECT_TRUE(state.openQuestions.empty());
  // The first answer removed T1 from `openQuestions`, so the same line again gives no second
  // questionAnswered. It gives no prompt either, because its content is a tool result.
  EXPECT_EQ(parse(answer), Described{});
}

// A plan waits by the same route as a question, with another reason text. This line has neither
// uuid nor stop reason, which does no harm because both ids come from the tool use.
TEST_F(ClaudeCodeParserTest, APlanWaitsForReview) {
  announce();
  const Json input = {{"plan", "# Plan\n1. Do it"}};
  EXPECT_EQ(parse(line("assistant", {{"message", message({toolUse("P1", "ExitPlanMode", input)})}})),
            (Described{"claude-code:S:P1 toolUsed ExitPlanMode \"\"",
                       "claude-code:S:P1#waiting waitingForUser \"Plan ready for review\" with question"}));
}

// A recognised command or tool adds a second activity right after the toolUsed one, with the
// milestone's name as a suffix to the same id. The summary comes from one input field: for T5
// `path` is taken over `pattern`. Line breaks and runs of blanks in it become one space, so T9
// reads "/a b".
TEST_F(ClaudeCodeParserTest, ToolUsesWithTheirSummariesAndMilestones) {
  struct Case {
    const char* name;
    Json blocks;
    Described expected;
  };
  // One block is written Json::array({...}): clang reads a braced list of
  // one json as that json, g++ as an array of it.
  const Case cases[] = {
      {"git push through Bash",
       Json::array({toolUse("T2", "Bash", {{"command", "git push origin main"}, {"description", "Push"}})}),
       {"claude-code:S:T2 toolUsed Bash \"git push origin main\"", "claude-code:S:T2#codePushed codePushed"}},
      {"pull request", Json::array({toolUse("T3", "Bash", {{"command", "cd r && gh pr create --fill"}})}),
       {"claude-code:S:T3 toolUsed Bash \"cd r && gh pr create --fill\"",
        "claude-code:S:T3#pullRequestOpened pullRequestOpened"}},
      {"research", Json::array({toolUse("T4", "WebSearch", {{"query", "simdjson padding"}})}),
       {"claude-code:S:T4 toolUsed WebSearch \"simdjson padding\"",
        "claude-code:S:T4#researchPerformed researchPerformed"}},
      {"preferred key order",
       Json::array({toolUse("T5", "Grep", {{"path", "/src"}, {"pattern", "TODO"}, {"query", ""}})}),
       {"claude-code:S:T5 toolUsed Grep \"/src\""}},
      {"fixed summary", Json::array({toolUse("T6", "StructuredOutput", {{"command", "ignored"}})}),
       {"claude-code:S:T6 toolUsed StructuredOutput \"Gave its answer\""}},
      {"input not an object", Json::array({toolUse("T7", "Read", "x")}), {"claude-code:S:T7 toolUsed Read \"\""}},
      {"unnamed and text blocks skipped",
       {textBlock("thinking"), {{"type", "tool_use"}, {"id", "T8"}, {"name", ""}}, toolUse("T9", "Read", {{"file_path", "/a\n  b"}})},
       {"claude-code:S:T9 toolUsed Read \"/a b\""}},
  };
  for (const auto& c : cases) {
    state = TranscriptState{};
    announce();
    // `blocks` must be a JSON array, since message() takes a vector and the array is converted to
    // one. The stop reason "tool_use" adds no turnCompleted to any row.
    EXPECT_EQ(parse(line("assistant", {{"uuid", "A"}, {"message", message(c.blocks, "tool_use")}})), c.expected)
        << c.name;
  }
}

// A turn ends on "end_turn" or "stop_sequence", or on a system line with the subtype
// "turn_duration". A tool use in the same message outweighs "end_turn": that row gives the
// toolUsed activity and no turnCompleted.
TEST_F(ClaudeCodeParserTest, EndsOfTurns) {
  struct Case {
    const char* name;
    std::string text;
    Described expected;
  };
  const Case cases[] = {
      {"end_turn", line("assistant", {{"uuid", "A"}, {"message", message({textBlock("Done.")}, "end_turn")}}),
       {"claude-code:S:A turnCompleted"}},
      {"stop_sequence", line("assistant", {{"message", message({textBlock("Done.")}, "stop_sequence")}}),
       {"claude-code:S:@7 turnCompleted"}},
      {"tool use", line("assistant", {{"uuid", "A"}, {"message", message({toolUse("T", "Read", Json::object())}, "end_turn")}}),
       {"claude-code:S:T toolUsed Read \"\""}},
      {"other stop reason", line("assistant", {{"uuid", "A"}, {"message", message({textBlock("…")}, "max_tokens")}}), {}},
      {"turn duration", line("system", {{"uuid", "Y"}, {"subtype", "turn_duration"}}), {"claude-code:S:Y turnCompleted"}},
      {"other system line", line("system", {{"uuid", "Y"}, {"subtype", "compact"}}), {}},
      {"other type", line("summary", {{"uuid", "Y"}}), {}},
  };
  for (const auto& c : cases) {
    state = TranscriptState{};
    announce();
    // Offset 7 stands in for the missing uuid in the stop_sequence row, whose id becomes "@7".
    EXPECT_EQ(parse(c.text, 7), c.expected) << c.name;
  }
}

TEST_F(ClaudeCodeParserTest, TitlesWaitForTheStartThenReannounce) {
  // The session is not announced yet, so the title is only stored. It goes out with the start that
  // the next user line triggers.
  EXPECT_EQ(parse(line("custom-title", {{"customTitle", "Refactor"}}), 0), Described{});
  EXPECT_EQ(state.title, "Refactor");
  EXPECT_TRUE(state.titleIsCustom);
  EXPECT_EQ(parse(line("user", {{"uuid", "U"}, {"message", {{"content", "go"}}}}), 50),
            (Described{"claude-code:S:start@50 sessionStarted cwd=/w title=Refactor", "claude-code:S:U promptSubmitted \"go\""}));
  // A generated title never replaces the custom one here; it neither changes the state nor
  // produces an activity.
  EXPECT_EQ(parse(line("ai-title", {{"aiTitle", "Generated"}}), 90), Described{});
  EXPECT_EQ(state.title, "Refactor");
  // Setting the title it already has is no change, so nothing is announced again.
  EXPECT_EQ(parse(line("custom-title", {{"customTitle", "Refactor"}}), 95), Described{});

  // Moves the latest seen time to 12:40:00, which the title line below then borrows.
  const std::string later = line("user", {{"uuid", "U2"}, {"timestamp", "2025-03-01T12:40:00Z"}, {"message", {{"content", "x"}}}});
  parse(later, 100);
  // A title line without a timestamp of its own uses the latest one seen.
  const auto activities =
      parser.activities(line("custom-title", {{"customTitle", "Parser work"}, {"timestamp", nullptr}}), 200, state);
  EXPECT_EQ(describeAll(activities), (Described{"claude-code:S:title@200 sessionStarted cwd=/w title=Parser work"}));
  ASSERT_EQ(activities.size(), 1u);
  // From 12:34:56 to 12:40:00 is 5 minutes 4 seconds, or 304 seconds. A plain `base` here would
  // mean the time of the first line was used.
  EXPECT_EQ(activities[0].timestamp, base + 304);
}

// Without a custom title, each newer generated one replaces the last and re-announces the session.
// An empty one is ignored.
TEST_F(ClaudeCodeParserTest, GeneratedTitlesUntilTheUserSetsOne) {
  parse(line("ai-title", {{"aiTitle", "First guess"}}));
  // The prompt follows in the same result, so only the first activity is compared.
  EXPECT_EQ(parse(line("user", {{"uuid", "U"}, {"message", {{"content", "go"}}}}), 10).front(),
            "claude-code:S:start@10 sessionStarted cwd=/w title=First guess");
  EXPECT_EQ(parse(line("ai-title", {{"aiTitle", "Better guess"}}), 20),
            (Described{"claude-code:S:title@20 sessionStarted cwd=/w title=Better guess"}));
  EXPECT_FALSE(state.titleIsCustom);
  EXPECT_EQ(parse(line("ai-title", {{"aiTitle", ""}}), 30), Described{});
}

// The test creates none of these files, so the paths alone decide. A metadata file is named only
// for an "agent-" transcript inside a "subagents" folder, by replacing ".jsonl" with ".meta.json".
TEST(ClaudeCodeSideFiles, SubAgentTranscriptsHaveMetaFiles) {
  const ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  EXPECT_EQ(parser.metadataFile("/p/-w/S/subagents/agent-a1.jsonl"), "/p/-w/S/subagents/agent-a1.meta.json");
  EXPECT_EQ(parser.metadataFile("/p/-w/S/subagents/other.jsonl"), std::nullopt);
  EXPECT_EQ(parser.metadataFile("/p/-w/S/agents/agent-a1.jsonl"), std::nullopt);
  EXPECT_EQ(parser.metadataFile("/p/-w/S.jsonl"), std::nullopt);
  EXPECT_TRUE(parser.isTranscript("/p/-w/S.jsonl"));
  EXPECT_FALSE(parser.isTranscript("/p/-w/S.json"));
  EXPECT_FALSE(parser.isTranscript("/p/-w/agent-a1.meta.json"));

  struct Case {
    std::string bytes;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {R"({"description":"Find the flaky test","agentType":"Explore"})", "Find the flaky test"},
      {R"({"description":"","agentType":"Explore"})", "Explore"},
      {Json{{"description", std::string(80, 'd')}}.dump(), std::string(59, 'd') + "\xE2\x80\xA6"},
      {R"({"description":"   "})", std::nullopt},
      {R"({"other":1})", "kept"},
      {"not json", "kept"},
  };
  for (const auto& c : cases) {
    TranscriptState state;
    // A label set beforehand separates "left alone" from "cleared". Unreadable bytes or an object
    // with neither key leave it, while a description of blanks clears it. An empty description
    // falls back to the agent type, and 80 characters are cut to 59 plus an ellipsis.
    state.subAgentLabel = "kept";
    parser.apply(c.bytes, state);
    EXPECT_EQ(state.subAgentLabel, c.label) << c.bytes;
  }
}

// A sub-agent's lines report its phase in place of prompts and turn ends. Text without a stop
// reason means replied, a tool use means working, and "end_turn" or the SubagentHandback tool
// means finished. Meta lines, bare tool results and system lines give nothing.
TEST_F(ClaudeCodeParserTest, PhasesOfASubAgent) {
  state.subAgentLabel = "Explorer";
  // Takes `extra` by value because it adds the agent id to it. The `true` marks the line as a
  // sidechain one; the last step calls line() directly to leave the agent id out.
  auto sub = [](const std::string& type, Json extra) {
    extra["agentId"] = "a1";
    return line(type, extra, true);
  };
  struct Step {
    std::string text;
    Described expected;
  };
  const Step steps[] = {
      {sub("user", {{"uuid", "s1"}, {"message", {{"content", "Find it"}}}}),
       {"claude-code:S:subagent:a1:s1 subAgentUpdated a1 label=Explorer working"}},
      {sub("assistant", {{"uuid", "s2"}, {"message", message({textBlock("Looking")})}}),
       {"claude-code:S:subagent:a1:s2 subAgentUpdated a1 label=Explorer replied"}},
      {sub("assistant", {{"uuid", "s3"}, {"message", message({toolUse("X1", "Bash", {{"command", "git push"}})})}}),
       {"claude-code:S:X1 toolUsed Bash \"git push\"", "claude-code:S:X1#codePushed codePushed",
        "claude-code:S:subagent:a1:s3 subAgentUpdated a1 label=Explorer working"}},
      {sub("user", {{"uuid", "s4"}, {"isMeta", true}, {"message", {{"content", "meta"}}}}), {}},
      {sub("assistant", {{"message", message({textBlock(""), {{"type", "thinking"}}})}}),
       {"claude-code:S:subagent:a1:@9 subAgentUpdated a1 label=Explorer working"}},
      {sub("assistant", {{"uuid", "s6"}, {"message", message({toolUse("X2", "AskUserQuestion", Json::object()),
                                                              toolUse("X3", "SubagentHandback", Json::object())})}}),
       {"claude-code:S:X2 toolUsed AskUserQuestion \"\"", "claude-code:S:X3 toolUsed SubagentHandback \"\"",
        "claude-code:S:subagent:a1:s6 subAgentUpdated a1 label=Explorer finished"}},
      {sub("user", {{"uuid", "s7"}, {"message", {{"content", array({toolResult("X3")})}}}}), {}},
      {sub("system", {{"uuid", "s8"}, {"subtype", "turn_duration"}}), {}},
      {sub("assistant", {{"uuid", "s9"}, {"message", message({textBlock("All done")}, "end_turn")}}),
       {"claude-code:S:subagent:a1:s9 subAgentUpdated a1 label=Explorer finished"}},
      {line("assistant", {{"uuid", "s10"}, {"message", message({textBlock("x")})}}, true), {}},  // no agentId
  };
  // The steps share one state and run in order, unlike the tables above. Offset 9 appears as "@9"
  // in the step without a uuid.
  for (const auto& step : steps) EXPECT_EQ(parse(step.text, 9), step.expected) << step.text;
  EXPECT_TRUE(state.isSidechain);
  // Not even a run of valid sub-agent lines announces the session; that is left to the main
  // transcript.
  EXPECT_FALSE(state.isAnnounced);
  EXPECT_TRUE(state.openQuestions.empty());  // sub-agents' questions are not the user's
}

TEST_F(ClaudeCodeParserTest, ReadsDeepNestingBigNumbersAndEscapes) {
  // Values the parser does not read are still checked as the full parse
  // checks them: nesting up to its limit and numbers beyond 64 bits pass,
  // deeper nesting does not.
  const auto nested = [](std::size_t depth) {
    std::string text = line("user", {{"uuid", "U"}, {"message", {{"content", "hi"}}}});
    // Position 1 is just behind the opening brace, and the trailing comma joins the new member to
    // the first existing one. Depth 3 would insert "deep":[[[]]], which is four levels with the
    // line's own object.
    text.insert(1, "\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + ",");
    return text;
  };
  const auto big = line("user", {{"uuid", "V"}, {"message", {{"content", "big"}}}});
  std::string bigNumber = big;
  // The integer has 30 digits, more than 64 bits can hold, and -1.5e-400 is too small for a
  // double. Neither may cause the line to be rejected.
  bigNumber.insert(1, "\"n\":123456789012345678901234567890,\"f\":-1.5e-400,");
  // The line's own braces are the first level.
  EXPECT_EQ(parse(nested(1100)), Described{});
  // One level too many: the limit's worth of brackets plus the enclosing object. With one bracket
  // fewer, the next check passes.
  EXPECT_EQ(parse(nested(json::Limits::standard.nesting)), Described{});
  // sessionStarted still appears, so the two rejected lines before it did not mark the session as
  // announced.
  EXPECT_EQ(parse(nested(json::Limits::standard.nesting - 1)),
            (Described{"claude-code:S:start@0 sessionStarted cwd=/w title=-", "claude-code:S:U promptSubmitted \"hi\""}));
  EXPECT_EQ(parse(bigNumber), (Described{"claude-code:S:V promptSubmitted \"big\""}));
  // Escaped keys and texts read the same either way.
  EXPECT_EQ(parse(R"({"\u0074ype":"user","sessionId":"S","isSidechain":false,"timestamp":"2025-03-01T12:34:56Z","uuid":"W","message":{"content":"caf\u00e9 \"x\" \ud83d\ude00"}})"),
            (Described{"claude-code:S:W promptSubmitted \"café \"x\" 😀\""}));
}

// Reads the same text twice, once with spare capacity behind it and once without, and expects
// identical results. Then come texts the reader must refuse: an array, an unclosed object, and a
// second value after the first.
TEST(ClaudeCodeLineReader, ReadsTheLineInPlaceOrFromACopy) {
  claudeCode::LineReader reader;
  claudeCode::TranscriptLine read;
  // Not const, because its capacity is raised below. The 5000-character `toolUseResult` is not
  // looked at by any check; the reader has to get past it to deliver the rest.
  std::string ordinary = line("assistant", {{"uuid", "A"}, {"toolUseResult", {{"stdout", std::string(5000, 'o')}}},
                                            {"message", message({toolUse("T", "Bash", {{"command", "ls"}})}, "tool_use")}});
  const std::string tight = ordinary;  // no room behind it: read from a copy
  ordinary.reserve(ordinary.size() + 64);  // as the tailer hands lines over
  // Holds pointers, since copies of the strings need not keep the reserved capacity that sets the
  // two cases apart.
  for (const std::string* text : std::vector<const std::string*>{&ordinary, &tight}) {
    ASSERT_TRUE(reader.read(*text, read));
    EXPECT_EQ(read.type, "assistant");
    EXPECT_EQ(read.uuid, "A");
    EXPECT_EQ(read.isSidechain, false);
    // Also shows that the reader clears its output: `read` is reused, so blocks left from the
    // first pass would make this 2. It guards the indexing below as well.
    ASSERT_EQ(read.blocks.size(), 1u);
    EXPECT_EQ(read.blocks[0].primary, "ls");
    EXPECT_EQ(read.stopReason, "tool_use");
    EXPECT_EQ(reader.blockInput(0), (Json{{"command", "ls"}}));
    // An index past the last block gives an empty object, not an error.
    EXPECT_EQ(reader.blockInput(1), Json::object());
  }
  ASSERT_FALSE(reader.read("[1]", read));
  ASSERT_FALSE(reader.read("{\"type\":\"x\"", read));
  ASSERT_FALSE(reader.read("{\"type\":\"x\"} {}", read));
  // Invalid UTF-8 reads as U+FFFD, as the full parse has it.
  ASSERT_TRUE(reader.read("{\"type\":\"a\xFF" "b\"}", read));
  // The literal above is split after \xFF because "b" is a hex digit and would otherwise be taken
  // into the escape.
  EXPECT_EQ(read.type, "a\uFFFDb");
}

// Runs the whole path from files on disk to activities, in two polls: the first reads what is
// there, the second only what was appended since. The session's question and its sub-agent both
// span the two polls, so the state of each file has to survive between them.
TEST(ClaudeCodeListener, FollowsAFixtureTreeOfTranscripts) {
  TemporaryDirectory home;
  // The configuration directory from the environment is used as the base, with "projects" added to
  // it.
  const std::string root = ClaudeCodeTranscriptParser::defaultRoot({{"CLAUDE_CONFIG_DIR", home / "claude"}}, home.path());
  EXPECT_EQ(root, home / "claude/projects");
  TemporaryDirectory& tree = home;
  const std::string session = "claude/projects/-work-app/S.jsonl";
  const std::string agent = "claude/projects/-work-app/S/subagents/agent-a1.jsonl";
  const Json question = {{"questions", {{{"question", "Ship it?"}, {"options", {{{"label", "Yes"}}, {{"label", "No"}}}}}}}};
  // Only the first line sets `cwd` to /work/app, and the start reports that one although the later
  // lines say /w. The result for t1 gives no activity, as t1 was never an open question.
  tree.write(session,
             line("user", {{"uuid", "u1"}, {"cwd", "/work/app"}, {"message", {{"content", "Add a cache"}}}}) + "\n" +
             line("assistant", {{"uuid", "a1"}, {"message", message({toolUse("t1", "Bash", {{"command", "git push -u origin cache"}})}, "tool_use")}}) + "\n" +
             line("user", {{"uuid", "u2"}, {"message", {{"content", array({toolResult("t1")})}}}}) + "\n" +
             line("assistant", {{"uuid", "a2"}, {"message", message({toolUse("t2", "AskUserQuestion", question)}, "tool_use")}}) + "\n");
  // Read for the sub-agent's label: the description "Map the cache" is used rather than the type
  // "Explore".
  tree.write("claude/projects/-work-app/S/subagents/agent-a1.meta.json", R"({"agentType":"Explore","description":"Map the cache"})");
  tree.write(agent, line("user", {{"uuid", "s1"}, {"agentId", "a1"}, {"message", {{"content", "Map it"}}}}, true) + "\n");

  SteppedClocks clock;
  // Starts the stepped clock at the real time, because the files just written carry real
  // modification times.
  clock.wallSeconds = static_cast<std::int64_t>(testing::wholeUnixNow());
  TranscriptListener listener(root, std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()), 6 * 3600,
                              clock.clocks());
  const Time now = TimeBase::fromUnixSeconds(testing::wholeUnixNow());
  // Files in byte order: "S.jsonl" before "S/subagents/...".
  EXPECT_EQ(describeAll(listener.poll(now)),
            (Described{
                "claude-code:S:start@0 sessionStarted cwd=/work/app title=-",
                "claude-code:S:u1 promptSubmitted \"Add a cache\"",
                "claude-code:S:t1 toolUsed Bash \"git push -u origin cache\"",
                "claude-code:S:t1#codePushed codePushed",
                "claude-code:S:t2 toolUsed AskUserQuestion \"\"",
                "claude-code:S:t2#waiting waitingForUser \"Question for you\" with question",
                "claude-code:S:subagent:a1:s1 subAgentUpdated a1 label=Map the cache working",
            }));
  // The session file is awaited because question t2 is still open in it. The sub-agent's file is
  // not.
  EXPECT_EQ(listener.awaitedFiles(), (std::set<std::string>{home / session}));

  // The result for t2 closes the question left open by the first poll, then the plain reply ends
  // the turn. The activities come out in that order.
  tree.append(session,
              line("user", {{"uuid", "u3"}, {"message", {{"content", array({toolResult("t2")})}}}}) + "\n" +
              line("assistant", {{"uuid", "a3"}, {"message", message({textBlock("Shipped.")}, "end_turn")}}) + "\n");
  // The handback tool moves the sub-agent to finished although the message has no stop reason. Its
  // label still comes from the metadata file.
  tree.append(agent, line("assistant", {{"uuid", "s2"}, {"agentId", "a1"}, {"message", message({toolUse("h", "SubagentHandback", Json::object())})}}, true) + "\n");
  EXPECT_EQ(describeAll(listener.poll(now + 1)),
            (Described{
                "claude-code:S:t2#answered questionAnswered",
                "claude-code:S:a3 turnCompleted",
                "claude-code:S:h toolUsed SubagentHandback \"\"",
                "claude-code:S:subagent:a1:s2 subAgentUpdated a1 label=Map the cache finished",
            }));
  // With t2 answered no question is open, so no file is awaited any more.
  EXPECT_TRUE(listener.awaitedFiles().empty());
}

}  // namespace claudeCodeTranscriptTests
}  // namespace
}  // namespace vessamire
