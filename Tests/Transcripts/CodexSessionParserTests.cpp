/*
 * Feeds Codex rollout lines to CodexSessionParser and compares the activities that come out,
 * written as text by describe. The parser is given a line, its byte offset and a TranscriptState;
 * the state carries the thread, session, directory and open question from line to line, so a
 * header has to come first and the order of lines matters. Later tests put whole files behind a
 * TranscriptListener, and the last one also applies the activities to a SessionRegistry to follow
 * a session's status. Small builders produce the JSON lines for most of the parser tests.
 */
#include "Listeners/CodexSessionParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Listeners/TranscriptListener.h"
#include "Sessions/SessionRegistry.h"
#include "TemporaryDirectory.h"
#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace codexSessionParserTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::describe;
using testing::line;

// Shared by the lines that rollout builds; the parser ignores a header without a readable
// timestamp.
constexpr const char* stamp = "2025-03-01T12:00:00.000Z";

// Builds one line of a rollout file. The members of extra land at the top level, beside the
// payload and not inside it, and replace a member of the same name; that is where the ordinal
// goes.
std::string rollout(std::string_view type, Json payload, Json extra = Json::object()) {
  Json object = {{"type", type}, {"timestamp", stamp}, {"payload", std::move(payload)}};
  for (auto& [key, value] : extra.items()) object[key] = value;
  return line(object);
}

// Has no parent thread, so the parser treats the thread as a main one whose session is "codex:"
// plus the id.
std::string header(std::string_view id, std::string_view cwd = "/w") {
  return rollout("session_meta", {{"id", id}, {"cwd", cwd}});
}

// Wraps an item in the event that reports it as completed; extra is passed through to the top
// level of the line.
std::string completed(Json item, Json extra = Json::object()) {
  return rollout("event_msg", {{"type", "item_completed"}, {"item", std::move(item)}}, std::move(extra));
}

// Uses three different ids so that a mix-up shows: C is the thread itself, T its parent and S the
// session that receives the activities. With both a nickname and a role given, the nickname
// "scout" is the label.
std::string subAgentHeader() {
  return rollout("session_meta", {{"id", "C"},
                                  {"parent_thread_id", "T"},
                                  {"session_id", "S"},
                                  {"thread_source", "subagent"},
                                  {"agent_role", "explorer"},
                                  {"agent_nickname", "scout"}});
}

// The state outlives a call to feed or afterHeader. Tests that loop over independent cases reset
// it with "state = {}"; without that, the header of the next case would be ignored as a later
// header of the same file.
class CodexSessionParserTest : public ::testing::Test {
 protected:
  // Feeds lines at offsets 0, 100, 200, ... and returns every activity.
  std::vector<std::string> feed(const std::vector<std::string>& lines) {
    std::vector<AgentActivity> all;
    for (size_t index = 0; index < lines.size(); ++index) {
      // The offset shows up in the ids: the third line, index 2, gives "@200" when it has no
      // usable ordinal.
      for (auto& activity : parser.activities(lines[index], index * 100, state)) all.push_back(std::move(activity));
    }
    return describe(all);
  }
  // The activities of one line after the main thread's header.
  std::vector<std::string> afterHeader(const std::string& text) {
    // The header's own activity is dropped here, and the line under test gets offset 700, hence
    // the "@700" in the expected ids. On a state that already has a header, the repeated one does
    // nothing.
    feed({header("T")});
    return describe(parser.activities(text, 700, state));
  }

  CodexSessionParser parser{ToolCatalog::standard()};
  TranscriptState state;
};

TEST_F(CodexSessionParserTest, HeaderAnnouncesTheMainThread) {
  const auto activities = parser.activities(header("T"), 0, state);
  ASSERT_EQ(activities.size(), 1u);
  // The id names the thread and the line, here offset 0, and the second word is the session the
  // activity belongs to.
  EXPECT_EQ(describe(activities[0]),
            R"(codex:T:@0 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/w"}})");
  // The time is the one written in the line, not the time of parsing.
  EXPECT_EQ(activities[0].timestamp, testing::at(stamp));
  EXPECT_EQ(state.threadID, "T");
  EXPECT_FALSE(state.isSidechain);
  EXPECT_TRUE(state.isAnnounced);
  // A later header of the same file changes nothing.
  EXPECT_THAT(parser.activities(header("U", "/other"), 50, state), IsEmpty());
  // The second header named another thread and directory; both values must still be those of the
  // first.
  EXPECT_EQ(state.sessionID, "codex:T");
  EXPECT_EQ(state.workingDirectory, "/w");
}

TEST_F(CodexSessionParserTest, LineIDsUseTheOrdinalWhenItIsAnExactInteger) {
  // The ordinal is used when it is a whole number that a 64-bit integer can hold: 7.0 counts as 7,
  // and 18446744073709551615, the largest unsigned value, is kept exactly. A fraction, a string,
  // null, an array or the far too large 1e30 falls back to the offset, 700.
  const struct {
    const char* ordinal;
    std::string id;
  } cases[] = {
      {"7", "codex:T:7"},          {"-3", "codex:T:-3"},         {"7.0", "codex:T:7"},
      {"7.5", "codex:T:@700"},     {"\"7\"", "codex:T:@700"},    {"1e30", "codex:T:@700"},
      {"null", "codex:T:@700"},    {"[7]", "codex:T:@700"},      {"18446744073709551615", "codex:T:18446744073709551615"},
  };
  for (const auto& test : cases) {
    state = {};
    Json extra = Json::object();
    // Parsed from text, so the value keeps the exact JSON form of the case, such as 7.0 as opposed
    // to 7.
    extra["ordinal"] = Json::parse(test.ordinal);
    const auto activities = afterHeader(rollout("event_msg", {{"type", "task_complete"}}, extra));
    EXPECT_THAT(activities, ElementsAre(test.id + R"( codex:T {"turnCompleted":{}})")) << test.ordinal;
  }
}

