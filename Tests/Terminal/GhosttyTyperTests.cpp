// The Ghostty typer against a recording fake of osascript that replays
// Ghostty's printed results: its two scripts byte for byte, the listing,
// the choice of terminal by folder, and the action that types a step.
#include <gtest/gtest.h>

#include "ProcessTables.h"
#include "RecordingCommandRunner.h"
#include "TerminalTyping.h"
#include "Terminal/GhosttyTyper.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace ghosttyTyperTests {

using testing::RecordedCommand;
using testing::RecordingCommandRunner;
using testing::runningProcess;
using testing::scriptText;

const std::string listingScript = scriptText({
    {0, "on run argv"},
    {1, "set separator to character id 9"},
    {1, "set ending to character id 10"},
    {1, "set listing to \"\""},
    {1, "try"},
    {2, "tell application \"Ghostty\""},
    {3, "repeat with aTerminal in terminals"},
    {4, "set listing to listing & (id of aTerminal) & separator & (working directory of aTerminal) & ending"},
    {3, "end repeat"},
    {2, "end tell"},
    {2, "return \"ok\" & ending & listing"},
    {1, "on error errorText number errorNumber"},
    {2, "return \"error \" & errorNumber"},
    {1, "end try"},
    {0, "end run"},
});

const std::string actionScript = scriptText({
    {0, "on run argv"},
    {1, "set theID to item 1 of argv"},
    {1, "set theAction to item 2 of argv"},
    {1, "try"},
    {2, "tell application \"Ghostty\""},
    {3, "if not (exists terminal id theID) then return \"missing\""},
    {3, "if (perform action theAction on terminal id theID) then return \"ok\""},
    {2, "end tell"},
    {2, "return \"refused\""},
    {1, "on error errorText number errorNumber"},
    {2, "return \"error \" & errorNumber"},
    {1, "end try"},
    {0, "end run"},
});

RunningProcess onDevice(RunningProcess process, std::string tty) {
  process.tty = std::move(tty);
  return process;
}

// Ghostty (100) with two tabs: ttys001 holds a shell and the agent (112)
// in /work/a, ttys002 a shell in /work/b. A process outside Ghostty on
// ttys009 sits in /work/a as well.
ProcessTable ghosttyTable() {
  ProcessTable table;
  table.processes = {
      runningProcess(1, 0, "launchd"),
      runningProcess(100, 1, "ghostty"),
      onDevice(runningProcess(110, 100, "login", {}, "/"), "ttys001"),
      onDevice(runningProcess(111, 110, "zsh", {"-zsh"}, "/work/a"), "ttys001"),
      onDevice(runningProcess(112, 111, "claude", {"claude"}, "/work/a", 7), "ttys001"),
      onDevice(runningProcess(113, 112, "git", {"git", "status"}, "/work/c"), "ttys001"),
      onDevice(runningProcess(120, 100, "login", {}, "/"), "ttys002"),
      onDevice(runningProcess(121, 120, "bash", {"bash"}, "/work/b"), "ttys002"),
      onDevice(runningProcess(900, 1, "zsh", {"zsh"}, "/work/a"), "ttys009"),
  };
  table.guiApplicationPIDs = {100};
  return table;
}

TerminalSeat ghosttySeat() { return TerminalSeat{TerminalApp::ghostty, 100, 112, 7, "ttys001", true}; }

std::string same(const std::string& path) { return path; }

TEST(GhosttyTyperTest, ReadsTheListing) {
  const auto parsed = GhosttyTyper::terminals(
      "ok\n"
      "T1\t/work/a\n"
      "\n"
      "no tab here\n"
      "-T2\t/work/b\n"
      "T 3\t/work/b\n" +
      std::string(65, 'x') + "\t/work/b\n" + std::string(64, 'y') +
      "\t/work/64\n"
      "T4\t\n"
      "T5\t/with\ttab\n"
      "T6\t/last");
  ASSERT_TRUE(parsed.hasValue());
  EXPECT_EQ(*parsed, (std::vector<GhosttyTerminal>{{"T1", "/work/a"},
                                                   {std::string(64, 'y'), "/work/64"},
                                                   {"T4", ""},
                                                   {"T5", "/with\ttab"},
                                                   {"T6", "/last"}}));

  EXPECT_EQ(GhosttyTyper::terminals("ok\n")->size(), 0u);
  EXPECT_EQ(GhosttyTyper::terminals("\n\nok\nT1\t/a")->size(), 1u);
  for (const std::string listing : {"", "\n", "OK\nT1\t/a", "ok \nT1\t/a", "T1\t/a\nok"}) {
    const auto refused = GhosttyTyper::terminals(listing);
    ASSERT_FALSE(refused.hasValue()) << listing;
    EXPECT_EQ(refused.error(), TerminalTypingError::refused()) << listing;
  }
}

