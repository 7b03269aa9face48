/*
 * Checks the model of agent sessions: raw enum values, events and their JSON, milestones, session
 * titles and the ids that tie activities to sessions. Events, activities and sessions are compared
 * with exact JSON text, so a renamed key or a changed order shows up as a failure. Tables of cases
 * drive the parameterised tests, each of which runs once per row. Failed decoding is checked by
 * its error kind as well, since a bad shape, a missing key and an unknown value are told apart.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentModelTests {

TEST(AgentKind, ParsesExactRawValuesOnly) {
  // The raw value is the case name, not the id prefix: "claudeCode" parses while "claude-code:"
  // does not.
  EXPECT_EQ(enumFromRaw<AgentKind>("claudeCode"), AgentKind::claudeCode);
  for (const char* text : {"ClaudeCode", "claudecode", "claude-code:", ""}) {
    EXPECT_EQ(enumFromRaw<AgentKind>(text), std::nullopt) << text;
  }
  // The two arrays below are matched by position, so they must follow the declaration order of the
  // enum. A new or moved kind needs the same change in both, and the size check stops the test
  // before the loop could read past their end.
  const auto all = allCases<AgentKind>();
  ASSERT_EQ(all.size(), 7u);
  const char* prefixes[] = {"claude-code:", "codex:", "opencode:", "cursor:", "grok-bot:", "warp:", "pi:"};
  const char* names[] = {"Claude Code", "Codex", "OpenCode", "Cursor", "Grok Bot", "Warp", "Pi"};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(agentKind::sessionIDPrefix(all[i]), prefixes[i]);
    EXPECT_EQ(agentKind::displayName(all[i]), names[i]);
    // Just two kinds have a status that is inferred; a further one has to be added to this
    // condition.
    EXPECT_EQ(agentKind::hasInferredStatus(all[i]), all[i] == AgentKind::grokBot || all[i] == AgentKind::warp);
  }
}

TEST(ActivityKind, ParsesCaseSensitivelyAndKnowsMilestones) {
  EXPECT_EQ(enumFromRaw<ActivityKind>("pullRequest"), ActivityKind::pullRequest);
  EXPECT_EQ(enumFromRaw<ActivityKind>("PullRequest"), std::nullopt);
  EXPECT_EQ(enumFromRaw<ActivityKind>("pull_request"), std::nullopt);
  // Runs over all cases, so a new activity kind counts as no milestone until this condition names
  // it.
  for (ActivityKind kind : allCases<ActivityKind>()) {
    EXPECT_EQ(activityKind::isMilestone(kind), kind == ActivityKind::push || kind == ActivityKind::pullRequest);
  }
  EXPECT_EQ(enumFromRaw<SessionStatus>("waitingForUser"), SessionStatus::waitingForUser);
  EXPECT_EQ(enumFromRaw<Milestone>("researchPerformed"), Milestone::researchPerformed);
  EXPECT_EQ(enumFromRaw<Milestone>("research"), std::nullopt);
}

TEST(AgentActivity, MilestoneAndEventForMilestoneAreInverse) {
  // Besides the round trip this ties two spellings together: the name of the event must equal the
  // raw value of its milestone.
  for (Milestone milestone : allCases<Milestone>()) {
    AgentActivity activity{"a", "s", 0, eventFor(milestone)};
    EXPECT_EQ(activity.milestone(), milestone);
    EXPECT_EQ(eventName(activity.event), rawValue(milestone));
  }
  // An ordinary tool call carries no milestone, whatever command it ran.
  AgentActivity tool{"a", "s", 0, events::ToolUsed{"Bash", "ls"}};
  EXPECT_EQ(tool.milestone(), std::nullopt);
}

// Every event case written and read back, against its exact JSON form.
struct EventCase {
  // The same text serves as expected output and as input, so writing and reading cannot drift
  // apart together.
  AgentEvent event;
  std::string json;
};

class EventJSON : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventJSON, WritesTheCaseObjectAndReadsItBack) {
  const auto& c = GetParam();
  EXPECT_EQ(json::write(json::encode(c.event)), c.json);
  const auto decoded = json::decode<AgentEvent>(*json::parse(c.json));
  // The assertion ends the test here; the next line dereferences the result and needs a value.
  ASSERT_TRUE(decoded.hasValue()) << decoded.error().description;
  EXPECT_EQ(*decoded, c.event);
}

// Option A has no description and B has one, so the written form shows an absent optional being
// left out beside one that is present.
const AgentQuestion sampleQuestion{AgentQuestion::Kind::question,
                                   {AgentQuestion::Part{"Pick", "Which?", {{"A", std::nullopt}, {"B", "bee"}}, false, true}}};

// An event is an object with one key, the name of its case, holding the fields; a case without
// fields holds {}. Absent optionals are left out rather than written as null, and keys are sorted,
// so "title" precedes "workingDirectory". The payload of subAgentUpdated has no field name of its
// own and sits under "_0".
INSTANTIATE_TEST_SUITE_P(Cases, EventJSON, ::testing::ValuesIn(std::vector<EventCase>{
    EventCase{events::SessionStarted{AgentKind::codex, std::nullopt, std::nullopt}, R"({"sessionStarted":{"agent":"codex"}})"},
    EventCase{events::SessionStarted{AgentKind::pi, "/w/p", "T"},
              R"({"sessionStarted":{"agent":"pi","title":"T","workingDirectory":"/w/p"}})"},
    EventCase{events::SessionEnded{}, R"({"sessionEnded":{}})"},
    EventCase{events::PromptSubmitted{"hi"}, R"({"promptSubmitted":{"summary":"hi"}})"},
    EventCase{events::ToolUsed{"Bash", "ls -la"}, R"({"toolUsed":{"name":"Bash","summary":"ls -la"}})"},
    EventCase{events::WaitingForUser{"Question for you", std::nullopt}, R"({"waitingForUser":{"reason":"Question for you"}})"},
    EventCase{events::WaitingForUser{std::nullopt, sampleQuestion},
              R"({"waitingForUser":{"question":{"kind":"question","parts":[{"allowsFreeText":true,"allowsMultiple":false,"header":"Pick","options":[{"label":"A"},{"description":"bee","label":"B"}],"text":"Which?"}]}}})"},
    EventCase{events::TurnCompleted{}, R"({"turnCompleted":{}})"},
    EventCase{events::QuestionAnswered{}, R"({"questionAnswered":{}})"},
    EventCase{events::CodePushed{}, R"({"codePushed":{}})"},
    EventCase{events::PullRequestOpened{}, R"({"pullRequestOpened":{}})"},
    EventCase{events::ResearchPerformed{}, R"({"researchPerformed":{}})"},
    EventCase{events::SubAgentUpdated{{"a1", "Explore", SubAgentPhase::working}},
              R"({"subAgentUpdated":{"_0":{"id":"a1","label":"Explore","phase":"working"}}})"}}));

struct BadEventCase {
  const char* json;
  // Kept apart from the text so that each row fixes the reason of the failure, not just the
  // failure.
  DecodeError::Kind kind;
};

class BadEventJSON : public ::testing::TestWithParam<BadEventCase> {};

TEST_P(BadEventJSON, FailsWithoutAValue) {
  const auto decoded = json::decode<AgentEvent>(*json::parse(GetParam().json));
  ASSERT_FALSE(decoded.hasValue()) << GetParam().json;
  EXPECT_EQ(decoded.error().kind, GetParam().kind) << GetParam().json;
}

// No case or two cases at once is a type mismatch, as is an array in place of the object. A
// missing required field is a missing key. A string that names no enum value, such as "ClaudeCode"
// or the phase "done", is corrupted data, although its type is right.
INSTANTIATE_TEST_SUITE_P(Cases, BadEventJSON, ::testing::ValuesIn(std::vector<BadEventCase>{
    BadEventCase{R"({})", DecodeError::Kind::typeMismatch},
    BadEventCase{R"({"turnCompleted":{},"codePushed":{}})", DecodeError::Kind::typeMismatch},
    BadEventCase{R"({"promptSubmitted":{}})", DecodeError::Kind::keyNotFound},
    BadEventCase{R"({"toolUsed":{"summary":"x"}})", DecodeError::Kind::keyNotFound},
    BadEventCase{R"({"sessionStarted":{}})", DecodeError::Kind::keyNotFound},
    BadEventCase{R"({"sessionStarted":{"agent":"ClaudeCode"}})", DecodeError::Kind::dataCorrupted},
    BadEventCase{R"({"subAgentUpdated":{}})", DecodeError::Kind::keyNotFound},
    BadEventCase{R"({"subAgentUpdated":{"_0":{"id":"a1","phase":"done"}}})", DecodeError::Kind::dataCorrupted},
    BadEventCase{R"([])", DecodeError::Kind::typeMismatch}}));

TEST(AgentEventJSON, ReportsTheKeyCountFailureInTheSystemsWords) {
  const auto decoded = json::decode<AgentEvent>(*json::parse(R"({"turnCompleted":{},"codePushed":{}})"));
  ASSERT_FALSE(decoded.hasValue());
  // The wording is compared in full, so changing the message breaks this test even if the error
  // kind stays the same.
  EXPECT_EQ(decoded.error().description, "Invalid number of keys found, expected one.");
}

TEST(AgentEventJSON, IgnoresKeysThatNameNoCaseAndAcceptsNullOptionals) {
  // Keys are counted after unknown ones are set aside: "future" drops out and one case remains.
  // The null reason then reads as absent, giving an event equal to one with no fields set.
  const auto decoded = json::decode<AgentEvent>(*json::parse(R"({"future":1,"waitingForUser":{"reason":null}})"));
  ASSERT_TRUE(decoded.hasValue());
  EXPECT_EQ(*decoded, AgentEvent(events::WaitingForUser{}));
  // The label is optional and may be missing, whereas id and phase have to be there.
  const auto sub = json::decode<AgentEvent>(*json::parse(R"({"subAgentUpdated":{"_0":{"id":"a1","phase":"replied"}}})"));
  ASSERT_TRUE(sub.hasValue());
  EXPECT_EQ(std::get<events::SubAgentUpdated>(*sub).update, (SubAgentUpdate{"a1", std::nullopt, SubAgentPhase::replied}));
}

TEST(AgentActivityJSON, RoundTripsAndRejectsMissingOrMistypedFields) {
  const AgentActivity activity{"codex:t1:line:4", "codex:t1", 762525296.789, events::PromptSubmitted{"go"}};
  const std::string text = json::write(json::encode(activity));
  // The timestamp must keep its fraction through writing and reading, since the activity is
  // compared for equality afterwards.
  EXPECT_EQ(text, R"({"event":{"promptSubmitted":{"summary":"go"}},"id":"codex:t1:line:4","sessionID":"codex:t1","timestamp":762525296.789})");
  EXPECT_EQ(*json::decode<AgentActivity>(*json::parse(text)), activity);
  // Here the timestamp is missing; on the next line the id is a number, which is not converted to
  // a string.
  EXPECT_FALSE(json::decode<AgentActivity>(*json::parse(R"({"id":"a","sessionID":"s","event":{"sessionEnded":{}}})")).hasValue());
  EXPECT_FALSE(json::decode<AgentActivity>(*json::parse(R"({"id":1,"sessionID":"s","timestamp":0,"event":{"sessionEnded":{}}})")).hasValue());
}

TEST(AgentSessionJSON, WritesElevenKeysLeavingOutAbsentOptionals) {
  // The five optionals are left out, but the empty list of sub agents is written as [], because
  // reading requires that key. Whole numbers are written without a fraction, 10 rather than 10.0.
  AgentSession session{"claude-code:abc", AgentKind::claudeCode, std::nullopt, std::nullopt, SessionStatus::idle, 10, 20.5};
  EXPECT_EQ(json::write(json::encode(session)),
            R"({"id":"claude-code:abc","kind":"claudeCode","lastActivityAt":20.5,"startedAt":10,"status":"idle","subAgents":[]})");
  session.workingDirectory = "/src/app";
  session.title = "Fix";
  session.lastActivitySummary = "ls";
  session.lastActivityKind = ActivityKind::shellCommand;
  session.question = sampleQuestion;
  session.subAgents = {SubAgent{"a1", std::nullopt, SubAgentPhase::finished, 11, 12}};
  const Json written = json::encode(session);
  // Six required keys plus the five optionals that were just set.
  EXPECT_EQ(written.size(), 11u);
  EXPECT_EQ(*json::decode<AgentSession>(written), session);
  // A missing list is an error and is not read as an empty one.
  Json withoutSubAgents = written;
  withoutSubAgents.erase("subAgents");
  EXPECT_FALSE(json::decode<AgentSession>(withoutSubAgents).hasValue());
}

struct TitleCase {
  std::optional<std::string> workingDirectory;
  std::optional<std::string> title;
  std::optional<std::string> projectName;
  std::string displayTitle;
};

class SessionTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(SessionTitles, ProjectNameAndDisplayTitle) {
  const auto& c = GetParam();
  AgentSession session{"codex:x", AgentKind::codex, c.workingDirectory, c.title, SessionStatus::working, 0, 0};
  // The project name is the last component of the working directory. The title shown is the
  // session's title, failing that the project name, failing that the display name of the agent.
  EXPECT_EQ(session.projectName(), c.projectName);
  EXPECT_EQ(session.displayTitle(), c.displayTitle);
}

// A trailing slash is ignored, while "/" and an empty path have no last component and lead to
// "Codex". An empty title still counts as a title: it is shown as it is and does not fall back to
// "app".
INSTANTIATE_TEST_SUITE_P(Cases, SessionTitles, ::testing::ValuesIn(std::vector<TitleCase>{
    TitleCase{"/Users/me/app", std::nullopt, "app", "app"},
    TitleCase{"/Users/me/app/", std::nullopt, "app", "app"},
    TitleCase{"/", std::nullopt, std::nullopt, "Codex"},
    TitleCase{"", std::nullopt, std::nullopt, "Codex"},
    TitleCase{std::nullopt, std::nullopt, std::nullopt, "Codex"},
    TitleCase{"relative", std::nullopt, "relative", "relative"},
    TitleCase{"/Users/me/app", "", "app", ""},
    TitleCase{"/Users/me/app", "Refactor", "app", "Refactor"}}));

struct IdentifierCase {
  const char* id;
  // The two answers are independent: an id can name its agent and still give no session.
  std::optional<AgentKind> agent;
  std::optional<std::string> session;
};

class ActivityIdentifiers : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(ActivityIdentifiers, RecoverAgentAndSession) {
  EXPECT_EQ(agentOfID(GetParam().id), GetParam().agent) << GetParam().id;
  EXPECT_EQ(sessionOfActivityID(GetParam().id), GetParam().session) << GetParam().id;
}

// The prefix must stand at the very start, so "hook:claude-code:abc:1" names no agent. The session
// id is the prefix and the text up to the next colon: "claude-code:abc:42" gives
// "claude-code:abc". That text must not be empty, and the colon after it is required, so
// "codex:thread" yields no session.
INSTANTIATE_TEST_SUITE_P(Cases, ActivityIdentifiers, ::testing::ValuesIn(std::vector<IdentifierCase>{
    IdentifierCase{"claude-code:abc:42", AgentKind::claudeCode, "claude-code:abc"},
    IdentifierCase{"claude-code:abc:tool:1#codePushed", AgentKind::claudeCode, "claude-code:abc"},
    IdentifierCase{"grok-bot:k:turn", AgentKind::grokBot, "grok-bot:k"},
    IdentifierCase{"hook:claude-code:abc:1", std::nullopt, std::nullopt},
    IdentifierCase{"codex:thread", AgentKind::codex, std::nullopt},
    IdentifierCase{"codex::x", AgentKind::codex, std::nullopt},
    IdentifierCase{"pi:", AgentKind::pi, std::nullopt},
    IdentifierCase{"other:abc:1", std::nullopt, std::nullopt}}));

}  // namespace agentModelTests
}  // namespace
}  // namespace vessamire
