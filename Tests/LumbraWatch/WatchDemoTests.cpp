// lumbra-watch --demo as a newcomer runs it, and what the empty table says:
// the built program as a child, as JSON lines and on a pseudo-terminal,
// with a home, data directory and TMPDIR of the test's own, so the test can
// tell that the demo leaves them as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Demo/DemoCaption.h"
#include "Demo/DemoPace.h"
#include "Demo/DemoRecording.h"
#include "FileSystemFixtures.h"
#include "Foundation/TerminalText.h"
#include "Foundation/Time.h"
#include "ProgramRun.h"
#include "PseudoTerminalProgram.h"
#include "TerminalFrames.h"
#include "WatchProgram.h"
#include "WatchedPlaces.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchDemoTests {

using testing::awaitFrame;
using testing::Frame;
using testing::PseudoTerminalProgram;
using testing::ProgramRun;
using testing::WatchHome;
using testing::watchProgram;
using watch::DemoPace;
using watch::WatchedPlaces;

// Every file below `root` with its bytes, and every folder (as "<path>/").
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (entry.is_directory()) {
      files[path + "/"] = "";
    } else {
      files[path] = testing::contents(path);
    }
  }
  return files;
}

// The session the demo plays, as the watch names it.
const std::string demoSessionID = "claude-code:" + std::string(watch::demoSession);

// The user's own machine as the demo finds it: a Claude Code session of
// their own (another session id) running now, and a game state.
struct UsersOwnPlaces {
  WatchHome home;
  std::string tmp = home.dir / "tmp";
  const std::string ownSession = "0b7d4c1e-2222-4333-8444-955566667777";

