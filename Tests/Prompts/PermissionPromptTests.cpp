/*
 * Feeds permission requests in JSON to the prompt model and checks both directions: the question
 * put to the user, and the one-line JSON decision written back from the selected options or typed
 * text. Tables of cases drive the suites for decisions, refused requests and the description of
 * tool uses, while single tests cover whole prompts. The request constants are shared between
 * these tests, and expected JSON is compared as exact text, which works because object keys are
 * written in sorted order. The last test lays pending prompts over a list of sessions and checks
 * what each session then shows.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Foundation/Text.h"
#include "Prompts/PermissionPrompt.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace permissionPromptTests {

using Selection = PermissionPrompt::Selection;
using Options = PermissionPrompt::Options;
using Text = PermissionPrompt::Text;

// The only shared request with a suggestion in it, and so the one that offers three rows: yes, yes
// without asking again, and no.
const std::string bashRequest =
    R"({"hook_event_name":"PermissionRequest","session_id":"s-1","transcript_path":"/t.jsonl","tool_name":"Bash",)"
    R"("tool_input":{"command":"rm -rf /tmp/x","description":"Remove the scratch folder"},)"
    R"("permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"rm -rf /tmp/x"}],)"
    R"("behavior":"allow","destination":"localSettings"}]})";

// The empty suggestions array is deliberate: it must count as no suggestion, which leaves two
// rows.
const std::string editRequest =
    R"({"hook_event_name":"PermissionRequest","session_id":"s-1","tool_name":"Edit",)"
    R"("tool_input":{"file_path":"/src/main.cpp","old_string":"a","new_string":"b"},"permission_suggestions":[]})";

// The keys are out of order and the values include a nested array and a decimal. When the plan is
// accepted the input must come back as alpha, plan, zeta with its values intact, the line break in
// the plan still escaped.
const std::string planRequest =
    R"({"hook_event_name":"PermissionRequest","session_id":"s-2","tool_name":"ExitPlanMode",)"
    R"("tool_input":{"zeta":1,"plan":"# Tidy\nMove files to /srv/data","alpha":[1.5,2]}})";

// One single choice and one multiple choice, so both rules for selections can be tried in one
// request. The answers already present must be replaced by the user's and not merged with them:
// "stale" appears in no expected line.
const std::string questionsRequest =
    R"({"hook_event_name":"PermissionRequest","session_id":"s-3","tool_name":"AskUserQuestion","tool_input":{)"
    R"("questions":[{"question":"Which database?","header":"DB","multiSelect":false,"options":[)"
    R"({"label":"SQLite","description":"file"},{"label":"Postgres","description":"server"}]},)"
    R"({"question":"Anything else?","header":"More","multiSelect":true,"options":[)"
    R"({"label":"Logs"},{"label":"Metrics"},{"label":"Traces"}]}],"answers":{"stale":"x"}}})";

// The request's questions as the decision writes them back: keys sorted.
const std::string questionsWritten =
    R"("questions":[{"header":"DB","multiSelect":false,"options":[{"description":"file","label":"SQLite"},)"
    R"({"description":"server","label":"Postgres"}],"question":"Which database?"},)"
    R"({"header":"More","multiSelect":true,"options":[{"label":"Logs"},{"label":"Metrics"},{"label":"Traces"}],)"
    R"("question":"Anything else?"}])";

// Wraps a decision the way a reply does: no spaces, and "decision" before "hookEventName" because
// keys are sorted.
std::string decisionLine(const std::string& decision) {
  return R"({"hookSpecificOutput":{"decision":)" + decision + R"(,"hookEventName":"PermissionRequest"}})";
}

const std::string allow = decisionLine(R"({"behavior":"allow"})");
// Expected from two different rows: index 2 where a suggestion adds a middle row, and index 1
// where there is none.
const std::string declined = decisionLine(
    R"({"behavior":"deny","message":"The user declined this tool use in Lumbra. Do not retry it; ask the user what to do instead if you need it."})");

struct DecisionCase {
  // Also becomes part of the test's name, so it must be unique within its table and hold only
  // letters, digits and underscores.
  const char* name;
  // Points at one of the constants above, which live as long as the program, so cases can share a
  // request without copying it.
  const std::string* request;
  // One entry for each part of the question, in the order of the parts.
  std::vector<Selection> selections;
  // Empty where the selections do not fit the prompt and no decision may be written.
  std::optional<std::string> expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
  // instead of the raw bytes of the struct.
  friend void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }
};

class PermissionDecisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PermissionDecisions, WriteTheExactDecisionLine) {
  const auto& c = GetParam();
  const auto prompt = PermissionPrompt::make(*c.request, 10);
  ASSERT_TRUE(prompt.has_value());
  const auto line = prompt->reply(c.selections);
  EXPECT_EQ(line, c.expected);
  if (line) {
    // The decision has to stay on one line, so line breaks inside values, such as the one in the
    // plan, must remain escaped.
    EXPECT_EQ(line->find('\n'), std::string::npos);
  }
}

// An index is a row of the options shown, so 2 denies the shell command but does not exist for the
// edit. For the questions, the choice {2, 0} is written as "Logs, Traces", in the order of the
// options and not of the clicks, and the typed "  maybe \n" is trimmed to "maybe". One bad
// selection voids the whole reply: an index out of range, an empty set, blank text, two choices
// where one is allowed, or a number of selections that differs from the number of parts.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionDecisions,
    ::testing::ValuesIn(std::vector<DecisionCase>{
        DecisionCase{"allowOnce", &bashRequest, {Options{{0}}}, allow},
        DecisionCase{"allowAlways",
                     &bashRequest,
                     {Options{{1}}},
                     decisionLine(R"({"behavior":"allow","updatedPermissions":[{"behavior":"allow",)"
                                  R"("destination":"localSettings","rules":[{"ruleContent":"rm -rf /tmp/x",)"
                                  R"("toolName":"Bash"}],"type":"addRules"}]})")},
        DecisionCase{"denyIsTheLastOfThree", &bashRequest, {Options{{2}}}, declined},
        DecisionCase{"beyondTheOptions", &bashRequest, {Options{{3}}}, std::nullopt},
        DecisionCase{"negativeIndex", &bashRequest, {Options{{-1}}}, std::nullopt},
        DecisionCase{"twoIndexes", &bashRequest, {Options{{0, 2}}}, std::nullopt},
        DecisionCase{"noIndex", &bashRequest, {Options{{}}}, std::nullopt},
        DecisionCase{"textForAPermission", &bashRequest, {Text{"yes"}}, std::nullopt},
        DecisionCase{"moreSelectionsThanParts", &bashRequest, {Options{{0}}, Options{{0}}}, std::nullopt},
        DecisionCase{"noSelections", &bashRequest, {}, std::nullopt},
        DecisionCase{"withoutSuggestionsIndexOneDenies", &editRequest, {Options{{1}}}, declined},
        DecisionCase{"withoutSuggestionsNoThirdRow", &editRequest, {Options{{2}}}, std::nullopt},
        DecisionCase{"startThePlan",
                     &planRequest,
                     {Options{{0}}},
                     decisionLine(R"({"behavior":"allow","updatedInput":{"alpha":[1.5,2],)"
                                  R"("plan":"# Tidy\nMove files to /srv/data","zeta":1}})")},
        DecisionCase{"keepPlanning",
                     &planRequest,
                     {Options{{1}}},
                     decisionLine(R"({"behavior":"deny","message":"The user wants to keep planning. )"
                                  R"(Ask what to change in the plan."})")},
        DecisionCase{"textForAPlan", &planRequest, {Text{"go"}}, std::nullopt},
        DecisionCase{"thirdPlanRow", &planRequest, {Options{{2}}}, std::nullopt},
        DecisionCase{"optionAndTypedAnswer",
                     &questionsRequest,
                     {Options{{1}}, Text{"  maybe \n"}},
                     decisionLine(R"({"behavior":"allow","updatedInput":{"answers":{"Anything else?":"maybe",)"
                                  R"("Which database?":"Postgres"},)" + questionsWritten + "}}")},
        DecisionCase{"multipleChoiceInAscendingOrder",
                     &questionsRequest,
                     {Options{{0}}, Options{{2, 0}}},
                     decisionLine(R"({"behavior":"allow","updatedInput":{"answers":{"Anything else?":"Logs, Traces",)"
                                  R"("Which database?":"SQLite"},)" + questionsWritten + "}}")},
        DecisionCase{"severalForASingleChoice", &questionsRequest, {Options{{0, 1}}, Options{{0}}}, std::nullopt},
        DecisionCase{"emptySet", &questionsRequest, {Options{{}}, Options{{0}}}, std::nullopt},
        DecisionCase{"indexOutsideTheInput", &questionsRequest, {Options{{0}}, Options{{3}}}, std::nullopt},
        DecisionCase{"blankText", &questionsRequest, {Text{" \n\t "}, Options{{0}}}, std::nullopt},
        DecisionCase{"oneSelectionForTwoParts", &questionsRequest, {Options{{0}}}, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  // Held by value, since each of these requests serves a single case.
  std::string request;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class PermissionRefusals : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PermissionRefusals, YieldNoPrompt) {
  // Broken JSON and a valid but unsuitable request end the same way, with an empty result.
  EXPECT_EQ(PermissionPrompt::make(GetParam().request, 0), std::nullopt);
}

// The cases up to toolNotAString spoil the JSON itself, the event, the session or the tool. The
// last two get all of these right and are refused for their questions alone: one entry has no
// question text, the other lists ten options.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionRefusals,
    ::testing::ValuesIn(std::vector<RefusedCase>{
        RefusedCase{"notJSON", "{\"hook_event_name\":"},
        RefusedCase{"notAnObject", R"(["PermissionRequest"])"},
        RefusedCase{"otherEvent", R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"Bash"})"},
        RefusedCase{"noEvent", R"({"session_id":"s","tool_name":"Bash"})"},
        RefusedCase{"eventNotAString", R"({"hook_event_name":1,"session_id":"s","tool_name":"Bash"})"},
        RefusedCase{"emptySession", R"({"hook_event_name":"PermissionRequest","session_id":"","tool_name":"Bash"})"},
        RefusedCase{"noSession", R"({"hook_event_name":"PermissionRequest","tool_name":"Bash"})"},
        RefusedCase{"emptyTool", R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":""})"},
        RefusedCase{"toolNotAString", R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":["Bash"]})"},
        RefusedCase{"questionsUnreadable",
                    R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"AskUserQuestion",)"
                    R"("tool_input":{"questions":[{"header":"no question text"}]}})"},
        RefusedCase{"questionsWithTenOptions",
                    R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"AskUserQuestion",)"
                    R"("tool_input":{"questions":[{"question":"Pick",)"
                    R"("options":["1","2","3","4","5","6","7","8","9","10"]}]}})"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionPrompt, BuildsAPermissionQuestionForAShellCommand) {
  const auto prompt = PermissionPrompt::make(bashRequest, 42.5);
  ASSERT_TRUE(prompt.has_value());
  // The session's id gains a prefix naming the agent. The sessions in the last test carry ids of
  // this form, which is how a prompt finds its session.
  EXPECT_EQ(prompt->sessionID, "claude-code:s-1");
  EXPECT_EQ(prompt->tool, PermissionPrompt::Tool{PermissionPrompt::Other{"Bash"}});
  EXPECT_EQ(prompt->receivedAt, 42.5);
  // Stored as compact JSON with sorted keys. The suggestions are kept the same way, so "behavior"
  // now comes before "type".
  EXPECT_EQ(prompt->toolInput, R"({"command":"rm -rf /tmp/x","description":"Remove the scratch folder"})");
  EXPECT_EQ(prompt->suggestions, R"([{"behavior":"allow","destination":"localSettings","rules":[{"ruleContent":"rm -rf /tmp/x","toolName":"Bash"}],"type":"addRules"}])");
  // The command becomes the text of the question and the tool's name its header. The description
  // from the input explains the first row, and the middle row is there only because the request
  // brought a suggestion.
  const AgentQuestion expected{
      AgentQuestion::Kind::permission,
      {AgentQuestion::Part{"Bash",
                           "rm -rf /tmp/x",
                           {{"Yes", "Remove the scratch folder"},
                            {"Yes, and don't ask again", "As Claude Code suggests for this."},
                            {"No", std::nullopt}},
                           false,
                           false}}};
  EXPECT_EQ(prompt->question, expected);
  EXPECT_EQ(prompt->summary(), "Asks to use Bash");
}

TEST(PermissionPrompt, EmptySuggestionsOfferOnlyYesAndNo) {
  const auto prompt = PermissionPrompt::make(editRequest, 0);
  ASSERT_TRUE(prompt.has_value());
  // An empty array is stored as no value and not as "[]", so a single check decides whether the
  // middle row is offered.
  EXPECT_EQ(prompt->suggestions, std::nullopt);
  const auto& part = prompt->question.parts.at(0);
  EXPECT_EQ(part.text, "/src/main.cpp");
  const std::vector<AgentQuestion::Option> options = {{"Yes", std::nullopt}, {"No", std::nullopt}};
  EXPECT_EQ(part.options, options);
}

struct PartCase {
  const char* name;
  std::string toolName;
  std::string input;  // JSON object, or empty for a request without tool input
  std::string text;
  std::string header;
  // Expected beside the first option, "Yes". It is empty unless the case's input supplies a
  // description for it.
  std::optional<std::string> yesDescription;
  friend void PrintTo(const PartCase& c, std::ostream* out) { *out << c.name; }
};

class PermissionParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(PermissionParts, DescribeTheToolUse) {
  const auto& c = GetParam();
  // The request is joined as plain text without escaping, so the tool name and input of a case
  // must already be valid inside JSON.
  std::string request = R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":")" + c.toolName + "\"";
  if (!c.input.empty()) request += R"(,"tool_input":)" + c.input;
  request += "}";
  const auto prompt = PermissionPrompt::make(request, 0);
  ASSERT_TRUE(prompt.has_value());
  const auto& part = prompt->question.parts.at(0);
  EXPECT_EQ(part.text, c.text);
  EXPECT_EQ(part.header, c.header);
  EXPECT_EQ(part.options.at(0).description, c.yesDescription);
  if (c.input.empty()) {
    // A request without input still yields an object, so the stored input can be handled like any
    // other.
    EXPECT_EQ(prompt->toolInput, "{}");
  }
}

// Long enough to be cut: the case below keeps the first 1999 letters and adds the ellipsis.
const std::string longCommand(2500, 'c');

// The text comes from the first usable key in a fixed order, not in the order of the JSON: "url"
// wins although "description" and "prompt" stand before it. Blank and non-string values are passed
// over, and "Use" with the tool's name is the last resort. The text is trimmed, but the option
// keeps "  why  " as it came. A name like mcp__srv__a__b splits at its first two separators into
// "srv: a__b". A long header is cut to 40 characters without an ellipsis: "server: " takes 8,
// which leaves 32 of the 50 letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionParts,
    ::testing::ValuesIn(std::vector<PartCase>{
        PartCase{"noInput", "Glob", "", "Use Glob", "Glob", std::nullopt},
        PartCase{"inputNotAnObject", "Glob", "[1]", "Use Glob", "Glob", std::nullopt},
        PartCase{"keysInTheirOrder", "WebFetch", R"({"description":"d","prompt":"p","url":"https://x.io/a"})",
                 "https://x.io/a", "WebFetch", std::nullopt},
        PartCase{"blankCommandSkipped", "Bash", R"({"command":" \n ","description":"  why  "})", "why", "Bash",
                 "  why  "},
        PartCase{"trimmed", "Grep", R"({"pattern":"\n  TODO\t"})", "TODO", "Grep", std::nullopt},
        PartCase{"nonStringSkipped", "Tool", R"({"command":7,"path":"/p"})", "/p", "Tool", std::nullopt},
        PartCase{"longCommandCut", "Bash", "{\"command\":\"" + longCommand + "\"}",
                 std::string(1999, 'c') + std::string(text::ellipsis), "Bash", std::nullopt},
        PartCase{"mcpTool", "mcp__github__create_issue", R"({"title":"t"})", "Use mcp__github__create_issue",
                 "github: create_issue", std::nullopt},
        PartCase{"mcpToolWithSeparatorsInItsName", "mcp__srv__a__b", "{}", "Use mcp__srv__a__b", "srv: a__b",
                 std::nullopt},
        PartCase{"twoPiecesUnchanged", "mcp__x", "{}", "Use mcp__x", "mcp__x", std::nullopt},
        PartCase{"longHeaderCutWithoutEllipsis", "mcp__server__" + std::string(50, 't'), "{}",
                 "Use mcp__server__" + std::string(50, 't'), "server: " + std::string(32, 't'), std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionPrompt, PlanQuestionOffersToStartOrKeepPlanning) {
  const auto prompt = PermissionPrompt::make(planRequest, 0);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->tool, PermissionPrompt::Tool{PermissionPrompt::Plan{}});
  EXPECT_EQ(prompt->question.kind, AgentQuestion::Kind::plan);
  const std::vector<AgentQuestion::Option> options = {{"Yes, start", "Leave plan mode and carry it out."},
                                                      {"No, keep planning", std::nullopt}};
  EXPECT_EQ(prompt->question.parts.at(0).options, options);
  EXPECT_EQ(prompt->summary(), "Plan ready for review");
  // Row 1 is the refusal: keeping on planning completes the prompt with one choice, just as an
  // approval would.
  EXPECT_TRUE(prompt->answersAtOnce(1));
}

TEST(PermissionPrompt, QuestionsFollowTheQuestionModel) {
  const auto prompt = PermissionPrompt::make(questionsRequest, 0);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->tool, PermissionPrompt::Tool{PermissionPrompt::Questions{}});
  // Each entry of "questions" in the tool input becomes a part of its own.
  EXPECT_EQ(prompt->question.parts.size(), 2u);
  EXPECT_EQ(prompt->summary(), "Question for you");
  // Two parts: no single option completes the prompt.
  EXPECT_FALSE(prompt->answersAtOnce(0));
}

TEST(PermissionPrompt, AnswersAtOnceOnlyForAnOptionOfASingleChoice) {
  const auto prompt = PermissionPrompt::make(bashRequest, 0);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_TRUE(prompt->answersAtOnce(0));
  EXPECT_TRUE(prompt->answersAtOnce(2));
  // The request offers rows 0 to 2, so 3 and -1 name no option and cannot complete anything.
  EXPECT_FALSE(prompt->answersAtOnce(3));
  EXPECT_FALSE(prompt->answersAtOnce(-1));
  // One part only, but of multiple choice: after a first pick the user may want to add another, so
  // no single option settles it.
  const auto single = PermissionPrompt::make(
      R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"AskUserQuestion","tool_input":{)"
      R"("questions":[{"question":"Which?","multiSelect":true,"options":[{"label":"A"},{"label":"B"}]}]}})",
      0);
  ASSERT_TRUE(single.has_value());
  EXPECT_FALSE(single->answersAtOnce(0));
}

AgentSession session(std::string id, SessionStatus status, Time lastActivityAt) {
  AgentSession value;
  value.id = std::move(id);
  value.status = status;
  value.lastActivityAt = lastActivityAt;
  // A known summary, so the test can tell whether presenting replaced it or left it alone.
  value.lastActivitySummary = "Reading files";
  return value;
}

TEST(PermissionPrompt, PresentingShowsTheEarliestPromptOfEachWaitingSession) {
  auto bash = *PermissionPrompt::make(bashRequest, 200);                           // claude-code:s-1
  auto edit = *PermissionPrompt::make(editRequest, 150);                           // claude-code:s-1, earlier
  // Equal to the prompt above in session, date and summary. Only the changed text shows which of
  // the two was chosen.
  auto editAgain = *PermissionPrompt::make(editRequest, 150);
  editAgain.question.parts.at(0).text = "later in the list";                       // same date, listed later
  auto plan = *PermissionPrompt::make(planRequest, 50);                            // claude-code:s-2
  auto questions = *PermissionPrompt::make(questionsRequest, 300);                 // claude-code:s-3

  const std::vector<AgentSession> sessions = {
      session("claude-code:s-1", SessionStatus::working, 100),
      session("claude-code:s-2", SessionStatus::idle, 100),
      session("claude-code:s-3", SessionStatus::waitingForUser, 100),
      session("claude-code:s-4", SessionStatus::working, 100),
  };
  // Shares its id with a session that has a prompt pending, so it is the status that keeps it
  // unchanged and not the lack of a prompt.
  auto ended = session("claude-code:s-3", SessionStatus::ended, 100);

  // A copy, so that the original list stays as it was for the comparisons at the end.
  std::vector<AgentSession> withEnded = sessions;
  withEnded.push_back(ended);
  // The shell prompt is listed first but came at 200, so for s-1 the choice falls between the two
  // edits of 150, and the one that stands first in this list wins.
  const auto shown = PermissionPrompt::presenting(withEnded, {bash, editAgain, edit, plan, questions});

  EXPECT_EQ(shown[0].status, SessionStatus::waitingForUser);
  // The prompt's 150 is later than the session's own 100 and replaces it.
  EXPECT_EQ(shown[0].lastActivityAt, 150);
  EXPECT_EQ(shown[0].lastActivitySummary, "Asks to use Edit");
  EXPECT_EQ(shown[0].question, editAgain.question);  // first listed of the two earliest

  EXPECT_EQ(shown[1].status, SessionStatus::waitingForUser);
  EXPECT_EQ(shown[1].lastActivityAt, 100);  // the later of its own and the prompt's
  EXPECT_EQ(shown[1].lastActivitySummary, "Plan ready for review");
  EXPECT_EQ(shown[1].question, plan.question);

  // Already waiting: only the question changes.
  EXPECT_EQ(shown[2].lastActivityAt, 100);
  // The prompt came at 300, yet a session that was already waiting keeps both its own time and its
  // summary.
  EXPECT_EQ(shown[2].lastActivitySummary, "Reading files");
  EXPECT_EQ(shown[2].question, questions.question);

  EXPECT_EQ(shown[3], sessions[3]);  // no prompt
  EXPECT_EQ(shown[4], ended);        // ended sessions are left alone

  // Without prompts the list comes back equal, including the session that was already waiting.
  EXPECT_EQ(PermissionPrompt::presenting(sessions, {}), sessions);
}

}  // namespace permissionPromptTests
}  // namespace
}  // namespace vessamire
