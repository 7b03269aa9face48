/*
 * Follows a shell command line from its raw text to the activities recorded for a tool use, mostly
 * through tables of cases. The scanner tables fix how a line splits into simple commands and their
 * words. The milestone tables give whole lines to MilestoneDetector, which has to look past
 * assignments, wrapper commands, nested shells and eval to find pushes and pull requests. The last
 * tests check that agent and tool name decide whether an input is read as a shell line at all, and
 * that activitiesForToolUse puts the tool use first and its milestones after it. The tests share
 * only constants and small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Sessions/MilestoneDetector.h"
#include "Sessions/ShellCommandLine.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace shellCommandTests {

using Commands = std::vector<std::vector<std::string>>;

// ---- The scanner: words and simple commands ----

struct ScanCase {
  // Points at a string literal, which outlives the copies made of the case; the c_str() of a
  // temporary string would dangle here.
  const char* line;
  // One inner list for each simple command, with quotes and escapes already removed from its
  // words. A line without commands gives an empty outer list, while a quoted empty word still
  // counts as a word.
  Commands expected;
};

class ShellScanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ShellScanner, SplitsIntoSimpleCommands) {
  const auto& c = GetParam();
  ShellCommandLine::Scanner scanner(c.line);
  EXPECT_EQ(scanner.run(), c.expected) << c.line;
  Commands visited;
  // This walk follows run() on the same scanner, so it passes only if forEachCommand starts again
  // at the beginning of the line; carrying on from the end would leave visited empty.
  scanner.forEachCommand([&](const ShellCommandLine::Command& command) { visited.push_back(command); });
  EXPECT_EQ(visited, c.expected) << c.line;
}

// Inside double quotes a backslash disappears only before a quote, a backslash, $, a backtick or a
// newline, so \n keeps both its characters; inside single quotes it is always literal. An
// unterminated quote runs to the end of the line and swallows any separator. A substitution leaves
// its $ behind as a word and becomes a command of its own. The byte \xff is not valid UTF-8 and
// comes out as U+FFFD. With <<END a delimiter indented by a tab does not close the body, so the
// git push after it is skipped too; <<- accepts the tabs.
INSTANTIATE_TEST_SUITE_P(Table, ShellScanner, ::testing::ValuesIn(std::vector<ScanCase>{
    ScanCase{"", {}},
    ScanCase{"  \t ", {}},
    ScanCase{"git  push\torigin", {{"git", "push", "origin"}}},
    ScanCase{"a; b && c || d | e & f", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}}},
    ScanCase{"a |& b", {{"a"}, {"b"}}},
    ScanCase{"(a) `b`", {{"a"}, {"b"}}},
    ScanCase{"echo 'a  b' \"c d\"", {{"echo", "a  b", "c d"}}},
    ScanCase{"echo '' \"\"", {{"echo", "", ""}}},
    ScanCase{"echo a'b'\"c\"d", {{"echo", "abcd"}}},
    ScanCase{"echo 'it''s'", {{"echo", "its"}}},
    ScanCase{"echo \"a \\\" \\\\ \\$ \\` \\n\"", {{"echo", "a \" \\ $ ` \\n"}}},
    ScanCase{"echo \"a\\\nb\"", {{"echo", "ab"}}},
    ScanCase{"echo 'a\\b'", {{"echo", "a\\b"}}},
    ScanCase{"echo a\\ b \\;", {{"echo", "a b", ";"}}},
    ScanCase{"git \\\npush", {{"git", "push"}}},
    ScanCase{"echo \\", {{"echo", ""}}},
    ScanCase{"echo 'unterminated", {{"echo", "unterminated"}}},
    ScanCase{"echo \"unterminated; git push", {{"echo", "unterminated; git push"}}},
    ScanCase{"echo a # git push", {{"echo", "a"}}},
    ScanCase{"echo a#b", {{"echo", "a#b"}}},
    ScanCase{"# c\ngit push", {{"git", "push"}}},
    ScanCase{"make 2>&1 >out", {{"make", "2>&1", ">out"}}},
    ScanCase{"make > out", {{"make", ">", "out"}}},
    ScanCase{"make &>log", {{"make", "&>log"}}},
    ScanCase{"sort <in >>out", {{"sort", "<in", ">>out"}}},
    ScanCase{"cat <<<word", {{"cat", "<<<word"}}},
    ScanCase{"echo $(git push)", {{"echo", "$"}, {"git", "push"}}},
    ScanCase{"a\r\nb\u2028c", {{"a"}, {"b"}, {"c"}}},
    ScanCase{"echo caf\u00e9 'e\u0301'", {{"echo", "caf\u00e9", "e\u0301"}}},
    ScanCase{"echo '\xff'", {{"echo", "\xEF\xBF\xBD"}}},
    // Here-documents: the operator and delimiter belong to no word; the body is skipped.
    ScanCase{"cat <<EOF\ngit push\nEOF\nls", {{"cat"}, {"ls"}}},
    ScanCase{"cat <<'EOF' >f\nbody\nEOF", {{"cat", ">f"}}},
    ScanCase{"cat << \"E\\OF\"; echo x\nbody\nEOF\nls", {{"cat"}, {"echo", "x"}, {"ls"}}},
    ScanCase{"cat <<A <<B\n1\nA\n2\nB\nls", {{"cat"}, {"ls"}}},
    ScanCase{"cat <<-END\n\tgit push\n\t\tEND\nls", {{"cat"}, {"ls"}}},
    ScanCase{"cat <<END\n\tEND\ngit push", {{"cat"}}},
    ScanCase{"cat <<\nls", {{"cat"}, {"ls"}}}}));

TEST(ShellScanner, RunsAgainFromTheStart) {
  ShellCommandLine::Scanner scanner("a b; c");
  const Commands first = scanner.run();
  EXPECT_EQ(scanner.run(), first);
  // Comparing the two runs alone would also pass if both came back empty, so the first is checked
  // against the written-out result as well.
  EXPECT_EQ(first, (Commands{{"a", "b"}, {"c"}}));
}

// ---- Milestones of command lines ----

constexpr auto P = Milestone::codePushed;
constexpr auto R = Milestone::pullRequestOpened;

struct MilestoneCase {
  std::string line;
  // Compared in order: each milestone appears at most once, and codePushed stands before
  // pullRequestOpened whichever command comes first. So "gh pr create --fill && git push" gives
  // {P, R}, and "git push; git push" gives {P}.
  std::vector<Milestone> expected;
};

class ShellMilestones : public ::testing::TestWithParam<MilestoneCase> {};

TEST_P(ShellMilestones, FindsPushesAndPullRequests) {
  const auto& c = GetParam();
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand(c.line), c.expected) << c.line;
}

// A name counts only where a command can begin, so "echo git push" gives nothing. Short flags are
// read in clusters, which makes -fn a dry run, and a bare -- ends the options, so "git push -- -n"
// is a real push. The value after git's -C, -c or --git-dir is passed over. That does not hold for
// "gh -R o/r pr create" or "timeout -s KILL 30 git push": there the separate value stands where
// the next word is expected, and nothing is found. "1X=2" is no valid assignment, so it is taken
// as the command itself.
INSTANTIATE_TEST_SUITE_P(Table, ShellMilestones, ::testing::ValuesIn(std::vector<MilestoneCase>{
    MilestoneCase{"git push", {P}},
    MilestoneCase{"git push --dry-run", {}},
    MilestoneCase{"git push -n", {}},
    MilestoneCase{"git push -fn", {}},
    MilestoneCase{"git push -h", {}},
    MilestoneCase{"git push --help", {}},
    MilestoneCase{"git push --force-with-lease origin main", {P}},
    MilestoneCase{"git push -u origin main", {P}},
    MilestoneCase{"git -C repo push", {P}},
    MilestoneCase{"git -c user.name=x push", {P}},
    MilestoneCase{"git --git-dir /r push", {P}},
    MilestoneCase{"git --git-dir=/r push", {P}},
    MilestoneCase{"git --no-pager -C repo push origin", {P}},
    MilestoneCase{"git -C", {}},
    MilestoneCase{"git", {}},
    MilestoneCase{"git stash push", {}},
    MilestoneCase{"git commit -m 'push it'", {}},
    MilestoneCase{"git push -- -n", {P}},
    MilestoneCase{"/usr/bin/git push", {P}},
    MilestoneCase{"./bin/git/ push", {P}},
    MilestoneCase{"FOO=1 BAR=2 git push", {P}},
    MilestoneCase{"_X9=a=b git push", {P}},
    MilestoneCase{"1X=2 git push", {}},
    MilestoneCase{"=x git push", {}},
    MilestoneCase{"env X=1 git push", {P}},
    MilestoneCase{"env -u HOME git push", {P}},
    MilestoneCase{"env -i PATH=/bin git push", {P}},
    MilestoneCase{"/usr/bin/env git push", {P}},
    MilestoneCase{"sudo git push", {P}},
    MilestoneCase{"sudo -E env X=1 nohup git push", {P}},
    MilestoneCase{"nohup git push", {P}},
    MilestoneCase{"command git push", {P}},
    MilestoneCase{"exec git push", {P}},
    MilestoneCase{"time git push", {P}},
    MilestoneCase{"timeout 30 git push", {P}},
    MilestoneCase{"timeout --signal=KILL 30 git push", {P}},
    MilestoneCase{"timeout -s KILL 30 git push", {}},
    MilestoneCase{"timeout", {}},
    MilestoneCase{"sudo", {}},
    MilestoneCase{"if git push; then echo ok; fi", {P}},
    MilestoneCase{"while true; do git push; done", {P}},
    MilestoneCase{"! git push", {P}},
    MilestoneCase{"{ git push; }", {P}},
    MilestoneCase{"cd repo && git push && gh pr create --fill", {P, R}},
    MilestoneCase{"gh pr create --fill && git push", {P, R}},
    MilestoneCase{"git push; git push", {P}},
    MilestoneCase{"git push\ngit push origin", {P}},
    MilestoneCase{"gh pr create", {R}},
    MilestoneCase{"gh pr create --dry-run", {}},
    MilestoneCase{"gh pr create -h", {}},
    MilestoneCase{"gh pr create --title x -- --help", {R}},
    MilestoneCase{"gh pr view", {}},
    MilestoneCase{"gh pr", {}},
    MilestoneCase{"gh pr new", {R}},
    MilestoneCase{"gh -R o/r pr create", {}},
    MilestoneCase{"gh --verbose pr create", {R}},
    MilestoneCase{"gh stack submit", {P, R}},
    MilestoneCase{"gh stack submit --dry-run", {}},
    MilestoneCase{"gh stack --foo submit", {}},
    MilestoneCase{"gh stack", {}},
    MilestoneCase{"gt submit", {P, R}},
    MilestoneCase{"gt --quiet submit --stack", {P, R}},
    MilestoneCase{"gt submit --dry-run", {}},
    MilestoneCase{"gt submit -h", {}},
    MilestoneCase{"gt stack submit", {}},
    MilestoneCase{"bash -lc 'git push'", {P}},
    MilestoneCase{"bash -c 'git push'", {P}},
    MilestoneCase{"/bin/zsh -ec \"cd x && git push\"", {P}},
    MilestoneCase{"sh --norc -c 'gh pr create'", {R}},
    MilestoneCase{"fish --command 'git push'", {}},
    MilestoneCase{"bash script.sh", {}},
    MilestoneCase{"bash -c", {}},
    MilestoneCase{"bash -x", {}},
    MilestoneCase{"eval git push", {P}},
    MilestoneCase{"eval 'git push && gh pr new'", {P, R}},
    MilestoneCase{"eval", {}},
    MilestoneCase{"echo 'git push'", {}},
    MilestoneCase{"echo \"git push && gh pr create\"", {}},
    MilestoneCase{"grep -r push .", {}},
    MilestoneCase{"echo git push", {}},
    MilestoneCase{"# git push", {}},
    MilestoneCase{"echo $(git push)", {P}},
    // Quotes glue pieces into a command's name: no name stands in the line as it is.
    MilestoneCase{"g''it push", {P}},
    MilestoneCase{"/usr/bin/g\"\"it push", {P}},
    MilestoneCase{"'g'h pr create", {R}},
    MilestoneCase{"ev'a'l g't' submit", {P, R}},
    MilestoneCase{"b'a's'h' -c \"git push\"", {P}},
    MilestoneCase{"make test 2>&1 | tail -50", {}},
    MilestoneCase{"echo `git push`", {P}},
    MilestoneCase{"git log | grep push", {}},
    MilestoneCase{"cat <<EOF\ngit push\nEOF", {}},
    MilestoneCase{"cat <<EOF\ngit push\nEOF\ngit push", {P}},
    MilestoneCase{"cat <<-EOF\n\tgit push\n\tEOF\ngit push", {P}},
    MilestoneCase{"cat <<EOF\ngit push\n\tEOF\ngit push", {}},
    MilestoneCase{"cat <<<'git push'", {}},
    MilestoneCase{"git p\u00fcsh", {}},
    MilestoneCase{"git push\xff", {}}}));

// The line as one double-quoted word.
std::string doubleQuoted(const std::string& line) {
  std::string quoted = "\"";
  for (char c : line) {
    // These four characters keep a special meaning inside double quotes. With a backslash before
    // each, one scan gives back exactly the original line, so every nesting level peels off one
    // layer: sh -c "git push" becomes "sh -c \"git push\"".
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The script has to arrive as one word, since -c takes just the word after it.
std::string wrappedInShell(const std::string& line) { return "sh -c " + doubleQuoted(line); }

TEST(ShellMilestones, FollowsNestedShellsFourLevelsDeep) {
  std::string line = "git push";
  // Each pass wraps the result of the one before: level 1 is sh -c "git push", level 2 is sh -c
  // "sh -c \"git push\"", and so on.
  for (int level = 1; level <= 4; ++level) line = wrappedInShell(line);
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand(line), std::vector<Milestone>{P}) << line;
  // A fifth shell puts the push beyond the last level that is read. The result is then empty, not
  // an error, and the limit also keeps the recursion bounded.
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand(wrappedInShell(line)), std::vector<Milestone>{})
      << wrappedInShell(line);
}

TEST(ShellMilestones, EvalAndShellsShareTheDepthLimit) {
  // From the outside in this reads eval, sh, eval, sh, and then git push: four levels, the deepest
  // still followed. Counting evals and shells separately would see just two of each.
  const std::string four = "eval " + doubleQuoted(wrappedInShell("eval " + doubleQuoted(wrappedInShell("git push"))));
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand(four), std::vector<Milestone>{P}) << four;
  // One more eval around the same line uses up a level, which leaves the inner push one too deep.
  const std::string five = "eval " + doubleQuoted(four);
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand(five), std::vector<Milestone>{}) << five;
}

// Shows why the tests above quote a whole line before handing it to eval: the scanner has removed
// the inner quotes by the time the words are joined, and the joined text is scanned afresh, so
// push lands outside the script.
TEST(ShellMilestones, EvalJoinsItsWordsAndLosesTheirQuotes) {
  // The words [sh, -c, git push] are joined as "sh -c git push": the script is "git" alone.
  EXPECT_EQ(MilestoneDetector::milestonesInShellCommand("eval sh -c 'git push'"), std::vector<Milestone>{});
}

// ---- Milestones of tool uses ----

struct InvocationCase {
  // Given as agent, tool name and optional input; std::nullopt stands for a tool use without any
  // input, which is not the same as an empty one.
  ToolInvocation invocation;
  std::vector<Milestone> expected;
};

class ToolUseMilestones : public ::testing::TestWithParam<InvocationCase> {};

TEST_P(ToolUseMilestones, DependOnTheToolCategory) {
  const auto& c = GetParam();
  EXPECT_EQ(MilestoneDetector::milestones(c.invocation, ToolCatalog::standard()), c.expected)
      << c.invocation.toolName;
}

// The category depends on agent and exact tool name together: "Bash" is a shell for claudeCode but
// "bash" is not, while pi and openCode use "bash". Web tools give researchPerformed even without
// input, and their text is not scanned, so the "git push" searched for is no push. An agent and
// name pair without a matching category gives nothing, as with warp and "bash".
INSTANTIATE_TEST_SUITE_P(Table, ToolUseMilestones, ::testing::ValuesIn(std::vector<InvocationCase>{
    InvocationCase{{AgentKind::claudeCode, "Bash", "git push && gh pr create"}, {P, R}},
    InvocationCase{{AgentKind::claudeCode, "Bash", std::nullopt}, {}},
    InvocationCase{{AgentKind::claudeCode, "bash", "git push"}, {}},
    InvocationCase{{AgentKind::claudeCode, "WebSearch", "git push"}, {Milestone::researchPerformed}},
    InvocationCase{{AgentKind::claudeCode, "WebFetch", std::nullopt}, {Milestone::researchPerformed}},
    InvocationCase{{AgentKind::claudeCode, "Edit", "git push"}, {}},
    InvocationCase{{AgentKind::codex, "CommandExecution", "bash -lc 'git push'"}, {P}},
    InvocationCase{{AgentKind::openCode, "bash", "gt submit"}, {P, R}},
    InvocationCase{{AgentKind::pi, "bash", "git push"}, {P}},
    InvocationCase{{AgentKind::warp, "bash", "git push"}, {}},
    InvocationCase{{AgentKind::grokBot, "WebSearch", ""}, {}}}));

// ---- Activities of tool uses ----

TEST(ToolUseActivities, WebResearchWithoutInputGivesToolUseAndResearch) {
  const auto activities = activitiesForToolUse({AgentKind::claudeCode, "WebSearch", std::nullopt},
                                               "claude-code:s1:t1", "claude-code:s1", 42.5, std::nullopt,
                                               ToolCatalog::standard());
  // A milestone's id is the id of the tool use plus # and the milestone's name, which keeps the
  // activities of one tool use distinct. Session and time are the same for both, and the missing
  // input turns into an empty summary.
  const std::vector<AgentActivity> expected = {
      {"claude-code:s1:t1", "claude-code:s1", 42.5, events::ToolUsed{"WebSearch", ""}},
      {"claude-code:s1:t1#researchPerformed", "claude-code:s1", 42.5, events::ResearchPerformed{}}};
  EXPECT_EQ(activities, expected);
}

TEST(ToolUseActivities, ShellWithoutInputGivesOnlyTheToolUse) {
  const auto activities = activitiesForToolUse({AgentKind::pi, "bash", std::nullopt}, "pi:s:1", "pi:s", 1,
                                               std::nullopt, ToolCatalog::standard());
  // The tool is a shell, but without input there is no line to scan, so no milestone can follow.
  const std::vector<AgentActivity> expected = {{"pi:s:1", "pi:s", 1, events::ToolUsed{"bash", ""}}};
  EXPECT_EQ(activities, expected);
}

TEST(ToolUseActivities, MilestonesFollowTheToolUseInOrder) {
  const auto activities = activitiesForToolUse(
      {AgentKind::codex, "CommandExecution", "git push &&\n  gh pr create --fill"}, "codex:t:7", "codex:t", 9,
      std::nullopt, ToolCatalog::standard());
  // The line break and indentation in the input shrink to one space in the summary.
  const std::vector<AgentActivity> expected = {
      {"codex:t:7", "codex:t", 9, events::ToolUsed{"CommandExecution", "git push && gh pr create --fill"}},
      {"codex:t:7#codePushed", "codex:t", 9, events::CodePushed{}},
      {"codex:t:7#pullRequestOpened", "codex:t", 9, events::PullRequestOpened{}}};
  EXPECT_EQ(activities, expected);
}

TEST(ToolUseActivities, MilestonesComeFromTheInputNeverTheSummary) {
  const auto fromInput = activitiesForToolUse({AgentKind::claudeCode, "Bash", "git push"}, "i", "s", 0,
                                              std::string("Push the branch"), ToolCatalog::standard());
  // Stops the test here on a wrong size, because indexing a shorter vector below would be
  // undefined behaviour.
  ASSERT_EQ(fromInput.size(), 2u);
  EXPECT_EQ(fromInput[0].event, AgentEvent(events::ToolUsed{"Bash", "Push the branch"}));
  // The reverse case: the push stands only in the summary, so just the tool use is left.
  const auto fromSummary = activitiesForToolUse({AgentKind::claudeCode, "Bash", "ls"}, "i", "s", 0,
                                                std::string("git push"), ToolCatalog::standard());
  EXPECT_EQ(fromSummary.size(), 1u);
}

TEST(ToolUseActivities, AnEmptySummaryIsKeptRatherThanTheInput) {
  // std::string() fills the optional with an empty text. Only std::nullopt lets the input stand in
  // for the summary, so a check for emptiness instead of presence would show "ls -la" here.
  const auto activities = activitiesForToolUse({AgentKind::claudeCode, "Bash", "ls -la"}, "i", "s", 0,
                                               std::string(), ToolCatalog::standard());
  ASSERT_EQ(activities.size(), 1u);
  EXPECT_EQ(activities[0].event, AgentEvent(events::ToolUsed{"Bash", ""}));
}

struct SummaryCase {
  std::string input;
  std::string expected;
};

class ToolUseSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(ToolUseSummary, IsShortenedToOneHundredTwentyCharacters) {
  const auto& c = GetParam();
  // "Read" gives no milestones, so one activity is expected whatever the input says, and without a
  // summary the text comes from the input.
  const auto activities =
      activitiesForToolUse({AgentKind::claudeCode, "Read", c.input}, "i", "s", 0, std::nullopt, ToolCatalog::standard());
  ASSERT_EQ(activities.size(), 1u);
  EXPECT_EQ(activities[0].event, AgentEvent(events::ToolUsed{"Read", c.expected}));
}

// The string constructor that takes a count repeats a single char; a unit here may be several
// bytes long.
std::string repeated(const std::string& unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// The ellipsis counts towards the limit: 121 characters become 119 plus the ellipsis, 120 in all,
// while exactly 120 stay untouched. An e with a combining accent counts as one character, so 121
// of them, 363 bytes in UTF-8, are cut at the same place and never between letter and accent.
// Outer whitespace is trimmed before an inner line break becomes a space.
INSTANTIATE_TEST_SUITE_P(Table, ToolUseSummary, ::testing::ValuesIn(std::vector<SummaryCase>{
    SummaryCase{repeated("x", 121), repeated("x", 119) + "\u2026"},
    SummaryCase{repeated("x", 120), repeated("x", 120)},
    SummaryCase{repeated("e\u0301", 121), repeated("e\u0301", 119) + "\u2026"},
    SummaryCase{"  a\nb \t", "a b"},
    SummaryCase{"", ""}}));

TEST(ToolInvocation, CodesAsJsonWithOptionalInput) {
  const ToolInvocation withInput{AgentKind::openCode, "bash", "ls"};
  // Compared as text, so the keys must come out in alphabetical order; an absent input is left
  // out, not written as null.
  EXPECT_EQ(json::write(JsonCoding<ToolInvocation>::encode(withInput)),
            "{\"agent\":\"openCode\",\"input\":\"ls\",\"toolName\":\"bash\"}");
  const ToolInvocation without{AgentKind::pi, "read", std::nullopt};
  EXPECT_EQ(json::write(JsonCoding<ToolInvocation>::encode(without)), "{\"agent\":\"pi\",\"toolName\":\"read\"}");
  // An explicit null has to decode to the same value as a missing key.
  const auto parsed = json::parse("{\"agent\":\"pi\",\"toolName\":\"read\",\"input\":null}");
  ASSERT_TRUE(parsed);
  const auto decoded = json::decode<ToolInvocation>(*parsed);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, without);
  // Agent names are matched with their case, so "Pi" makes the whole decode fail instead of
  // falling back to some default.
  const auto bad = json::decode<ToolInvocation>(*json::parse("{\"agent\":\"Pi\",\"toolName\":\"read\"}"));
  EXPECT_FALSE(bad);
}

}  // namespace shellCommandTests
}  // namespace
}  // namespace vessamire