  UsersOwnPlaces() {
    for (const std::string& line : testing::questionTurnLines()) {
      home.appendTranscriptLine(testing::stampedNow(testing::asSession(line, ownSession)), ownSession,
                                "-home-u-projA");
    }
    home.dir.write("data/vessamire.json", R"({"schemaVersion":1,"state":"the user's own"})");
    std::filesystem::create_directories(tmp);
  }

  std::map<std::string, std::string> environment() const { return home.environment({{"TMPDIR", tmp}}); }
  std::map<std::string, std::string> everything() const { return tree(home.dir.path()); }
};

size_t indexOf(const std::vector<Json>& lines, size_t from, const std::function<bool(const Json&)>& matches) {
  for (size_t i = from; i < lines.size(); ++i) {
    if (matches(lines[i])) return i;
  }
  return lines.size();
}

bool sessionWithStatus(const Json& line, const std::string& status) {
  return line.value("kind", "") == "session" && line.at("session").value("id", "") == demoSessionID &&
         line.at("session").value("status", "") == status;
}

// As JSON lines the recording plays to its end and the program ends by
// itself: the session works, waits with the recorded question and its two
// options, is noticed while it waits, works on and ends idle. The user's
// own session, data directory and game state are neither read nor changed,
// and the demo's folder is gone.
TEST(WatchDemo, PlaysTheRecordedSessionAsJSONLinesAndLeavesTheUsersPlacesAlone) {
  const UsersOwnPlaces user;
  const auto before = user.everything();

  ProgramRun run(watchProgram(), {"lumbra-watch", "--demo", "--json"}, "", {.environment = user.environment()});
  ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.error();
  EXPECT_EQ(run.error(), "");
  const std::vector<Json> lines = testing::jsonLines(run.output());

  const size_t working = indexOf(lines, 0, [](const Json& line) { return sessionWithStatus(line, "working"); });
  const size_t waiting =
      indexOf(lines, working, [](const Json& line) { return sessionWithStatus(line, "waitingForUser"); });
  const size_t notice = indexOf(lines, waiting, [](const Json& line) {
    return line.value("kind", "") == "notice" && line.value("sessionID", "") == demoSessionID;
  });
  const size_t idle = indexOf(lines, notice, [](const Json& line) { return sessionWithStatus(line, "idle"); });
  ASSERT_LT(idle, lines.size()) << run.output();

  const Json part = lines[waiting].at("session").at("question").at("parts").at(0);
  EXPECT_EQ(part.at("text"), "Which unit should the forecast show by default?");
  EXPECT_EQ(part.at("options").at(0).at("label"), "Celsius");
  EXPECT_EQ(part.at("options").at(1).at("label"), "Fahrenheit");
  EXPECT_EQ(lines[notice].at("title"), "Claude Code needs you");
  // It ends idle, and nothing but the recorded session was ever seen.
  const auto sessions = testing::sessionLines(lines, demoSessionID);
  EXPECT_EQ(testing::statusesOf(sessions).back(), "idle");
  for (const Json& line : lines) {
    if (line.value("kind", "") == "session") {
      EXPECT_EQ(line.at("session").value("id", ""), demoSessionID);
    }
  }
  EXPECT_EQ(user.everything(), before);
}

std::string trimmedRight(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The frame's lines trimmed on the right.
Frame trimmed(Frame frame) {
  for (std::string& line : frame) line = trimmedRight(std::move(line));
  return frame;
}

// Every whole frame drawn in `output`, its lines trimmed on the right.
std::vector<Frame> frames(const std::string& output) {
  std::vector<Frame> all;
  for (Frame& frame : testing::wholeFrames(output)) all.push_back(trimmed(std::move(frame)));
  return all;
}

bool holds(const std::vector<std::string>& frame, std::string_view text) {
  return std::ranges::any_of(frame, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

size_t copies(const std::vector<std::string>& frame, std::string_view line) {
  return static_cast<size_t>(std::ranges::count(frame, std::string(line)));
}

// On a terminal the demo says on every screen that it plays a recorded
// session in a folder of its own, and first that the session starts in a
// moment (never where its stage looks); then the table shows the session
// working, waiting with its question (its options once the row is
// selected) and the notice, then idle, and the demo says it is over, that
// q quits and what to do with one's own sessions. It stays until q, and
// the demo's folder goes with it.
TEST(WatchDemo, ShowsTheSessionWorkWaitAndGoIdleInTheTable) {
  const UsersOwnPlaces user;
  const auto before = user.everything();

  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--demo", "--no-notify"},
                              {.environment = user.environment(), .columns = 160, .rows = 30});
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(watch.awaitOutput(watch::DemoCaption::starting));
  ASSERT_TRUE(watch.awaitOutput("working"));
  const size_t working = watch.output().find("working");
  ASSERT_TRUE(watch.awaitOutput("waiting for you", working));
  const size_t waiting = watch.output().find("waiting for you", working);
  ASSERT_TRUE(watch.awaitOutput("Which unit should the forecast show by default?", waiting));
  ASSERT_TRUE(watch.awaitOutput("Claude Code needs you: weather-app: Question for you", waiting));
  watch.send("\x1b[B");  // selects the row, whose options then show
  ASSERT_TRUE(watch.awaitOutput("1. Celsius   2. Fahrenheit", waiting));
  ASSERT_TRUE(watch.awaitOutput("idle", waiting));
  ASSERT_TRUE(watch.awaitOutput("The demo is over; q quits.", waiting));
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);
  EXPECT_EQ(user.everything(), before);

  const auto drawn = frames(watch.output());
  ASSERT_FALSE(drawn.empty());
  for (const auto& frame : drawn) {
    EXPECT_EQ(copies(frame, watch::DemoCaption::recorded), 1u) << ::testing::PrintToString(frame);
    EXPECT_FALSE(holds(frame, "Looking for sessions in:")) << ::testing::PrintToString(frame);
  }
  EXPECT_EQ(watch.output().find(user.tmp), std::string::npos) << "the demo's folder is shown";
  EXPECT_EQ(watch.output().find("Hooks"), std::string::npos);
  EXPECT_TRUE(holds(drawn.front(), watch::DemoCaption::starting));
  EXPECT_EQ(drawn.front().back(), "[q] quit");
  EXPECT_EQ(copies(drawn.back(),
                   "The demo is over; q quits. With your own sessions: run lumbra-watch hooks install claude, then "
                   "lumbra-watch, and start claude in another terminal."),
            1u)
      << ::testing::PrintToString(drawn.back());
}

// At 80 columns the keys that would act on the session's agent (Enter
// goes to its pane, a digit or t answers in it) say, in the demo's words
// and never twice on one screen, that the recording cannot take them, and
// nothing about the recorded session's paths; the key help and the
// closing lines keep each key and command whole.
TEST(WatchDemo, DeclinesInItsOwnWordsTheKeysItsSessionCannotTake) {
  const UsersOwnPlaces user;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--demo", "--no-notify"},
                              {.environment = user.environment(), .columns = 80, .rows = 24});
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(watch.awaitOutput("working"));
  const size_t pressed = watch.output().size();
  watch.send("\x1b[B");
  watch.send("\r");
  ASSERT_TRUE(watch.awaitOutput(watch::DemoCaption::noPane, pressed));
  watch.send("\r");
  ASSERT_TRUE(watch.awaitOutput("waiting for you", pressed));
  const size_t waiting = watch.output().find("waiting for you", pressed);
  watch.send("1");
  ASSERT_TRUE(watch.awaitOutput(watch::DemoCaption::answersItself, waiting));
  watch.send("t");
  watch.send("2");
  const auto over = awaitFrame(
      watch, [](const Frame& frame) { return holds(frame, "The demo is over;"); }, waiting);
  ASSERT_TRUE(over) << watch.output().substr(waiting);
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);
  const auto drawn = frames(watch.output());