TEST(GhosttyTyperTest, SpellsTheActionAsEscapedScalars) {
  EXPECT_EQ(GhosttyTyper::action("2\r"), "text:\\u{32}\\u{d}");
  EXPECT_EQ(GhosttyTyper::action("a\x1b"), "text:\\u{61}\\u{1b}");
  EXPECT_EQ(GhosttyTyper::action("\xC3\xA9\xF0\x9F\x99\x82"), "text:\\u{e9}\\u{1f642}");
  EXPECT_EQ(GhosttyTyper::action(""), "text:");
}

TEST(GhosttyMatcherTest, PicksTheTerminalInTheAgentsFolder) {
  const std::vector<GhosttyTerminal> terminals{{"T1", "/work/a"}, {"T2", "/work/b"}};
  const auto matched = GhosttyMatcher::terminal(ghosttySeat(), terminals, ghosttyTable(), same);
  ASSERT_TRUE(matched.hasValue());
  EXPECT_EQ(*matched, (GhosttyTerminal{"T1", "/work/a"}));

  // Ghostty may report another spelling of the folder: resolution decides.
  const std::vector<GhosttyTerminal> spelled{{"T1", "/private/work/a"}, {"T2", "/work/b"}};
  const auto resolving = [](const std::string& path) {
    return path.starts_with("/private/") ? path.substr(8) : path;
  };
  EXPECT_EQ(*GhosttyMatcher::terminal(ghosttySeat(), spelled, ghosttyTable(), resolving), spelled.front());
  EXPECT_EQ(GhosttyMatcher::terminal(ghosttySeat(), spelled, ghosttyTable(), same).error(),
            TerminalTypingError::tabNotFound());
}

TEST(GhosttyMatcherTest, Failures) {
  using E = TerminalTypingError;
  const auto seatWith = [](auto change) {
    TerminalSeat seat = ghosttySeat();
    change(seat);
    return seat;
  };
  ProcessTable sharedFolder = ghosttyTable();
  sharedFolder.processes[7].workingDirectory = "/work/a";  // the other tab's shell moves to /work/a
  ProcessTable noFolders = ghosttyTable();
  for (RunningProcess& process : noFolders.processes) {
    if (process.tty == "ttys001") process.workingDirectory.reset();
  }
  struct Case {
    const char* label;
    TerminalSeat seat;
    std::vector<GhosttyTerminal> terminals;
    ProcessTable table;
    TerminalTypingError error;
  };
  const std::vector<Case> cases = {
      {"not a Ghostty seat", seatWith([](TerminalSeat& s) { s.app = TerminalApp::iTerm; }), {{"T1", "/work/a"}},
       ghosttyTable(), E::unsupported()},
      {"no device", seatWith([](TerminalSeat& s) { s.tty.reset(); }), {{"T1", "/work/a"}}, ghosttyTable(),
       E::unsupported()},
      {"no terminals", ghosttySeat(), {}, ghosttyTable(), E::tabNotFound()},
      {"no folder known for the device", ghosttySeat(), {{"T1", "/work/a"}}, noFolders, E::tabNotFound()},
      {"device not below Ghostty", seatWith([](TerminalSeat& s) { s.tty = "ttys009"; }), {{"T1", "/work/a"}},
       ghosttyTable(), E::tabNotFound()},
      {"only a non-shell's folder", ghosttySeat(), {{"T3", "/work/c"}}, ghosttyTable(), E::tabNotFound()},
      {"empty directory never matches", ghosttySeat(), {{"T4", ""}}, ghosttyTable(), E::tabNotFound()},
      {"two terminals in the folder", ghosttySeat(), {{"T1", "/work/a"}, {"T5", "/work/a"}}, ghosttyTable(),
       E::ambiguousTab()},
      {"the folder is another tab's too", ghosttySeat(), {{"T1", "/work/a"}, {"T2", "/work/b"}}, sharedFolder,
       E::ambiguousTab()},
  };
  for (const auto& c : cases) {
    const auto matched = GhosttyMatcher::terminal(c.seat, c.terminals, c.table, same);
    ASSERT_FALSE(matched.hasValue()) << c.label;
    EXPECT_EQ(matched.error(), c.error) << c.label;
  }
}

