/*
 * Exercises the relay's decisions inside the test process, without starting the hook: its limits,
 * the nesting count, the reduction of an input to one line, and the wait for an answer. A wait is
 * asked again and again whether the answer is still wanted, with the current parent pid and time
 * passed in, so no test has to sleep. A changed parent, a vanished agent, a reached ceiling or a
 * result in the transcript each end it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Prompts/PermissionRelay.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace permissionRelayTests {

using testing::TemporaryDirectory;

// The numbers are spelled out so that a changed default fails here. 4,194,304 is 4 x 1024 x 1024
// bytes and 86,400 is 24 x 3,600 seconds; the hook's timeout and the wait's ceiling must both have
// that last value.
TEST(PermissionRelayLimits, TakeAsMuchAsAReplyMayHoldAndFiveHundredTwelveLevels) {
  EXPECT_EQ(PermissionRelay::Limits::standard.inputBytes, 4'194'304u);
  EXPECT_EQ(PermissionRelay::Limits::standard.nestingDepth, 512u);
  EXPECT_EQ(permissionHookTimeoutSeconds, 86'400);
  EXPECT_EQ(PermissionRelay::Wait::Timing::standard.ceiling, 86'400.0);
}

struct DepthCase {
  const char* name;
  std::string text;
  size_t depth;
  friend void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }
};

class NestingDepth : public ::testing::TestWithParam<DepthCase> {};

// The second argument is the limit. Counting stops one level past it, so with a limit of 4 a
// result of 5 means only "too deep": the ten brackets of StopsPastTheLimit give 5, not 10.
TEST_P(NestingDepth, CountsArraysAndObjectsOutsideStrings) {
  EXPECT_EQ(PermissionRelay::nestingDepth(GetParam().text, 4), GetParam().depth);
}

// "[1,{},[]]" gives 2 because the inner object and array lie side by side, each one level below
// the outer array. In EscapedQuote the first \" does not end the string, so the brackets after it
// are text. Stray closings do not take the count below zero: after "]]]}" the single "[" still
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, NestingDepth,
    ::testing::ValuesIn(std::vector<DepthCase>{
        DepthCase{"Scalar", "42", 0}, DepthCase{"Empty", "", 0}, DepthCase{"Flat", "[1,{},[]]", 2},
        DepthCase{"Mixed", R"({"a":[{"b":[]}]})", 4},
        DepthCase{"BracketsInStrings", R"(["[[[[[", "{{{{{"])", 1},
        DepthCase{"EscapedQuote", R"(["\"[[[[[", "\\"])", 1},
        DepthCase{"StopsPastTheLimit", "[[[[[[[[[[", 5},
        DepthCase{"StrayClosings", "]]]}[", 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty `line` means that the input must be refused.
struct LineCase {
  const char* name;
  std::string input;
  std::optional<std::string> line;
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class RequestLine : public ::testing::TestWithParam<LineCase> {};

// Small limits keep the boundary cases readable: 64 bytes and three levels.
TEST_P(RequestLine, IsTheCompactFormOfAnObjectOrArray) {
  const PermissionRelay::Limits limits{.inputBytes = 64, .nestingDepth = 3};
  EXPECT_EQ(PermissionRelay::requestLine(GetParam().input, limits), GetParam().line);
}

// The compact form sorts the keys, drops white space outside strings and leaves "/" unescaped. A
// newline within a string stays the two characters \n, so the result is still one line. The size
// limit counts the raw input, white space included: 3 + 61 = 64 bytes pass and 3 + 62 = 65 do not,
// though both would shrink to "[1]".
INSTANTIATE_TEST_SUITE_P(
    Inputs, RequestLine,
    ::testing::ValuesIn(std::vector<LineCase>{
        LineCase{"Object", "{ \"b\" : [1, 2],\n \"a\" : \"x/y\" }\n", R"({"a":"x/y","b":[1,2]})"},
        LineCase{"EmptyArray", "[]", "[]"}, LineCase{"NewlineInString", R"(["a\nb"])", R"(["a\nb"])"},
        LineCase{"Deepest", "[[[1]]]", "[[[1]]]"}, LineCase{"TooDeep", "[[[[1]]]]", std::nullopt},
        LineCase{"Longest", "[1]" + std::string(61, ' '), "[1]"},
        LineCase{"TooLong", "[1]" + std::string(62, ' '), std::nullopt}, LineCase{"Scalar", "1", std::nullopt},
        LineCase{"Null", "null", std::nullopt}, LineCase{"Text", "\"a\"", std::nullopt},
        LineCase{"Empty", "", std::nullopt}, LineCase{"Malformed", "{", std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// Started at 100 with a ceiling of 10, the wait ends at exactly 110. A time that is not a number
// also ends it; since every ordering comparison with NaN is false, the check has to ask whether
// time is left, not whether it has run out.
TEST(PermissionRelayWait, WantsTheAnswerWhileTheParentStaysAndTheCeilingIsAhead) {
  PermissionRelay::Wait wait(4242, 100.0, std::nullopt, {.ceiling = 10.0});
  EXPECT_TRUE(wait.isWanted(4242, 100.0));
  EXPECT_TRUE(wait.isWanted(4242, 109.999));
  EXPECT_FALSE(wait.isWanted(4242, 110.0));
  EXPECT_FALSE(wait.isWanted(4242, std::numeric_limits<double>::quiet_NaN()));
}

TEST(PermissionRelayWait, GivesUpWhenTheParentChanges) {
  PermissionRelay::Wait wait(4242, 100.0, std::nullopt);
  EXPECT_FALSE(wait.isWanted(1, 100.5));
  EXPECT_FALSE(wait.isWanted(777, 100.5));
  // The right parent is accepted again after two refusals, so a changed parent is judged afresh at
  // each check and not remembered.
  EXPECT_TRUE(wait.isWanted(4242, 100.0 + 86'399.0));
  EXPECT_FALSE(wait.isWanted(4242, 100.0 + 86'400.0));
}

// The agent's pid as the system answers for it at each check: the agent
// itself, nothing (it has ended), or a later process given the same pid.
struct AgentCase {
  const char* name;
  std::optional<Time> startNow;
  bool wanted;
  friend void PrintTo(const AgentCase& c, std::ostream* out) { *out << c.name; }
};

class PermissionRelayWaitOnAgent : public ::testing::TestWithParam<AgentCase> {};

TEST_P(PermissionRelayWaitOnAgent, GivesUpOnceTheAgentIsGoneThoughTheParentStays) {
  const AgentCase& c = GetParam();
  std::vector<int32_t> asked;
  PermissionRelay::Wait wait(4242, 100.0, std::nullopt);
  // The lookup stands in for the system: it notes which pid was asked about and returns the case's
  // start time.
  wait.watch({.pid = 4000, .startedAt = 757'000'000.25}, [&](int32_t pid) {
    asked.push_back(pid);
    return c.startNow;
  });
  EXPECT_EQ(wait.isWanted(4242, 100.5), c.wanted);
  EXPECT_EQ(asked, std::vector<int32_t>{4000});
  // The parent is asked about first, the ceiling after the agent.
  EXPECT_FALSE(wait.isWanted(777, 100.5));
  EXPECT_FALSE(wait.isWanted(4242, 100.0 + 86'400.0));
  // Three checks make only two lookups, because the changed parent ended the second one before the
  // agent was asked about.
  EXPECT_EQ(asked.size(), 2u);
}

// The start time tells two processes with the same pid apart, and it must match, not merely be no
// later: a start 0.01 seconds earlier is already another process.
INSTANTIATE_TEST_SUITE_P(Agents, PermissionRelayWaitOnAgent,
                         ::testing::ValuesIn(std::vector<AgentCase>{
                             AgentCase{"StillRuns", 757'000'000.25, true},
                             AgentCase{"Ended", std::nullopt, false},
                             AgentCase{"PidTakenByALaterProcess", 757'000'100.5, false},
                             AgentCase{"PidTakenByAnEarlierStart", 757'000'000.24, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionRelayWait, GivesUpOnceTheTranscriptShowsTheResult) {
  TemporaryDirectory directory;
  const std::string transcript = directory.write(
      "t.jsonl",
      R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"ls"}}]}})"
      "\n");
  // The tool name and input repeat those of the open tool use "t1" in the transcript, which ties
  // the request to it.
  const std::string input =
      R"({"hook_event_name":"PermissionRequest","transcript_path":")" + transcript +
      R"(","tool_name":"Bash","tool_input":{"command":"ls"}})";
  PermissionRelay::Wait wait(4242, 0.0, PromptResolution::make(input));
  // These checks must come before the result is appended: the wait first has to see the tool use
  // open, so that the result counts as new.
  EXPECT_TRUE(wait.isWanted(4242, 1.0));
  EXPECT_TRUE(wait.isWanted(4242, 1.2));
  directory.append(
      "t.jsonl",
      R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"}]}})"
      "\n");
  EXPECT_FALSE(wait.isWanted(4242, 1.4));
}

}  // namespace permissionRelayTests
}  // namespace
}  // namespace vessamire