  bool declinedGoing = false;
  bool declinedAnswering = false;
  bool helpWhole = false;
  for (const auto& frame : drawn) {
    EXPECT_LE(copies(frame, watch::DemoCaption::noPane), 1u) << ::testing::PrintToString(frame);
    EXPECT_LE(copies(frame, watch::DemoCaption::answersItself), 1u) << ::testing::PrintToString(frame);
    declinedGoing = declinedGoing || copies(frame, watch::DemoCaption::noPane) == 1;
    declinedAnswering = declinedAnswering || copies(frame, watch::DemoCaption::answersItself) == 1;
    helpWhole = helpWhole || holds(frame, "[t] type an answer");
    for (const std::string& line : frame) {
      EXPECT_LE(TerminalText::columns(line), 80) << line;
      EXPECT_FALSE(line.starts_with("[") && line.ends_with("…")) << line;
    }
  }
  EXPECT_TRUE(declinedGoing);
  EXPECT_TRUE(declinedAnswering);
  EXPECT_TRUE(helpWhole);
  for (const char* refusal : {"No matching local agent", "no terminal for this session", "Answer:"}) {
    EXPECT_EQ(watch.output().find(refusal, pressed), std::string::npos) << refusal;
  }
  const Frame closing = trimmed(*over);
  EXPECT_EQ(std::vector<std::string>(closing.end() - 5, closing.end() - 1),
            (std::vector<std::string>{"sessions and data are not touched.",
                                      "The demo is over; q quits. With your own sessions: run",
                                      "lumbra-watch hooks install claude, then lumbra-watch, and start claude in",
                                      "another terminal."}))
      << ::testing::PrintToString(closing);
}

// At 80 columns, a common pane's width, the ACTIVITY column has room for
// the start of the question alone; under the table the question stands
// whole, on a line of its own or wrapped, right above the options the
// digits would pick.
TEST(WatchDemo, ShowsTheWholeQuestionAboveItsOptionsAtEightyColumns) {
  const UsersOwnPlaces user;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--demo", "--no-notify"},
                              {.environment = user.environment(), .columns = 80, .rows = 24});
  ASSERT_TRUE(watch.started());
  const auto drawn = awaitFrame(watch, [](const Frame& frame) { return holds(frame, "1. Celsius"); });
  ASSERT_TRUE(drawn) << watch.output();
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);

  const Frame frame = trimmed(*drawn);
  const auto options =
      std::ranges::find_if(frame, [](const std::string& line) { return line.starts_with("  1. Celsius"); });
  ASSERT_NE(options, frame.end()) << ::testing::PrintToString(frame);
  // The lines right above the options, read as one text from the nearest up.
  std::string above;
  for (auto line = options; line != frame.begin() && above.find("Which unit") == std::string::npos;) {
    --line;
    ASSERT_TRUE(line->starts_with("  ")) << "no question right above the options: " << ::testing::PrintToString(frame);
    above = line->substr(line->find_first_not_of(' ')) + (above.empty() ? "" : " " + above);
  }
  EXPECT_NE(above.find("Which unit should the forecast show by default?"), std::string::npos)
      << ::testing::PrintToString(frame);
}