TEST_F(CodexSessionParserTest, UnusableLinesGiveNothingAndLeaveTheStateAlone) {
  // Covers text that is not a JSON object, members of the wrong type, a timestamp that is missing,
  // numeric or unreadable, and a header whose id is empty or absent. The last two lines are well
  // formed but come before a header, so there is no session to report them to.
  const std::string lines[] = {
      "",
      "not json",
      "[1,2]",
      R"({"type":7,"timestamp":"2025-03-01T12:00:00Z","payload":{"id":"T"}})",
      R"({"type":"session_meta","timestamp":"2025-03-01T12:00:00Z","payload":"T"})",
      R"({"type":"session_meta","payload":{"id":"T"}})",
      R"({"type":"session_meta","timestamp":1740830400,"payload":{"id":"T"}})",
      R"({"type":"session_meta","timestamp":"yesterday","payload":{"id":"T"}})",
      R"({"type":"session_meta","timestamp":"2025-03-01T12:00:00Z","payload":{"id":""}})",
      R"({"type":"session_meta","timestamp":"2025-03-01T12:00:00Z","payload":{"cwd":"/w"}})",
      // Lines before the header.
      R"({"type":"event_msg","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"task_complete"}})",
      R"({"type":"turn_context","timestamp":"2025-03-01T12:00:00Z","payload":{"cwd":"/x"}})",
  };
  for (const auto& text : lines) {
    EXPECT_THAT(parser.activities(text, 0, state), IsEmpty()) << text;
    // Comparing the whole state catches a line that yields nothing but still leaves a trace, for
    // example a directory taken from the early turn context.
    EXPECT_EQ(state, TranscriptState{}) << text;
  }
  // The file stays silent until a header with an id arrives.
  EXPECT_THAT(feed({header("T")}), ElementsAre(::testing::StartsWith("codex:T:@0 codex:T")));
}

TEST_F(CodexSessionParserTest, TurnContextAnnouncesAChangedDirectoryOnce) {
  // Of the six lines at offsets 0 to 500, two report. The one at 100 repeats the header's
  // directory, 200 changes it, 300 repeats the change, and the empty and missing directories at
  // 400 and 500 leave the known one in place.
  EXPECT_THAT(feed({
                  header("T"),
                  rollout("turn_context", {{"cwd", "/w"}}),
                  rollout("turn_context", {{"cwd", "/x"}}),
                  rollout("turn_context", {{"cwd", "/x"}}),
                  rollout("turn_context", {{"cwd", ""}}),
                  rollout("turn_context", Json::object()),
              }),
              ElementsAre(R"(codex:T:@0 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/w"}})",
                          R"(codex:T:@200 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/x"}})"));
  EXPECT_EQ(state.workingDirectory, "/x");
}

TEST_F(CodexSessionParserTest, HeaderWithoutDirectoryIsAnnouncedByTheFirstTurnContext) {
  // The session is announced at once without a directory; the first turn context then repeats
  // sessionStarted for the same session with the directory filled in.
  EXPECT_THAT(feed({rollout("session_meta", {{"id", "T"}}), rollout("turn_context", {{"cwd", "/w"}})}),
              ElementsAre(R"(codex:T:@0 codex:T {"sessionStarted":{"agent":"codex"}})",
                          R"(codex:T:@100 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/w"}})"));
}