TEST(GhosttyTyperTest, ListsThenPerformsTheTextAction) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  runner->answers = {CommandOutput{0, "ok\nT1\t/work/a\nT2\t/work/b\n\n"}, CommandOutput{0, "ok\n"}};
  const GhosttyTyper typer(AppleScriptRunner(runner), same);
  const auto typed = typer.send(ReplyStep::keys({TerminalKey::digit(2), TerminalKey::enter()}), ghosttySeat(),
                                ghosttyTable());
  ASSERT_TRUE(typed.hasValue());
  EXPECT_EQ(*typed, TypedStep{});
  EXPECT_EQ(runner->calls(),
            (std::vector<RecordedCommand>{
                {"/usr/bin/osascript", {"-e", listingScript, "--"}},
                {"/usr/bin/osascript", {"-e", actionScript, "--", "T1", "text:\\u{32}\\u{d}"}}}));
}

TEST(GhosttyTyperTest, ALineBreakInATextStepIsTypedAsASpace) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  runner->answers = {CommandOutput{0, "ok\nT1\t/work/a\n"}, CommandOutput{0, "ok\n"}};
  const GhosttyTyper typer(AppleScriptRunner(runner), same);
  ASSERT_TRUE(typer.send(ReplyStep::text("a\nb\x1b"), ghosttySeat(), ghosttyTable()).hasValue());
  ASSERT_EQ(runner->calls().size(), 2u);
  EXPECT_EQ(runner->calls()[1].arguments.back(), "text:\\u{61}\\u{20}\\u{62}");
}

TEST(GhosttyTyperTest, OutcomesOfTheActionScript) {
  using E = TerminalTypingError;
  const std::vector<std::pair<std::string, E>> cases = {
      {"missing\n", E::tabNotFound()},
      {"refused\n", E::refused()},
      {"ok but\n", E::refused()},
      {"error -1743\n", E::notPermitted()},
      {"error -1728\n", E::refused(-1728)},
  };
  for (const auto& [printed, error] : cases) {
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = {CommandOutput{0, "ok\nT1\t/work/a\n"}, CommandOutput{0, printed}};
    const auto typed = GhosttyTyper(AppleScriptRunner(runner), same)
                           .send(ReplyStep::text("y"), ghosttySeat(), ghosttyTable());
    ASSERT_FALSE(typed.hasValue()) << printed;
    EXPECT_EQ(typed.error(), error) << printed;
  }
}

TEST(GhosttyTyperTest, StopsBeforeTheActionWhenListingOrMatchingFails) {
  struct Case {
    const char* label;
    RecordingCommandRunner::Answer listing;
    TerminalSeat seat;
    TerminalTypingError error;
  };
  TerminalSeat iTermSeat = ghosttySeat();
  iTermSeat.app = TerminalApp::iTerm;
  const std::vector<Case> cases = {
      {"runner failed", CommandFailure::couldNotStart, ghosttySeat(), TerminalTypingError::unavailable()},
      {"not permitted", CommandOutput{0, "error -1743\n"}, ghosttySeat(), TerminalTypingError::notPermitted()},
      {"listing without ok", CommandOutput{0, "T1\t/work/a\n"}, ghosttySeat(), TerminalTypingError::refused()},
      {"no terminals", CommandOutput{0, "ok\n"}, ghosttySeat(), TerminalTypingError::tabNotFound()},
      {"not a Ghostty seat, after one listing", CommandOutput{0, "ok\nT1\t/work/a\n"}, iTermSeat,
       TerminalTypingError::unsupported()},
  };
  for (const auto& c : cases) {
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = {c.listing};
    const auto typed = GhosttyTyper(AppleScriptRunner(runner), same).send(ReplyStep::text("y"), c.seat, ghosttyTable());
    ASSERT_FALSE(typed.hasValue()) << c.label;
    EXPECT_EQ(typed.error(), c.error) << c.label;
    EXPECT_EQ(runner->calls(), (std::vector<RecordedCommand>{{"/usr/bin/osascript", {"-e", listingScript, "--"}}}))
        << c.label;
  }
}

TEST(GhosttyTyperTest, AnEmptyStepRunsNothing) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  const GhosttyTyper typer(AppleScriptRunner(runner), same);
  for (const ReplyStep& step : {ReplyStep::text(""), ReplyStep::keys({}), ReplyStep::text("\x1b\x7f")}) {
    EXPECT_TRUE(typer.send(step, ghosttySeat(), ghosttyTable()).hasValue());
  }
  EXPECT_TRUE(runner->calls().empty());
}

}  // namespace ghosttyTyperTests
}  // namespace
}  // namespace vessamire