// With no session the table says what to do next, whether the lifecycle
// hooks are installed with the command that installs those that are not,
// the listening loop's places with whether each is there (Warp at its
// Linux place, Grok Bot as looked for only on macOS) and the data directory.
TEST(WatchProgramTable, WithNoSessionsSaysWhereItLooksAndWhichHooksAreInstalled) {
  WatchHome home;
  home.dir.write("home/.codex/sessions/2026/.keep", "");
  ProgramRun install(watchProgram(), {"lumbra-watch", "hooks", "install", "claude"}, "",
                     {.environment = home.environment()});
  ASSERT_EQ(install.wait(), 0) << install.error();

  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"},
                              {.environment = home.environment(), .columns = 200, .rows = 30});
  ASSERT_TRUE(watch.started());
  const auto drawn =
      awaitFrame(watch, [](const Frame& frame) { return holds(frame, "lumbra-watch hooks install codex"); });
  ASSERT_TRUE(drawn) << watch.output();
  const Frame frame = trimmed(*drawn);
  const std::vector<std::string> expected = {
      "No agent sessions right now.",
      "Start a coding agent in another terminal and its session shows up here.",
      "To see lumbra-watch at work first: lumbra-watch --demo",
      "Hooks let you answer permission prompts here and make the status truer:",
      "  Claude Code  Installed.",
      "  Codex        Not installed. Install them with: lumbra-watch hooks install codex",
      "Looking for sessions in:",
      "  Claude Code  not found  ~/.claude/projects",
      "  Codex        found      ~/.codex/sessions",
      "  OpenCode     not found  ~/.local/share/opencode/opencode.db",
      "  Cursor       not found  ~/.cursor/projects",
      "  Grok Bot     looked for only on macOS",
      "  Warp         not found  ~/.local/state/warp-terminal/warp.sqlite",
      "  Pi           not found  ~/.pi/agent/sessions",
      "lumbra-watch keeps its data in " + home.data,
  };
  ASSERT_GE(frame.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(frame.begin(), frame.begin() + static_cast<long>(expected.size())), expected);
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);
}

// A newcomer's first screen, at 80 by 24 with an empty home: what to do
// next (an agent in another terminal, or the demo), why the hooks help and
// each hook's install command whole on a line of its own, where it looks
// (Warp at its Linux place, Grok Bot looked for only on macOS), the data
// directory named without "found", and only the key that does something.
TEST(WatchProgramTable, FirstScreenAtEightyColumnsSaysWhatToDoNextWithEveryCommandWhole) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"},
                              {.environment = home.environment(), .columns = 80, .rows = 24});
  ASSERT_TRUE(watch.started());
  const auto drawn = awaitFrame(watch, [](const Frame& frame) { return holds(frame, "[q] quit"); });
  ASSERT_TRUE(drawn) << watch.output();
  const Frame frame = trimmed(*drawn);
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);

  const std::vector<std::string> expected = {
      "No agent sessions right now.",
      "Start a coding agent in another terminal and its session shows up here.",
      "To see lumbra-watch at work first: lumbra-watch --demo",
      "Hooks let you answer permission prompts here and make the status truer:",
      "  Claude Code  Not installed. Install them with:",
      "               lumbra-watch hooks install claude",
      "  Codex        Not installed. Install them with:",
      "               lumbra-watch hooks install codex",
      "Looking for sessions in:",
      "  Claude Code  not found  ~/.claude/projects",
      "  Codex        not found  ~/.codex/sessions",
      "  OpenCode     not found  ~/.local/share/opencode/opencode.db",
      "  Cursor       not found  ~/.cursor/projects",
      "  Grok Bot     looked for only on macOS",
      "  Warp         not found  ~/.local/state/warp-terminal/warp.sqlite",
      "  Pi           not found  ~/.pi/agent/sessions",
      "lumbra-watch keeps its data in " + home.data,
      // The new game state's welcome, at this first start only.
      "Earned Moving In · Welcome home",
      "[q] quit",
  };
  EXPECT_EQ(frame, expected);
}

struct SelfCase {
  const char* name;
  // Where lumbra-watch is found and how it is started; the command the
  // screens should show for it.
  std::function<std::string(const WatchHome& home, std::string& program, std::string& startedBy,
                            std::map<std::string, std::string>& environment)>
      arrange;
  bool runsHere;  // the shown command can be run by the test as it stands
};

void PrintTo(const SelfCase& c, std::ostream* out) { *out << c.name; }

class WatchProgramSelf : public ::testing::TestWithParam<SelfCase> {};