// A prompt joins its text parts with spaces and squeezes whitespace, skipping parts that are no
// object or have no usable text: "a", a string, 5, "" and "b" give "a b". A blank prompt reports
// nothing. For commands, "bash -lc" is unwrapped to its script, while "bash -x" stays and its
// script is not read as a push. A push adds a second activity with the suffix "#codePushed",
// unless the status is failed; a missing status counts as success. A command that is not a
// non-empty list of strings is ignored.
TEST_F(CodexSessionParserTest, CompletedItemsOfTheMainThread) {
  // An extension's summary comes from its own query, then from its action: the first of queries,
  // then url, then pattern. A queries list holding a non-string is passed over, so ["a",1] gives
  // the url, but ["","x"] is valid and gives its empty first entry. An empty url is skipped in
  // favour of the pattern. An MCP call is named "docs.search", or "search" without a server, and
  // needs a tool. A file change shows the path that sorts first, "/a.txt", and is reported even
  // with no paths.
  const struct {
    const char* item;
    // Order counts: the tool use comes before the push or research activity derived from it. An
    // empty list means that the item is ignored.
    std::vector<std::string> expected;
  } cases[] = {
      {R"({"type":"UserMessage","content":[{"text":"  fix   the\nbug "}]})",
       {R"(codex:T:@700 codex:T {"promptSubmitted":{"summary":"fix the bug"}})"}},
      {R"({"type":"UserMessage","content":[{"text":"a"},"skipped",{"text":5},{"text":""},{"text":"b"}]})",
       {R"(codex:T:@700 codex:T {"promptSubmitted":{"summary":"a b"}})"}},
      {R"({"type":"UserMessage","content":[{"text":" \n "}]})", {}},
      {R"({"type":"UserMessage","content":"fix it"})", {}},
      {R"({"type":"CommandExecution","command":["bash","-lc","git push origin main"]})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"CommandExecution","summary":"git push origin main"}})",
        R"(codex:T:@700#codePushed codex:T {"codePushed":{}})"}},
      {R"({"type":"CommandExecution","command":["bash","-lc","git push origin main"],"status":"failed"})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"CommandExecution","summary":"git push origin main"}})"}},
      {R"({"type":"CommandExecution","command":["git","push"],"status":"completed"})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"CommandExecution","summary":"git push"}})",
        R"(codex:T:@700#codePushed codex:T {"codePushed":{}})"}},
      {R"({"type":"CommandExecution","command":["ls","-la"]})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"CommandExecution","summary":"ls -la"}})"}},
      {R"({"type":"CommandExecution","command":["bash","-x","git push"]})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"CommandExecution","summary":"bash -x git push"}})"}},
      {R"({"type":"CommandExecution","command":[]})", {}},
      {R"({"type":"CommandExecution","command":["ls",1]})", {}},
      {R"({"type":"CommandExecution","command":"ls -la"})", {}},
      {R"({"type":"Extension","kind":"web.search","action":{"queries":["json schema","x"]}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"web.search","summary":"json schema"}})",
        R"(codex:T:@700#researchPerformed codex:T {"researchPerformed":{}})"}},
      {R"({"type":"Extension","kind":"web.search","query":"q1","action":{"query":"q2"}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"web.search","summary":"q1"}})",
        R"(codex:T:@700#researchPerformed codex:T {"researchPerformed":{}})"}},
      {R"({"type":"Extension","kind":"open","action":{"queries":["a",1],"url":"https://x.dev"}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"open","summary":"https://x.dev"}})"}},
      {R"({"type":"Extension","kind":"open","action":{"queries":["","x"],"url":"https://x.dev"}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"open","summary":""}})"}},
      {R"({"type":"Extension","kind":"find","action":{"url":"","pattern":"TODO"}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"find","summary":"TODO"}})"}},
      {R"({"type":"Extension","kind":"find","action":"x"})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"find","summary":""}})"}},
      {R"({"type":"Extension","kind":""})", {}},
      {R"({"type":"McpToolCall","tool":"search","server":"docs"})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"docs.search","summary":""}})"}},
      {R"({"type":"McpToolCall","tool":"search"})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"search","summary":""}})"}},
      {R"({"type":"McpToolCall","server":"docs"})", {}},
      {R"({"type":"FileChange","changes":{"/b.txt":{},"/a.txt":{}}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"FileChange","summary":"/a.txt"}})"}},
      {R"({"type":"FileChange","changes":{}})",
       {R"(codex:T:@700 codex:T {"toolUsed":{"name":"FileChange","summary":""}})"}},
      {R"({"type":"Reasoning"})", {}},
      {R"({"kind":"web.search"})", {}},
  };
  for (const auto& test : cases) {
    // Gives each case its own header, so nothing carries over from the case before.
    state = {};
    EXPECT_EQ(afterHeader(completed(Json::parse(test.item))), test.expected) << test.item;
  }
  state = {};
  EXPECT_THAT(afterHeader(rollout("event_msg", {{"type", "item_completed"}, {"item", "x"}})), IsEmpty());
  // The event must be item_completed or another known type, and the outer type must fit as well: a
  // "compacted" line does not end the turn although its payload says task_complete.
  EXPECT_THAT(afterHeader(rollout("event_msg", {{"type", "agent_message"}})), IsEmpty());
  EXPECT_THAT(afterHeader(rollout("compacted", {{"type", "task_complete"}})), IsEmpty());
}

TEST_F(CodexSessionParserTest, QuestionsForTheUser) {
  // The same object is used twice: as text inside the function call and directly for building the
  // expected question.
  const Json arguments = {{"questions", {{{"question", "Which branch?"}, {"options", {"main", "dev"}}}}}};
  const auto call = [](Json payload) {
    payload["type"] = "function_call";
    return rollout("response_item", std::move(payload));
  };
  feed({header("T")});
  // The arguments travel as a string holding JSON, so the parser has to decode them a second time.
  const auto asked = parser.activities(call({{"name", "request_user_input_async"}, {"arguments", arguments.dump()}}), 700, state);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].id, "codex:T:@700");
  const auto& waiting = std::get<events::WaitingForUser>(asked[0].event);
  EXPECT_EQ(waiting.reason, "Question for you");
  EXPECT_EQ(waiting.question, AgentQuestion::codex(arguments));
  // Two absent questions would compare equal in the check above, so this one makes sure that a
  // question was really read.
  ASSERT_TRUE(waiting.question.has_value());

  // Without arguments the wait is still reported, without a question.
  EXPECT_THAT(describe(parser.activities(call({{"name", "request_user_input_async"}}), 800, state)),
              ElementsAre(R"(codex:T:@800 codex:T {"waitingForUser":{"reason":"Question for you"}})"));
  // Neither the arguments nor the name is enough: a call to another tool with the same arguments
  // is ignored, and so is a message that carries the question tool's name.
  EXPECT_THAT(parser.activities(call({{"name", "shell"}, {"arguments", arguments.dump()}}), 900, state), IsEmpty());
  EXPECT_THAT(parser.activities(rollout("response_item", {{"type", "message"}, {"name", "request_user_input_async"}}),
                                950, state),
              IsEmpty());
}

