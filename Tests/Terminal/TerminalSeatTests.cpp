// Terminal kinds, finding an agent's seat in a process table, and the
// re-check of a seat before typing.
#include <gtest/gtest.h>

#include "Terminal/TerminalSeat.h"
#include "ProcessTables.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace terminalSeatTests {

using testing::runningProcess;

TEST(TerminalAppTest, RecognisesProcessNamesInAnyCase) {
  // Case is ignored, but the whole name has to match: a suffix such as ".app" or a trailing space
  // gives no terminal. Both "iterm" and "iTerm2" lead to the same kind.
  const std::vector<std::pair<std::string, std::optional<TerminalApp>>> cases = {
      {"ghostty", TerminalApp::ghostty},   {"GHOSTTY", TerminalApp::ghostty},
      {"iTerm2", TerminalApp::iTerm},      {"ITERM2", TerminalApp::iTerm},
      {"iterm", TerminalApp::iTerm},       {"Terminal", TerminalApp::appleTerminal},
      {"iTerm2.app", std::nullopt},        {"Terminal ", std::nullopt},
      {"kitty", std::nullopt},             {"", std::nullopt},
  };
  for (const auto& [name, app] : cases) EXPECT_EQ(terminalApp::fromProcessName(name), app) << name;
}

TEST(TerminalAppTest, RawValuesAndDisplayNames) {
  // The comparison covers the order as well as the members, so reordering the enum breaks it.
  EXPECT_EQ(allCases<TerminalApp>(),
            (std::array{TerminalApp::ghostty, TerminalApp::iTerm, TerminalApp::appleTerminal}));
  EXPECT_EQ(enumFromRaw<TerminalApp>("iTerm"), TerminalApp::iTerm);
  EXPECT_EQ(enumFromRaw<TerminalApp>("appleTerminal"), TerminalApp::appleTerminal);
  // Raw values are matched with their exact case, unlike process names: "iterm" is a known process
  // name but not a raw value.
  EXPECT_EQ(enumFromRaw<TerminalApp>("iterm"), std::nullopt);
  EXPECT_EQ(enumFromRaw<TerminalApp>("Ghostty"), std::nullopt);
  EXPECT_EQ(terminalApp::displayName(TerminalApp::ghostty), "Ghostty");
  EXPECT_EQ(terminalApp::displayName(TerminalApp::iTerm), "iTerm");
  EXPECT_EQ(terminalApp::displayName(TerminalApp::appleTerminal), "Terminal");
}

// An agent with a terminal device, reading from it, started at 42.5. The expected seats below
// repeat these values.
RunningProcess agentProcess(int32_t pid, int32_t parent) {
  RunningProcess agent = runningProcess(pid, parent, "claude", {"claude"}, "/work", 42.5);
  agent.tty = "ttys004";
  agent.readsTerminal = true;
  return agent;
}

TEST(TerminalSeatTest, TheNearestGuiAncestorHostsTheAgent) {
  // The walk goes up through the parents: 300 to 200 to 150 to 100, the first one listed as a GUI
  // application. The shell and the login process in between are passed over.
  const RunningProcess agent = agentProcess(300, 200);
  ProcessTable table;
  table.processes = {runningProcess(1, 0, "launchd"), runningProcess(100, 1, "iTerm2"),
                     runningProcess(150, 100, "login"), runningProcess(200, 150, "zsh"), agent};
  table.guiApplicationPIDs = {100};
  EXPECT_EQ(TerminalSeat::of(agent, table),
            (TerminalSeat{TerminalApp::iTerm, 100, 300, 42.5, std::string("ttys004"), true}));

  // A GUI application that is no terminal still seats the agent, without a kind.
  table.processes[2].name = "Code Helper";
  // Process 150 sits between the agent and iTerm2, and now both are GUI applications. The nearer
  // one wins although it is of no known kind and a known terminal lies further up.
  table.guiApplicationPIDs = {100, 150};
  EXPECT_EQ(TerminalSeat::of(agent, table),
            (TerminalSeat{std::nullopt, 150, 300, 42.5, std::string("ttys004"), true}));
}

TEST(TerminalSeatTest, DeadEndsGiveNoSeat) {
  const RunningProcess agent = agentProcess(300, 200);
  struct Case {
    const char* label;
    ProcessTable table;
  };
  // Process 1 ends the walk even when it is listed as a GUI application. A missing parent gives no
  // seat although a terminal is in the table, because nothing links the agent to it. Two processes
  // that are each other's parent must not keep the walk going forever. The walk begins at the
  // parent, so the agent's own entry among the GUI applications does not count.
  const std::vector<Case> cases = {
      {"reaches pid 1 first",
       {{runningProcess(1, 0, "launchd"), runningProcess(200, 1, "zsh"), agent}, {1}}},
      {"parent missing", {{runningProcess(100, 1, "Terminal"), agent}, {100}}},
      {"cycle", {{runningProcess(200, 250, "zsh"), runningProcess(250, 200, "login"), agent}, {}}},
      {"the agent is never its own application",
       {{runningProcess(200, 1, "zsh"), runningProcess(1, 0, "launchd"), agent}, {300}}},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSeat::of(agent, c.table), std::nullopt) << c.label;
}