// The commands the empty table shows name lumbra-watch as this user can
// type it, and copied into the shell they run: the hooks' install command
// installs the hooks.
TEST_P(WatchProgramSelf, TheCommandsOnScreenNameLumbraWatchAsTheUserCanRunIt) {
  const SelfCase& c = GetParam();
  WatchHome home;
  std::string program = watchProgram();
  std::string startedBy = "lumbra-watch";
  auto environment = home.environment();
  const std::string command = c.arrange(home, program, startedBy, environment);
  PseudoTerminalProgram watch(program, {startedBy}, {.environment = environment, .columns = 120, .rows = 30});
  ASSERT_TRUE(watch.started());
  const std::string demo = "To see lumbra-watch at work first: " + command + " --demo";
  const std::string install = "  Claude Code  Not installed. Install them with: " + command + " hooks install claude";
  const auto frame = awaitFrame(watch, [&](const Frame& frame) { return std::ranges::count(trimmed(frame), install) == 1; });
  ASSERT_TRUE(frame) << watch.output();
  EXPECT_EQ(std::ranges::count(trimmed(*frame), demo), 1) << ::testing::PrintToString(*frame);
  watch.send("q");
  EXPECT_EQ(watch.waitForExit(), 0);

  if (!c.runsHere) return;
  ProgramRun typed("/bin/bash", {"bash", "-c", command + " hooks install claude"}, "", {.environment = environment});
  EXPECT_EQ(typed.wait(), 0) << typed.error();
  EXPECT_NE(testing::contents(home.home + "/.claude/settings.json").find("lumbra-hook"), std::string::npos);
}

// lumbra-watch off PATH, as after building it: the screens name it otherwise.
void offPath(const WatchHome& home) { std::filesystem::remove(home.bin + "/lumbra-watch"); }