// Codex offers its question tool under several names (0.171 writes only
// "request_user_input"); the rollout reads the same ones as the hooks.
TEST_F(CodexSessionParserTest, QuestionToolIsReadUnderEachOfItsNames) {
  const std::string arguments =
      R"({"questions":[{"id":"branch","header":"Branch","question":"Which branch should I push to?",)"
      R"("options":[{"label":"main","description":"The default branch"},{"label":"dev","description":"Work in progress"}]}]})";
  // Passes the arguments as a JSON string, not as an object; the question is read from either
  // form.
  const auto question = AgentQuestion::codex(Json(arguments));
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->parts.at(0).header, "Branch");
  // This form gives options as objects with a label and a description, where the test above uses
  // plain strings.
  EXPECT_EQ(question->parts.at(0).options.at(1), (AgentQuestion::Option{"dev", "Work in progress"}));
  // Names match exactly and with case. The "functions." prefix is accepted in front of both
  // question names, but it does not turn another tool such as shell into a question.
  const struct {
    const char* name;
    bool asks;
  } cases[] = {
      {"request_user_input", true},
      {"request_user_input_async", true},
      {"functions.request_user_input", true},
      {"functions.request_user_input_async", true},
      {"request_user_input_sync", false},
      {"functions.shell", false},
      {"Request_User_Input", false},
  };
  for (const auto& test : cases) {
    // Only the first pass announces the thread; the state is not reset, so later headers do
    // nothing. A question is reported again in the next pass although the one before is still
    // open.
    feed({header("T")});
    // Dumping the arguments as a JSON string adds the quotes and escapes that the nested text
    // needs inside the line.
    const auto line = R"({"timestamp":"2025-03-01T12:00:06.000Z","type":"response_item","payload":{"type":"function_call","name":")" +
                      std::string(test.name) + R"(","arguments":)" + Json(arguments).dump() + R"(,"call_id":"call_q1"}})";
    const auto activities = parser.activities(line, 700, state);
    if (!test.asks) {
      EXPECT_THAT(activities, IsEmpty()) << test.name;
      continue;
    }
    ASSERT_EQ(activities.size(), 1u) << test.name;
    EXPECT_EQ(activities[0].id, "codex:T:@700") << test.name;
    EXPECT_EQ(activities[0].event, AgentEvent(events::WaitingForUser{"Question for you", question})) << test.name;
  }
}

// The question's output ends the wait it opened, and only that one: the
// session waits on its newest question, in the main thread, within a turn.
TEST_F(CodexSessionParserTest, QuestionEndsWithTheOutputOfItsCall) {
  // Leaves out the arguments, so the wait is reported without a question; the cases depend on the
  // call id alone.
  const auto ask = [](Json payload) {
    payload["type"] = "function_call";
    payload["name"] = "request_user_input";
    return rollout("response_item", std::move(payload));
  };
  // Takes a Json value so that a case can also pass an id of the wrong type, such as the number 1.
  const auto output = [](Json callID) {
    return rollout("response_item",
                   {{"type", "function_call_output"}, {"call_id", std::move(callID)}, {"output", R"({"answers":{}})"}});
  };
  // Tails of the expected texts; each case puts the activity's id in front.
  const std::string waiting = R"( codex:T {"waitingForUser":{"reason":"Question for you"}})";
  const std::string answered = R"( codex:T {"questionAnswered":{}})";
  const std::string started = R"(codex:T:@0 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/w"}})";
  // The end of a wait is named after the call, "codex:T:q1#answered", and not after the line that
  // held the output. With q1 asked at 100 and q2 at 200, the output for q1 is ignored and the one
  // for q2 ends the wait. A newer question without a call id also replaces q1, after which no
  // output matches. The end of the turn drops the open question, so a late output reports nothing.
  // A sub-agent's question opens no wait, so its output has nothing to end.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"answered", {header("T"), ask({{"call_id", "q1"}}), output("q1")},
       {started, "codex:T:@100" + waiting, "codex:T:q1#answered" + answered}},
      {"answered once", {header("T"), ask({{"call_id", "q1"}}), output("q1"), output("q1")},
       {started, "codex:T:@100" + waiting, "codex:T:q1#answered" + answered}},
      {"another call's output", {header("T"), ask({{"call_id", "q1"}}), output("q2"), output(1), output("")},
       {started, "codex:T:@100" + waiting}},
      {"the newest question waits",
       {header("T"), ask({{"call_id", "q1"}}), ask({{"call_id", "q2"}}), output("q1"), output("q2")},
       {started, "codex:T:@100" + waiting, "codex:T:@200" + waiting, "codex:T:q2#answered" + answered}},
      {"question without a call id", {header("T"), ask({{"call_id", "q1"}}), ask(Json::object()), output("q1")},
       {started, "codex:T:@100" + waiting, "codex:T:@200" + waiting}},
      {"output after the turn ended",
       {header("T"), ask({{"call_id", "q1"}}), rollout("event_msg", {{"type", "task_complete"}}), output("q1")},
       {started, "codex:T:@100" + waiting, R"(codex:T:@200 codex:T {"turnCompleted":{}})"}},
      {"output of a call that asked nothing",
       {header("T"), rollout("response_item", {{"type", "function_call"}, {"name", "shell"}, {"call_id", "c1"}}),
        output("c1")},
       {started}},
      {"sub-agent thread", {subAgentHeader(), ask({{"call_id", "q1"}}), output("q1")},
       {R"(codex:C:@0#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"working"}}})"}},
  };
  for (const auto& test : cases) {
    // An open question is part of the state, so one left over from the previous case must not meet
    // this case's outputs.
    state = {};
    EXPECT_EQ(feed(test.lines), test.expected) << test.name;
  }
}

