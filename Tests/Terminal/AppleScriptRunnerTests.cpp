// Running scripts through a recording fake of osascript: the argument
// vector, the printed-result convention, and what a reply step types.
#include <gtest/gtest.h>

#include <filesystem>

#include "RecordingCommandRunner.h"
#include "Terminal/AppleScriptRunner.h"
#include "Terminal/ReplyStep.h"
#include "TerminalTyping.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace appleScriptRunnerTests {

using testing::RecordedCommand;
using testing::RecordingCommandRunner;

// Runs a trivial script whose outcome is fixed beforehand. The script text does not matter here:
// the fake returns `output` whatever it is asked to run.
Expected<std::string, TerminalTypingError> runWithOutput(CommandOutput output) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  runner->answers = {std::move(output)};
  return AppleScriptRunner(runner).run("return 1", {});
}

// The arguments are chosen to go wrong if they were joined or parsed: one looks like an option,
// one holds a space, one is empty. Each must arrive as its own element.
TEST(AppleScriptRunnerTest, PassesTheScriptAndItsArgumentsAfterADoubleDash) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  runner->answers = {CommandOutput{0, "ok\n"}};
  const AppleScriptRunner script(runner);
  const auto result = script.run("on run argv\n\treturn item 1 of argv\nend run", {"-e", "two words", ""});
  ASSERT_TRUE(result.hasValue());
  EXPECT_EQ(*result, "ok");
  // The script's own "-e" comes before the double dash and the argument "-e" after it, so
  // osascript hands the second to `argv` instead of reading it as another piece of script.
  EXPECT_EQ(runner->calls(), (std::vector<RecordedCommand>{{"/usr/bin/osascript",
                                                            {"-e", "on run argv\n\treturn item 1 of argv\nend run",
                                                             "--", "-e", "two words", ""}}}));
}

TEST(AppleScriptRunnerTest, ReadsThePrintedResult) {
  struct Case {
    std::string output;
    std::string result;
  };
  // Exactly one trailing line break is taken off, the one osascript prints after a result, so
  // "ok\n\n" keeps one. The literals with bad bytes are split before the "b" because a hex escape
  // would otherwise take that letter in as a further digit.
  const std::vector<Case> cases = {
      {"ok\n", "ok"},
      {"ok\n\n", "ok\n"},
      {"ok", "ok"},
      {"", ""},
      {"Error 12\n", "Error 12"},  // the convention is case-sensitive
      {std::string("a\xff") + "b\n", std::string("a\xEF\xBF\xBD") + "b"},  // invalid UTF-8 repaired
  };
  for (const auto& c : cases) {
    const auto result = runWithOutput(CommandOutput{0, c.output});
    ASSERT_TRUE(result.hasValue()) << c.output;
    EXPECT_EQ(*result, c.result) << c.output;
  }
}

// A script that catches its own error prints "error" and the number, and osascript still exits
// with 0. These cases fix how that text is told from a result and how its number is read.
TEST(AppleScriptRunnerTest, MapsTheErrorConvention) {
  using E = TerminalTypingError;
  struct Case {
    CommandOutput output;
    TerminalTypingError error;
  };
  // Anything that begins with "error" is a failure, even "errors were found"; only the number is
  // optional. Space around the number is ignored and a plus sign accepted, so "error\t+42\t" gives
  // 42, but "1 2" is no number. One past either end of 64 bits would overflow, so
  // 9223372036854775808 gives a refusal without a number. The exit status goes first: with status
  // 1, even "error -1743" is `unavailable`, not `notPermitted`.
  const std::vector<Case> cases = {
      {{0, "error -1743\n"}, E::notPermitted()},
      {{0, "error -1728 \n"}, E::refused(-1728)},
      {{0, "error\t+42\t"}, E::refused(42)},
      {{0, "error \xC2\xA0-1743"}, E::notPermitted()},  // a no-break space is a space separator
      {{0, "error"}, E::refused()},
      {{0, "error \n"}, E::refused()},
      {{0, "error timeout"}, E::refused()},
      {{0, "errors were found"}, E::refused()},
      {{0, "error -"}, E::refused()},
      {{0, "error 1 2"}, E::refused()},
      {{0, "error 9223372036854775807"}, E::refused(INT64_MAX)},
      {{0, "error -9223372036854775808"}, E::refused(INT64_MIN)},
      {{0, "error 9223372036854775808"}, E::refused()},
      {{0, "error -1743\n\n"}, E::refused()},  // the line break left over is no number
      {{1, "error -1743\n"}, E::unavailable()},
      {{1, "ok\n"}, E::unavailable()},
  };
  for (const auto& c : cases) {
    const auto result = runWithOutput(c.output);
    ASSERT_FALSE(result.hasValue()) << c.output.standardOutput;
    EXPECT_EQ(result.error(), c.error) << c.output.standardOutput;
  }
}

