// The iTerm2 typer against a recording fake of osascript: the write script
// byte for byte, the device check, and the outcome words.
#include <gtest/gtest.h>

#include "RecordingCommandRunner.h"
#include "TerminalTyping.h"
#include "Terminal/ITermTyper.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace iTermTyperTests {

using testing::RecordedCommand;
using testing::RecordingCommandRunner;
using testing::scriptText;

const std::string writeTextScript = scriptText({
    {0, "on run argv"},
    {1, "set theDevice to item 1 of argv"},
    {1, "set theText to item 2 of argv"},
    {1, "try"},
    {2, "tell application \"iTerm2\""},
    {3, "repeat with aWindow in windows"},
    {4, "repeat with aTab in tabs of aWindow"},
    {5, "repeat with aSession in sessions of aTab"},
    {6, "if (tty of aSession) is theDevice then"},
    {7, "tell aSession to write text theText newline false"},
    {7, "return \"ok\""},
    {6, "end if"},
    {5, "end repeat"},
    {4, "end repeat"},
    {3, "end repeat"},
    {2, "end tell"},
    {2, "return \"missing\""},
    {1, "on error errorText number errorNumber"},
    {2, "return \"error \" & errorNumber"},
    {1, "end try"},
    {0, "end run"},
});

TerminalSeat iTermSeat() { return TerminalSeat{TerminalApp::iTerm, 100, 300, 1, "ttys004", true}; }

TEST(ITermTyperTest, WritesTheCharactersIntoTheAgentsSession) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  runner->answers = {CommandOutput{0, "ok\n"}};
  const ITermTyper typer{AppleScriptRunner(runner)};
  ASSERT_TRUE(typer.send(ReplyStep::keys({TerminalKey::digit(4)}), iTermSeat(), {}).hasValue());
  ASSERT_TRUE(typer.send(ReplyStep::text("use the \"second\" one"), iTermSeat(), {}).hasValue());
  ASSERT_TRUE(typer.send(ReplyStep::keys({TerminalKey::enter()}), iTermSeat(), {}).hasValue());
  ASSERT_TRUE(typer.send(ReplyStep::text("two\r\nlines"), iTermSeat(), {}).hasValue());
  const auto call = [&](std::string text) {
    return RecordedCommand{"/usr/bin/osascript", {"-e", writeTextScript, "--", "/dev/ttys004", std::move(text)}};
  };
  EXPECT_EQ(runner->calls(), (std::vector<RecordedCommand>{call("4"), call("use the \"second\" one"), call("\r"),
                                                           call("two  lines")}));
}

TEST(ITermTyperTest, RefusesSeatsItCannotServeBeforeAnyScript) {
  const auto seatWith = [](auto change) {
    TerminalSeat seat = iTermSeat();
    change(seat);
    return seat;
  };
  const std::vector<TerminalSeat> seats = {
      seatWith([](TerminalSeat& s) { s.app = TerminalApp::appleTerminal; }),
      seatWith([](TerminalSeat& s) { s.app.reset(); }),
      seatWith([](TerminalSeat& s) { s.tty.reset(); }),
      seatWith([](TerminalSeat& s) { s.tty = ""; }),
      seatWith([](TerminalSeat& s) { s.tty = "-ttys004"; }),
      seatWith([](TerminalSeat& s) { s.tty = "ttys004\" & do shell script \"x"; }),
      seatWith([](TerminalSeat& s) { s.tty = "../ttys004"; }),
      seatWith([](TerminalSeat& s) { s.tty = std::string(65, 't'); }),
  };
  auto runner = std::make_shared<RecordingCommandRunner>();
  const ITermTyper typer{AppleScriptRunner(runner)};
  for (const TerminalSeat& seat : seats) {
    const auto typed = typer.send(ReplyStep::text("y"), seat, {});
    ASSERT_FALSE(typed.hasValue());
    EXPECT_EQ(typed.error(), TerminalTypingError::unsupported());
  }
  EXPECT_TRUE(runner->calls().empty());
}

TEST(ITermTyperTest, OutcomeWords) {
  using E = TerminalTypingError;
  const std::vector<std::pair<RecordingCommandRunner::Answer, E>> cases = {
      {CommandOutput{0, "missing\n"}, E::tabNotFound()},
      {CommandOutput{0, "refused\n"}, E::refused()},
      {CommandOutput{0, "\n"}, E::refused()},
      {CommandOutput{0, "error -1743\n"}, E::notPermitted()},
      {CommandOutput{0, "error -1708\n"}, E::refused(-1708)},
      {CommandOutput{127, ""}, E::unavailable()},
      {CommandFailure::timedOut, E::unavailable()},
  };
  for (const auto& [answer, error] : cases) {
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = {answer};
    const auto typed = ITermTyper{AppleScriptRunner(runner)}.send(ReplyStep::text("y"), iTermSeat(), {});
    ASSERT_FALSE(typed.hasValue());
    EXPECT_EQ(typed.error(), error);
  }
}

TEST(ITermTyperTest, AnEmptyStepRunsNothing) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  const ITermTyper typer{AppleScriptRunner(runner)};
  EXPECT_TRUE(typer.send(ReplyStep::text(""), iTermSeat(), {}).hasValue());
  EXPECT_TRUE(typer.send(ReplyStep::keys({}), iTermSeat(), {}).hasValue());
  EXPECT_TRUE(runner->calls().empty());
}

}  // namespace iTermTyperTests
}  // namespace
}  // namespace vessamire