// A sub-agent's rollout: activity ids carry the sub-agent's own thread id
// C while every activity belongs to the parent session S.
TEST_F(CodexSessionParserTest, SubAgentThreadReportsToTheParentSession) {
  // In the main thread this call would open a wait; here it must add nothing, which is why no
  // activity carries offset 400.
  const auto call = rollout("response_item", {{"type", "function_call"}, {"name", "request_user_input_async"}});
  // The turn context at 100 is silent, since the directory belongs to the main thread. The prompt
  // at 200 appears as a working update and its text is not reported. The command at 300 gives
  // three activities: the working update first, then the tool use and the push, both counted for
  // session S. The end of the turn at 500 becomes a finished update in place of turnCompleted.
  EXPECT_THAT(
      feed({
          subAgentHeader(),
          rollout("turn_context", {{"cwd", "/elsewhere"}}),
          completed({{"type", "UserMessage"}, {"content", {{{"text", "explore"}}}}}),
          completed({{"type", "CommandExecution"}, {"command", {"git", "push"}}}),
          call,
          rollout("event_msg", {{"type", "task_complete"}}),
      }),
      ElementsAre(
          R"(codex:C:@0#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"working"}}})",
          R"(codex:C:@200#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"working"}}})",
          R"(codex:C:@300#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"working"}}})",
          R"(codex:C:@300 codex:S {"toolUsed":{"name":"CommandExecution","summary":"git push"}})",
          R"(codex:C:@300#codePushed codex:S {"codePushed":{}})",
          R"(codex:C:@500#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"finished"}}})"));
  EXPECT_TRUE(state.isSidechain);
  // Stays false because no sessionStarted was sent: a sub-agent thread does not announce the
  // session it reports to.
  EXPECT_FALSE(state.isAnnounced);
  EXPECT_EQ(state.threadID, "C");
  EXPECT_EQ(state.sessionID, "codex:S");
  // The finished update at the end of the turn does not alter the phase held in the state.
  EXPECT_EQ(state.subAgentPhase, SubAgentPhase::working);
}

TEST_F(CodexSessionParserTest, SubAgentLabelAndSessionFallBacks) {
  // The label is the nickname, else the role, and is left out when neither has text. Without a
  // session id the activities go to the thread's own id, "codex:C", and not to the parent T. An
  // empty parent id counts as no parent, which makes the thread a main one that announces itself,
  // even when it is marked as a sub-agent.
  const struct {
    const char* payload;
    std::string session;
    std::vector<std::string> headerActivities;
  } cases[] = {
      {R"({"id":"C","parent_thread_id":"T","thread_source":"subagent","agent_role":"explorer"})", "codex:C",
       {R"(codex:C:@0#subagent codex:C {"subAgentUpdated":{"_0":{"id":"C","label":"explorer","phase":"working"}}})"}},
      {R"({"id":"C","parent_thread_id":"T","session_id":"S","thread_source":"subagent","agent_nickname":""})", "codex:S",
       {R"(codex:C:@0#subagent codex:S {"subAgentUpdated":{"_0":{"id":"C","phase":"working"}}})"}},
      // Not marked as a sub-agent: silent, but its tool uses still count for S.
      {R"({"id":"C","parent_thread_id":"T","session_id":"S","agent_nickname":"scout"})", "codex:S", {}},
      {R"({"id":"C","parent_thread_id":"T","session_id":"S","thread_source":"user"})", "codex:S", {}},
      {R"({"id":"C","parent_thread_id":"","session_id":"S","thread_source":"subagent"})", "codex:C",
       {R"(codex:C:@0 codex:C {"sessionStarted":{"agent":"codex"}})"}},
      // Without a parent the session id is ignored.
      {R"({"id":"C","session_id":"S","thread_source":"subagent"})", "codex:C",
       {R"(codex:C:@0 codex:C {"sessionStarted":{"agent":"codex"}})"}},
  };
  for (const auto& test : cases) {
    state = {};
    // Offset 0 for the single header line; the session chosen from it is checked separately below,
    // because some headers are silent.
    EXPECT_EQ(feed({rollout("session_meta", Json::parse(test.payload))}), test.headerActivities) << test.payload;
    EXPECT_EQ(state.sessionID, test.session);
  }
  // Without the sub-agent mark the header at 0 is silent and the command at 100 counts for S with
  // no update before it. The aborted turn at 200 is not reported either, so S does not appear to
  // have ended its turn.
  state = {};
  EXPECT_THAT(feed({rollout("session_meta", {{"id", "C"}, {"parent_thread_id", "T"}, {"session_id", "S"}}),
                    completed({{"type", "CommandExecution"}, {"command", {"ls"}}}),
                    rollout("event_msg", {{"type", "turn_aborted"}})}),
              ElementsAre(R"(codex:C:@100 codex:S {"toolUsed":{"name":"CommandExecution","summary":"ls"}})"));
}

// Joins arguments into one line that a POSIX shell would split back into the same words.
TEST(CodexCommandLine, QuotesWhatTheShellWouldRead) {
  // Letters, digits and the signs in the third case stay bare; other arguments go in single
  // quotes, accented letters included. An inner quote closes the quoting, adds an escaped quote
  // and opens it again, so "it's done" becomes 'it'\''s done'. An empty argument needs '' or it
  // would vanish from the line, while an empty list gives an empty line.
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"git", "commit", "-m", "it's done"}, R"(git commit -m 'it'\''s done')"},
      {{"echo", ""}, "echo ''"},
      {{"a=b", "x:y@z%1+2,3", "_-./"}, "a=b x:y@z%1+2,3 _-./"},
      {{"café"}, "'café'"},
      {{"a b", "$HOME", "*", "e\u0301"}, "'a b' '$HOME' '*' 'e\u0301'"},
      {{"''"}, R"(''\'''\''')"},
      {{}, ""},
  };
  for (const auto& test : cases) EXPECT_EQ(CodexSessionParser::commandLine(test.arguments), test.expected);
}