// Not starting and timing out look the same to the caller, and neither is tried again: exactly one
// call is recorded.
TEST(AppleScriptRunnerTest, ARunnerThatDidNotRunIsUnavailable) {
  for (const CommandFailure failure : {CommandFailure::couldNotStart, CommandFailure::timedOut}) {
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = {failure};
    const auto result = AppleScriptRunner(runner).run("return 1", {"x"});
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), TerminalTypingError::unavailable());
    EXPECT_EQ(runner->calls().size(), 1u);
  }
  // A null runner must give an error too, not be dereferenced.
  EXPECT_EQ(AppleScriptRunner(nullptr).run("return 1", {}).error(), TerminalTypingError::unavailable());
}

TEST(AppleScriptRunnerTest, AMissingScriptRunnerIsUnavailable) {
  // Only a machine without osascript can show this through the real process runner; elsewhere the
  // script would run and succeed.
  if (std::filesystem::exists(AppleScriptRunner::executable)) GTEST_SKIP() << "this machine has osascript";
  const auto result = AppleScriptRunner(std::make_shared<ProcessCommandRunner>(5.0)).run("return 1", {});
  ASSERT_FALSE(result.hasValue());
  EXPECT_EQ(result.error(), TerminalTypingError::unavailable());
}

// The hint leaves out the number of a refusal, so `refused(-1728)` and `refused()` read the same.
// The application's name comes from the second argument, as the last two checks show with Terminal
// and Ghostty.
TEST(TerminalTypingErrorTest, HintsWordForWord) {
  using E = TerminalTypingError;
  const std::vector<std::pair<TerminalTypingError, std::string>> cases = {
      {E::refused(-1728), "iTerm refused"},
      {E::refused(), "iTerm refused"},
      {E::unavailable(), "Could not reach iTerm"},
      {E::notPermitted(), "Allow Lumbra to control iTerm in System Settings, Privacy & Security, Automation"},
      {E::tabNotFound(), "Its iTerm tab was not found"},
      {E::ambiguousTab(), "Several iTerm tabs are in this folder"},
      {E::notInFront(), "Its iTerm tab was not in front"},
      {E::unsupported(), "Not sent"},
  };
  for (const auto& [error, line] : cases) EXPECT_EQ(hint(error, TerminalApp::iTerm), line);
  EXPECT_EQ(hint(E::tabNotFound(), TerminalApp::appleTerminal), "Its Terminal tab was not found");
  EXPECT_EQ(hint(E::refused(7), TerminalApp::ghostty), "Ghostty refused");
}

TEST(ReplyStepTest, CharactersOfKeys) {
  EXPECT_EQ(characters(ReplyStep::keys({TerminalKey::digit(3), TerminalKey::enter()})), "3\r");
  EXPECT_EQ(characters(ReplyStep::keys({TerminalKey::escape()})), "\x1b");
  EXPECT_EQ(characters(ReplyStep::keys({})), "");
  // A digit key is written out as a decimal number without a range check: 12, -4 and 0 follow each
  // other as "12-40".
  EXPECT_EQ(characters(ReplyStep::keys({TerminalKey::digit(12), TerminalKey::digit(-4), TerminalKey::digit(0)})),
            "12-40");
  EXPECT_EQ(characters(ReplyStep::text("yes, do it")), "yes, do it");
}

// A reply's own line breaks and escapes must never press Enter or Escape:
// only keys steps may.
TEST(ReplyStepTest, TextNeverTypesControlCharacters) {
  // Line breaks and tabs become one space each, so words stay apart, while other control
  // characters vanish. Only the escape character itself goes: "stop\x1b[2J" keeps its "[2J" as
  // plain text. Spaces already there are not collapsed, and accented letters and emoji pass
  // through whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\rb\nc\td", "a b c d"},
      {"stop\x1b[2J", "stop[2J"},
      {"x\x0b\x0c\x7f\xC2\x85y", "xy"},                          // VT, FF, DEL, NEL are dropped
      {"one\xE2\x80\xA8two\xE2\x80\xA9three", "one two three"},  // line and paragraph separators
      {"  keep  spaces  ", "  keep  spaces  "},
      {"caf\xC3\xA9 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xF0\x9F\x99\x82"},
  };
  for (const auto& [text, typed] : cases) {
    EXPECT_EQ(characters(ReplyStep::text(text)), typed);
    // `typable` must give the same text that `characters` types, so a typer may use either one and
    // send the same thing.
    EXPECT_EQ(ReplyStep::text(text).typable(), ReplyStep::text(typed));
  }
  // Keys steps come back unchanged; the Enter in them is meant.
  const ReplyStep keys = ReplyStep::keys({TerminalKey::enter()});
  EXPECT_EQ(keys.typable(), keys);
}

}  // namespace appleScriptRunnerTests
}  // namespace
}  // namespace vessamire