INSTANTIATE_TEST_SUITE_P(
    WatchProgram, WatchProgramSelf,
    ::testing::ValuesIn(std::vector<SelfCase>{
        SelfCase{"OnPath",
                 [](const WatchHome&, std::string&, std::string&, auto&) { return std::string("lumbra-watch"); },
                 true},
        SelfCase{"StartedByItsPathInTheHome",
                 [](const WatchHome& home, std::string& program, std::string& startedBy, auto&) {
                   offPath(home);
                   std::filesystem::create_directories(home.home + "/my tools");
                   program = startedBy = home.home + "/my tools/lumbra-watch";
                   std::filesystem::create_symlink(watchProgram(), program);
                   return std::string("~/'my tools/lumbra-watch'");
                 },
                 true},
        SelfCase{"StartedByItsPathElsewhere",
                 [](const WatchHome& home, std::string&, std::string& startedBy, auto&) {
                   offPath(home);
                   startedBy = watchProgram();
                   return watchProgram();
                 },
                 true},
        SelfCase{"StartedByAnotherNameFromPath",
                 [](const WatchHome& home, std::string& program, std::string& startedBy, auto&) {
                   offPath(home);
                   program = home.bin + "/lw";
                   startedBy = "lw";
                   std::filesystem::create_symlink(watchProgram(), program);
                   return watchProgram();
                 },
                 true},
        SelfCase{"StartedByTheRunScript",
                 [](const WatchHome& home, std::string&, std::string&, auto& environment) {
                   offPath(home);
                   environment["VESSAMIRE_WATCH_COMMAND"] = "./scripts/run.sh";
                   return std::string("./scripts/run.sh");
                 },
                 false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Paths are outside text: whatever they hold, each line is the width asked
// and carries no control character; a long one is cut with "…".
TEST(WatchedPlaces, FitsEveryLineToTheWidthWithoutControlCharacters) {
  WatchedPlaces places;
  places.places = {{"Claude Code", "~/\x1b]0;retitled\x07/\x1b[2Jprojects\tand more", true},
                   {"Pi", "/a/very/long/path/that/does/not/fit/in/the/width/at/all", false},
                   {"Grok Bot", std::nullopt, false}};
  places.hooks = {{AgentKind::codex, LifecycleHookSettings::State::notInstalled, "~/.codex/hooks.json"},
                  {AgentKind::claudeCode, std::nullopt, "~/.claude/\x1b[31msettings.json"}};
  places.data = "~/.local/share/\x1b[2JVessamire";
  for (const int width : {1, 20, 47, 80, 120}) {
    const auto lines = places.lines(width);
    ASSERT_GE(lines.size(), 10u);
    for (const std::string& line : lines) {
      EXPECT_EQ(TerminalText::columns(line), width) << line;
      for (const unsigned char c : line) EXPECT_FALSE(c < 0x20 || c == 0x7f) << width << ": " << line;
    }
  }
  std::vector<std::string> wide;
  for (const std::string& line : places.lines(120)) wide.push_back(trimmedRight(line));
  EXPECT_EQ(wide, (std::vector<std::string>{
                      "Start a coding agent in another terminal and its session shows up here.",
                      "To see lumbra-watch at work first: lumbra-watch --demo",
                      "Hooks let you answer permission prompts here and make the status truer:",
                      "  Codex        Not installed. Install them with: lumbra-watch hooks install codex",
                      "  Claude Code  Cannot read ~/.claude/settings.json.",
                      "Looking for sessions in:",
                      "  Claude Code  found      ~//projects and more",
                      "  Pi           not found  /a/very/long/path/that/does/not/fit/in/the/width/at/all",
                      "  Grok Bot     looked for only on macOS",
                      "lumbra-watch keeps its data in ~/.local/share/Vessamire",
                  }));
  const auto narrow = places.lines(40);
  EXPECT_TRUE(std::ranges::count(narrow, TerminalText::padded("  Pi           not found  /a/very/long/…", 40)) == 1);
  // A command narrower than the line is never cut: it takes a line of its own.
  EXPECT_TRUE(std::ranges::count(narrow, TerminalText::padded("               lumbra-watch hooks install codex", 40)) == 1);
  EXPECT_TRUE(places.lines(0).empty());
}

// The recording keeps its recorded pauses, cut to the longest pause, and
// leaves its question open long enough for the notice; each line is
// written with its stamps made now and nothing else changed.
TEST(DemoPace, KeepsTheRecordedPacesCutsLongPausesAndHoldsTheQuestion) {
  const DemoPace::Timing timing = DemoPace::Timing::standard;
  const auto steps = DemoPace::plan(watch::demoRecording());
  ASSERT_EQ(steps.size(), 76u);
  EXPECT_EQ(steps.front().delay, timing.leadIn);
  double total = 0;
  size_t question = steps.size();
  for (size_t i = 0; i < steps.size(); ++i) {
    total += steps[i].delay;
    if (steps[i].line.find(R"("name":"AskUserQuestion")") != std::string::npos) question = i;
    if (i > 0) {
      EXPECT_LE(steps[i].delay, std::max(timing.longestPause, timing.questionOpen)) << i;
    }
  }
  ASSERT_LT(question + 1, steps.size());
  EXPECT_EQ(steps[question + 1].delay, timing.questionOpen);
  // The first test run's 3.9 s stays as recorded.
  const auto firstResult = std::ranges::find_if(
      steps, [](const DemoPace::Step& step) { return step.line.find("Exit code 1") != std::string::npos; });
  ASSERT_NE(firstResult, steps.end());
  EXPECT_NEAR(firstResult->delay, 3.894, 1e-6);
  // No pause of this recording is longer than the longest; a longer one is cut short.
  EXPECT_EQ(std::ranges::count(steps, timing.longestPause, &DemoPace::Step::delay), 0);
  const auto cut = DemoPace::plan(R"({"timestamp":"2026-12-13T09:17:20.000Z"})"
                                  "\n"
                                  R"({"timestamp":"2026-12-13T09:17:36.000Z"})"
                                  "\n");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].delay, timing.longestPause);
  EXPECT_GT(total, 15);
  EXPECT_LT(total, 40);

  const std::string snapshot = steps[6].line;
  const Time now = TimeBase::fromUnixSeconds(1797160000.25);
  const std::string stamped = DemoPace::stamped(snapshot, now);
  std::string expected = snapshot;
  const size_t at = expected.find("2026-12-14T00:52:14.284Z");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 24, "2026-12-13T11:06:40.250Z");
  EXPECT_EQ(stamped, expected);
  EXPECT_EQ(DemoPace::recordedAt(stamped), now);
  EXPECT_EQ(DemoPace::stamped(steps[0].line, now), steps[0].line);
}

TEST(InternetDateTimeText, WritesTheMillisecondStampAgentsUse) {
  struct Case {
    double unix;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, "1970-01-01T00:00:00.000Z"},
                                         {1797153456.4929, "2026-12-13T09:17:36.492Z"},
                                         {-0.0005, "1969-12-31T23:59:59.999Z"},
                                         {253402300799.999, "9999-12-31T23:59:59.999Z"},
                                         {253402300800, ""},
                                         {-62167219201, ""}}) {
    EXPECT_EQ(internetDateTimeText(TimeBase::fromUnixSeconds(c.unix)), c.text) << c.unix;
  }
  EXPECT_EQ(internetDateTimeText(std::nan("")), "");
}

}  // namespace watchDemoTests
}  // namespace
}  // namespace vessamire