// The file name itself must start with "rollout-" and end in ".jsonl", in lower case. In the last
// path "rollout-" is a directory and the file is x.jsonl, so it is refused.
TEST(CodexSessionParserFiles, AcceptsOnlyRolloutFiles) {
  const CodexSessionParser parser(ToolCatalog::standard());
  EXPECT_TRUE(parser.isTranscript("/s/2025/03/01/rollout-2025-03-01T12-00-00-T.jsonl"));
  EXPECT_FALSE(parser.isTranscript("/s/2025/03/01/session-T.jsonl"));
  EXPECT_FALSE(parser.isTranscript("/s/rollout-T.json"));
  EXPECT_FALSE(parser.isTranscript("/s/rollout-T.JSONL"));
  EXPECT_FALSE(parser.isTranscript("/s/rollout-/x.jsonl"));
}

// Lines joined into a file's bytes, with each line's byte offset.
struct Fixture {
  std::string bytes;
  // Kept as text because the expected ids are built by joining strings.
  std::vector<std::string> offsets;
  explicit Fixture(const std::vector<std::string>& lines) {
    for (const auto& text : lines) {
      // Taken before the line is appended, so it is the position of the line's first byte; the
      // first entry is "0". Each newline adds one byte to the offsets after it.
      offsets.push_back(std::to_string(bytes.size()));
      bytes += text + "\n";
    }
  }
};

// One realistic session of a main thread and its sub-agent, read from real
// files through the transcript listener.
TEST(CodexSessionFiles, SessionWithSubAgentThroughTheListener) {
  testing::TemporaryDirectory home;
  const std::string day = "sessions/2025/03/01/";
  const Fixture main({
      R"({"timestamp":"2025-03-01T12:00:00.000Z","type":"session_meta","payload":{"id":"T","cwd":"/work/app","originator":"codex_cli_rs","cli_version":"0.50.0"}})",
      R"({"timestamp":"2025-03-01T12:00:01.000Z","type":"turn_context","payload":{"cwd":"/work/app","approval_policy":"on-request","model":"gpt-5"}})",
      R"({"timestamp":"2025-03-01T12:00:02.000Z","type":"event_msg","payload":{"type":"item_completed","item":{"type":"UserMessage","id":"u1","content":[{"type":"text","text":"ship the fix"}]}}})",
      R"({"timestamp":"2025-03-01T12:00:05.000Z","type":"event_msg","payload":{"type":"item_completed","item":{"type":"CommandExecution","command":["bash","-lc","git push origin main"],"status":"completed","exit_code":0}}})",
      R"({"timestamp":"2025-03-01T12:00:06.000Z","type":"response_item","payload":{"type":"function_call","name":"request_user_input_async","arguments":"{\"questions\":[{\"question\":\"Open a pull request?\",\"options\":[\"yes\",\"no\"]}]}","call_id":"q1"}})",
  });
  const Fixture sub({
      R"({"timestamp":"2025-03-01T12:00:03.000Z","type":"session_meta","payload":{"id":"C","parent_thread_id":"T","session_id":"T","cwd":"/work/app","thread_source":"subagent","agent_nickname":"scout"}})",
      R"({"timestamp":"2025-03-01T12:00:04.000Z","type":"event_msg","payload":{"type":"task_complete"}})",
  });
  // Keeps the full path, since the listener names awaited files that way.
  const std::string mainFile = home.write(day + "rollout-2025-03-01T12-00-00-T.jsonl", main.bytes);
  home.write(day + "rollout-2025-03-01T12-00-03-C.jsonl", sub.bytes);
  // Holds a valid header for a thread N, but the file name is not a rollout name, so no activity
  // for N may appear.
  home.write(day + "notes.jsonl", R"({"timestamp":"2025-03-01T12:00:00.000Z","type":"session_meta","payload":{"id":"N"}})" "\n");

  TranscriptListener listener(home / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12);
  // A single poll reads both files from their beginning.
  const auto activities = listener.poll(testing::at("2025-03-01T12:00:10Z"));
  // The lines carry no ordinal, so the ids use real byte offsets. Index 1, the turn context, is
  // missing from the expected list because it repeats the header's directory.
  const auto& m = main.offsets;
  // Activities come file by file, not by time: the sub-agent's header from 12:00:03 follows the
  // main thread's question from 12:00:06. The sub-agent's activities name session T, taken from
  // the session id in its header.
  EXPECT_THAT(
      describe(activities),
      ElementsAre(
          R"(codex:T:@0 codex:T {"sessionStarted":{"agent":"codex","workingDirectory":"/work/app"}})",
          "codex:T:@" + m[2] + R"( codex:T {"promptSubmitted":{"summary":"ship the fix"}})",
          "codex:T:@" + m[3] + R"( codex:T {"toolUsed":{"name":"CommandExecution","summary":"git push origin main"}})",
          "codex:T:@" + m[3] + R"(#codePushed codex:T {"codePushed":{}})",
          "codex:T:@" + m[4] +
              R"( codex:T {"waitingForUser":{"question":{"kind":"question","parts":[{"allowsFreeText":true,"allowsMultiple":false,"options":[{"label":"yes"},{"label":"no"}],"text":"Open a pull request?"}]},"reason":"Question for you"}})",
          R"(codex:C:@0#subagent codex:T {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"working"}}})",
          "codex:C:@" + sub.offsets[1] +
              R"(#subagent codex:T {"subAgentUpdated":{"_0":{"id":"C","label":"scout","phase":"finished"}}})"));
  ASSERT_EQ(activities.size(), 7u);
  // Index 2 is the tool use from the main file's fourth line; its time is that line's, not the
  // time of the poll.
  EXPECT_EQ(activities[2].timestamp, testing::at("2025-03-01T12:00:05Z"));
  // The main thread waits for the user; the sub-agent's rollout does not.
  EXPECT_EQ(listener.awaitedFiles(), std::set<std::string>{mainFile});
}