TEST(TerminalSeatTest, TheFirstEntryOfARepeatedPidWins) {
  const RunningProcess agent = agentProcess(300, 200);
  // Process 200 appears twice: its first entry leads to Terminal through 100, while the second
  // leads to process 1 and no seat. Finding a seat thus proves which entry was used.
  const ProcessTable table{{runningProcess(200, 100, "zsh"), runningProcess(200, 1, "zsh"),
                            runningProcess(100, 1, "Terminal"), agent},
                           {100}};
  const auto seat = TerminalSeat::of(agent, table);
  ASSERT_TRUE(seat.has_value());
  EXPECT_EQ(seat->app, TerminalApp::appleTerminal);
  EXPECT_EQ(seat->devicePath(), "/dev/ttys004");
}

// The fields are, in order, the kind, the application's process, the agent's process, its start
// time, the device and the foreground flag.
TerminalSeat rememberedSeat() { return TerminalSeat{TerminalApp::appleTerminal, 100, 300, 42.5, "ttys004", true}; }

TEST(SeatGuardTest, ConfirmsWithTheFreshSeat) {
  const auto confirmed = SeatGuard::confirm(rememberedSeat(), rememberedSeat());
  ASSERT_TRUE(confirmed.hasValue());
  EXPECT_EQ(*confirmed, rememberedSeat());
}

TEST(SeatGuardTest, Refusals) {
  const auto changed = [](auto change) {
    TerminalSeat seat = rememberedSeat();
    change(seat);
    return std::optional<TerminalSeat>(seat);
  };
  // Used below as the fresh seat and as both seats, since a missing device is refused even when
  // the two sides agree.
  TerminalSeat noDevice = rememberedSeat();
  noDevice.tty.reset();
  struct Case {
    const char* label;
    TerminalSeat remembered;
    std::optional<TerminalSeat> current;
    ReplyRefusal refusal;
  };
  // All but the first and last rows differ in identity or lack a device, and those report a
  // changed target. The last row keeps everything but the foreground flag, so it alone reports the
  // agent as not in front. A restart shows in the start time alone, here 43 instead of 42.5 under
  // the same process id.
  const std::vector<Case> cases = {
      {"no seat now", rememberedSeat(), std::nullopt, ReplyRefusal::noLongerHosted},
      {"other application", rememberedSeat(), changed([](TerminalSeat& s) { s.applicationPID = 101; }),
       ReplyRefusal::targetChanged},
      {"other kind", rememberedSeat(), changed([](TerminalSeat& s) { s.app = TerminalApp::iTerm; }),
       ReplyRefusal::targetChanged},
      {"kind gone", rememberedSeat(), changed([](TerminalSeat& s) { s.app.reset(); }), ReplyRefusal::targetChanged},
      {"other agent", rememberedSeat(), changed([](TerminalSeat& s) { s.agentPID = 301; }),
       ReplyRefusal::targetChanged},
      {"restarted agent", rememberedSeat(), changed([](TerminalSeat& s) { s.agentStartedAt = 43; }),
       ReplyRefusal::targetChanged},
      {"start time gone", rememberedSeat(), changed([](TerminalSeat& s) { s.agentStartedAt.reset(); }),
       ReplyRefusal::targetChanged},
      {"other device", rememberedSeat(), changed([](TerminalSeat& s) { s.tty = "ttys005"; }),
       ReplyRefusal::targetChanged},
      {"device gone", rememberedSeat(), noDevice, ReplyRefusal::targetChanged},
      {"neither has a device", noDevice, noDevice, ReplyRefusal::targetChanged},
      {"agent in the background", rememberedSeat(), changed([](TerminalSeat& s) { s.isInForeground = false; }),
       ReplyRefusal::agentNotInFront},
  };
  for (const auto& c : cases) {
    const auto confirmed = SeatGuard::confirm(c.remembered, c.current);
    ASSERT_FALSE(confirmed.hasValue()) << c.label;
    EXPECT_EQ(confirmed.error(), c.refusal) << c.label;
  }
}

TEST(SeatGuardTest, BothWithoutStartTimeStillConfirm) {
  TerminalSeat seat = rememberedSeat();
  // An unknown start time on both sides counts as equal, unlike a missing device. If only the
  // fresh seat lacks it, the guard refuses, as the table above shows.
  seat.agentStartedAt.reset();
  EXPECT_TRUE(SeatGuard::confirm(seat, seat).hasValue());
}

}  // namespace terminalSeatTests
}  // namespace
}  // namespace vessamire