// Codex 0.171 writes a question's call, then its output: the user's answer,
// or, in its default mode, word that the question could not be shown. A
// listener reads the call in one pass and the output in a later one; the
// session waits from the one to the other.
TEST(CodexSessionFiles, QuestionEndsWhenItsOutputIsWritten) {
  // The two cases differ in what the output says: one holds a JSON object with answers, the other
  // a plain sentence. Both must end the wait, because the parser goes by the call id and not by
  // the content. The lines carry ordinals (0, 8, 11, 13 and 19), so the ids are built from those
  // and not from byte offsets.
  const struct {
    const char* name;
    std::vector<std::string> lines;  // header, prompt, call, output, end of turn
    // The id in the header, which is also the end of the file name and, after "codex:", the
    // session's id.
    std::string thread;
    // Time of the call, the third line.
    const char* askedAt;
    // Time of the output, the fourth line.
    const char* answeredAt;
  } cases[] = {
      {"answered",
       {
           R"json({"timestamp":"2026-12-13T06:26:27.096Z","ordinal":0,"type":"session_meta","payload":{"account_scoped":true,"session_id":"01a26e14-cd49-7362-a428-9e3b3accefef","id":"01a26e14-cd49-7362-a428-9e3b3accefef","timestamp":"2026-12-13T06:26:26.841Z","cwd":"/home/u/project/work","runtime_workspace_roots":["/home/u/project/work"],"originator":"codex_exec","cli_version":"0.171.0","source":"exec","thread_source":"user","model_provider":"fake","base_instructions":{"text":"(Codex's own instructions, left out)"},"history_mode":"paginated","context_window":{"window_id":"01a26e14-cd61-7cc3-a812-a61a24a101ad"},"git":{"commit_hash":"0340627c47b55470d61238f3d43813314bc63062","branch":"main","repository_url":"/home/u/project/remote.git"}}})json",
           R"json({"timestamp":"2026-12-13T06:26:27.458Z","ordinal":8,"type":"event_msg","payload":{"type":"item_completed","thread_id":"01a26e14-cd49-7362-a428-9e3b3accefef","turn_id":"01a26e14-cde8-74a1-aeba-00c652abe732","item":{"type":"UserMessage","id":"01a26e14-d000-7071-8fe7-19cb20d40566","content":[{"type":"text","text":"Add a notes file, commit it and push it to origin.","text_elements":[]}]},"started_at_ms":1797143187458,"completed_at_ms":1797143187458}})json",
           R"json({"timestamp":"2026-12-13T06:26:29.060Z","ordinal":11,"type":"response_item","payload":{"type":"function_call","status":"completed","id":"fc_1_2","name":"request_user_input","arguments":"{\"questions\": [{\"id\": \"branch_choice\", \"header\": \"Branch\", \"question\": \"Which branch should I push to?\", \"options\": [{\"label\": \"main (Recommended)\", \"description\": \"Push to the main branch.\"}, {\"label\": \"feature\", \"description\": \"Push to a feature branch.\"}]}]}","call_id":"call_1_2","internal_chat_message_metadata_passthrough":{"turn_id":"01a26e14-cde8-74a1-aeba-00c652abe732"}},"metadata":{"history_sequence":5,"sampled_through_sequence":3,"client_authored":false,"user_input_order":2,"model_search_state":"unused"}})json",
           R"json({"timestamp":"2026-12-13T06:26:29.318Z","ordinal":13,"type":"response_item","payload":{"type":"function_call_output","id":"fco_01a26e14-d746-7982-9dda-7d7fe4ecf910","call_id":"call_1_2","output":"{\"answers\":{}}","internal_chat_message_metadata_passthrough":{"turn_id":"01a26e14-cde8-74a1-aeba-00c652abe732","create_time":1797143189.3180563}},"metadata":{"history_sequence":6,"sampled_through_sequence":3,"client_authored":false,"fallback_token_limit_override":3000,"model_search_state":"unused"}})json",
           R"json({"timestamp":"2026-12-13T06:26:31.191Z","ordinal":19,"type":"event_msg","payload":{"type":"task_complete","root_turn_id":"01a26e14-cde8-74a1-aeba-00c652abe732","turn_id":"01a26e14-cde8-74a1-aeba-00c652abe732","last_agent_message":"Understood.","started_at":1797143186,"completed_at":1797143191,"duration_ms":4256,"time_to_first_token_ms":1079}})json",
       },
       "01a26e14-cd49-7362-a428-9e3b3accefef", "2026-12-13T06:26:29.060Z", "2026-12-13T06:26:29.318Z"},
      {"unavailable in the default mode",
       {
           R"json({"timestamp":"2026-12-13T06:26:15.781Z","ordinal":0,"type":"session_meta","payload":{"account_scoped":true,"session_id":"01a26e14-a12a-7123-811c-8aaabdd486cd","id":"01a26e14-a12a-7123-811c-8aaabdd486cd","timestamp":"2026-12-13T06:26:15.530Z","cwd":"/home/u/project/work","runtime_workspace_roots":["/home/u/project/work"],"originator":"codex_exec","cli_version":"0.171.0","source":"exec","thread_source":"user","model_provider":"fake","base_instructions":{"text":"(Codex's own instructions, left out)"},"history_mode":"paginated","context_window":{"window_id":"01a26e14-a135-7e31-ae6b-bb657e1872f8"},"git":{"commit_hash":"6365ef01a7cf9bea9f121c15f25bcaaae6690040","branch":"main","repository_url":"/home/u/project/remote.git"}}})json",
           R"json({"timestamp":"2026-12-13T06:26:15.926Z","ordinal":8,"type":"event_msg","payload":{"type":"item_completed","thread_id":"01a26e14-a12a-7123-811c-8aaabdd486cd","turn_id":"01a26e14-a1be-7610-8dac-1504e31f9b49","item":{"type":"UserMessage","id":"01a26e14-a2f5-7dd3-9860-d083327a29e4","content":[{"type":"text","text":"Add a notes file, commit it and push it to origin.","text_elements":[]}]},"started_at_ms":1797143175926,"completed_at_ms":1797143175926}})json",
           R"json({"timestamp":"2026-12-13T06:26:17.505Z","ordinal":11,"type":"response_item","payload":{"type":"function_call","status":"completed","id":"fc_1_2","name":"request_user_input","arguments":"{\"questions\": [{\"id\": \"branch_choice\", \"header\": \"Branch\", \"question\": \"Which branch should I push to?\", \"options\": [{\"label\": \"main (Recommended)\", \"description\": \"Push to the main branch.\"}, {\"label\": \"feature\", \"description\": \"Push to a feature branch.\"}]}]}","call_id":"call_1_2","internal_chat_message_metadata_passthrough":{"turn_id":"01a26e14-a1be-7610-8dac-1504e31f9b49"}},"metadata":{"history_sequence":5,"sampled_through_sequence":3,"client_authored":false,"user_input_order":2,"model_search_state":"unused"}})json",
           R"json({"timestamp":"2026-12-13T06:26:17.515Z","ordinal":13,"type":"response_item","payload":{"type":"function_call_output","id":"fco_01a26e14-a92b-7d72-b138-e562606b8722","call_id":"call_1_2","output":"request_user_input is unavailable in Default mode","internal_chat_message_metadata_passthrough":{"turn_id":"01a26e14-a1be-7610-8dac-1504e31f9b49","create_time":1797143177.5156434}},"metadata":{"history_sequence":6,"sampled_through_sequence":3,"client_authored":false,"fallback_token_limit_override":3000,"model_search_state":"unused"}})json",
           R"json({"timestamp":"2026-12-13T06:26:19.083Z","ordinal":19,"type":"event_msg","payload":{"type":"task_complete","root_turn_id":"01a26e14-a1be-7610-8dac-1504e31f9b49","turn_id":"01a26e14-a1be-7610-8dac-1504e31f9b49","last_agent_message":"Understood.","started_at":1797143175,"completed_at":1797143179,"duration_ms":3456,"time_to_first_token_ms":865}})json",
       },
       "01a26e14-a12a-7123-811c-8aaabdd486cd", "2026-12-13T06:26:17.505Z", "2026-12-13T06:26:17.515Z"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    testing::TemporaryDirectory home;
    const std::string file = "sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + test.thread + ".jsonl";
    // Stops after the call, so the first poll sees a question that is still open. Each line needs
    // its newline, as in a file that is still growing.
    home.write(file, test.lines[0] + "\n" + test.lines[1] + "\n" + test.lines[2] + "\n");
    TranscriptListener listener(home / "sessions", std::make_unique<CodexSessionParser>(ToolCatalog::standard()), 1e12);
    SessionRegistry registry;
    // Polls once and applies the activities in the order they came. The registry has to accept
    // each one, so an activity it would reject fails the test at that id.
    const auto read = [&](Time now) {
      auto activities = listener.poll(now);
      for (const auto& activity : activities) EXPECT_TRUE(isApplied(registry.apply(activity))) << activity.id;
      return activities;
    };
    const std::string id = "codex:" + test.thread;
    const Time now = testing::at("2026-12-13T06:27:00Z");

    const auto asked = read(now);
    // The header, the prompt and the question, one activity each.
    ASSERT_EQ(asked.size(), 3u);
    // The call's ordinal is 11, and it takes the place of the offset in the id.
    EXPECT_EQ(asked[2].id, id + ":11");
    EXPECT_EQ(asked[2].timestamp, testing::at(test.askedAt));
    ASSERT_TRUE(std::holds_alternative<events::WaitingForUser>(asked[2].event));
    EXPECT_EQ(listener.awaitedFiles(), std::set<std::string>{home / file});
    // Listener and registry have to agree: the file is awaited and the session waits, with the
    // question at hand.
    EXPECT_EQ(registry.session(id)->status, SessionStatus::waitingForUser);
    EXPECT_TRUE(registry.session(id)->question.has_value());

    // Appends to the same file under the same listener, so the next poll must report just the new
    // line; the earlier three would otherwise come up again in the list below.
    home.append(file, test.lines[3] + "\n");
    const auto answered = read(now + 1);
    // The id uses the call id call_1_2, not the output line's ordinal 13.
    EXPECT_THAT(describe(answered), ElementsAre(id + ":call_1_2#answered " + id + R"( {"questionAnswered":{}})"));
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].timestamp, testing::at(test.answeredAt));
    // The parser's state survived between the polls; without it the output could not be matched to
    // the call, and the file would stay awaited.
    EXPECT_TRUE(listener.awaitedFiles().empty());
    // An answer puts the session back to work and does not end the turn. It goes idle after the
    // next append, when the line with ordinal 19 completes the turn.
    EXPECT_EQ(registry.session(id)->status, SessionStatus::working);
    EXPECT_FALSE(registry.session(id)->question.has_value());

    home.append(file, test.lines[4] + "\n");
    // The end of the turn uses the plain line id again, with no suffix.
    EXPECT_THAT(describe(read(now + 2)), ElementsAre(id + ":19 " + id + R"( {"turnCompleted":{}})"));
    EXPECT_EQ(registry.session(id)->status, SessionStatus::idle);
  }
}

}  // namespace codexSessionParserTests
}  // namespace
}  // namespace vessamire
