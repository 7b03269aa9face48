// lumbra-watch as scripts and agents meet it: its JSON lines, the desktop
// notifications it asks notify-send for, the reports of the real
// lumbra-hook, and the room it serves the real lumbra-mcp. The programs run
// as children in a temporary home; stand-ins only for what the machine
// lacks (notify-send, an agent's own program).
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgentProgramFakes.h"
#include "Awareness/RoomSnapshotFile.h"
#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "PipedWatch.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/Clock.h"
#include "ProgramRun.h"
#include "PseudoTerminalProgram.h"
#include "Scripts.h"
#include "SpawnedProcess.h"
#include "Unlocks/PieceCatalogue.h"
#include "WatchProgram.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramAgentsTests {

using testing::awaitStatus;
using testing::contents;
using testing::eventually;
using testing::exists;
using testing::fixtureSessionID;
using testing::installHooks;
using testing::jsonLines;
using testing::mcpOpening;
using testing::PipedWatch;
using testing::ProgramRun;
using testing::PseudoTerminalProgram;
using testing::sessionLines;
using testing::stampedNow;
using testing::statusesOf;
using testing::toolCall;
using testing::WatchHome;
using testing::watchProgram;

std::vector<std::string> rawLines(const std::string& output) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < output.size();) {
    const size_t end = output.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Writes the fixture's turn a line at a time, each step once the watch
// told what the one before did: work, the question, work, the turn's end,
// the first once the watch runs.
void playQuestionTurn(const WatchHome& home, const std::function<std::string()>& output) {
  ASSERT_TRUE(awaitWatchRunning(home)) << output();
  const auto lines = testing::questionTurnLines();
  const struct {
    std::vector<testing::FixtureLine> appended;
    const char* status;
  } steps[] = {
      {{testing::prompt}, "working"},
      {{testing::textBeforeQuestion, testing::question}, "waitingForUser"},
      {{testing::answer}, "working"},
      {{testing::endOfTurn}, "idle"},
  };
  for (const auto& step : steps) {
    for (const auto line : step.appended) home.appendTranscriptLine(stampedNow(lines[line]));
    ASSERT_TRUE(awaitStatus(output, fixtureSessionID, step.status)) << "never " << step.status << ":\n" << output();
    // The user answers after the second a question must stay open to alert.
    if (std::string(step.status) == "waitingForUser") {
      ASSERT_TRUE(eventually([&] { return output().find(R"({"kind":"notice")") != std::string::npos; }))
          << "no notice:\n" << output();
    }
  }
}

const std::string questionNotice = R"({"kind":"notice","sessionID":")" + fixtureSessionID +
                                   R"(","title":"Claude Code needs you","body":"projB: Question for you"})";

// The lines of a played turn: one object a line; the session when it
// appeared and at each change, never twice the same; the question's notice
// after the session's line that asks it, while it still asks (what the
// game earned may come between).
void expectQuestionTurnLines(const std::string& output, const WatchHome& home) {
  const auto lines = jsonLines(output);
  const auto raw = rawLines(output);
  ASSERT_EQ(lines.size(), raw.size());
  const auto sessions = sessionLines(lines, fixtureSessionID);
  auto statuses = statusesOf(sessions);
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  EXPECT_EQ(statuses, (std::vector<std::string>{"working", "waitingForUser", "working", "idle"})) << output;
  for (size_t i = 1; i < sessions.size(); ++i) {
    EXPECT_NE(sessions[i], sessions[i - 1]) << "written twice: " << sessions[i];
  }

  std::optional<size_t> asked;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].value("kind", "") == "session") {
      EXPECT_TRUE(raw[i].starts_with(R"({"kind":"session","session":{)")) << raw[i];
      if (!asked && lines[i].at("session").value("status", "") == "waitingForUser") asked = i;
    }
  }
  ASSERT_TRUE(asked && *asked + 1 < raw.size()) << output;
  size_t next = *asked + 1;
  while (next + 1 < raw.size() && lines[next].value("kind", "") == "moment") ++next;
  EXPECT_EQ(raw[next], questionNotice) << output;
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const Json& line) { return line.value("kind", "") == "notice"; }),
      1);

  const Json& waiting = lines[*asked].at("session");
  EXPECT_EQ(waiting.value("kind", ""), "claudeCode");
  EXPECT_EQ(waiting.value("workingDirectory", ""), home.folder("/home/u/projB"));
  const Json part = waiting.value(Json::json_pointer("/question/parts/0"), Json::object());
  EXPECT_EQ(part.value("text", ""), "Which name should the file get?");
  EXPECT_EQ(part.value("header", ""), "Name");
}

// Standard output not a terminal: JSON lines, nothing else.
TEST(WatchProgramJson, WritesTheSessionAtEachChangeAndTheNoticeOnAPipe) {
  WatchHome home;
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  PipedWatch watch(home);
  playQuestionTurn(home, [&] { return watch.output(); });
  EXPECT_EQ(watch.stop(), 0);
  expectQuestionTurnLines(watch.output(), home);
  EXPECT_EQ(watch.error(), "");
}

// --json on a terminal: the same lines, and the screen left alone.
TEST(WatchProgramJson, WritesTheSameLinesOnATerminalWhenAsked) {
  WatchHome home;
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--json"}, {.environment = home.environment()});
  ASSERT_TRUE(watch.started());
  playQuestionTurn(home, [&] { return watch.output(); });
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
  expectQuestionTurnLines(watch.output(), home);
  EXPECT_EQ(watch.output().find('\x1b'), std::string::npos);
  const auto modes = watch.lineModes();
  EXPECT_TRUE(modes.echo && modes.canonical);
}

// What the game earns is a "moment" line: the first session's and the
// first push's achievements, named, with their title, detail and pieces.
TEST(WatchProgramJson, WritesAMomentLineForEachAchievementEarned) {
  WatchHome home;
  PipedWatch watch(home);
  // Written once it runs, so the work is after the game was set up.
  ASSERT_TRUE(awaitWatchRunning(home));
  for (const std::string& line : testing::pushTurnLines()) {
    home.appendTranscriptLine(stampedNow(line), testing::pushSession, testing::pushProjectFolder);
  }
  ASSERT_TRUE(eventually([&] { return watch.output().find(R"("achievement":"ship-it")") != std::string::npos; }))
      << watch.output();
  EXPECT_EQ(watch.stop(), 0);

  std::map<std::string, Json> moments;
  for (const Json& line : jsonLines(watch.output())) {
    if (line.value("kind", "") == "moment" && line.contains("achievement")) moments[line.value("achievement", "")] = line;
  }
  ASSERT_TRUE(moments.contains("first-light") && moments.contains("ship-it")) << watch.output();
  const Json& push = moments["ship-it"];
  EXPECT_EQ(push.value("title", ""), "Ship It");
  EXPECT_EQ(push.value("detail", ""), "Your first push, to proj from Claude Code");
  EXPECT_EQ(push.value("pieceIDs", Json::array()), Json::array({"bed"}));
  EXPECT_EQ(push.value("whileYouWereAway", true), false);
  EXPECT_TRUE(push.contains("earnedAt") && push["earnedAt"].is_number()) << push;
  EXPECT_EQ(moments["first-light"].value("detail", ""), "Your first session, in proj from Claude Code");
}

// notify-send as a script first on PATH: its arguments, a call a line. It
// starts no program and writes its line at once: the watch stops a call
// that takes seconds, and a busy machine may take that long to start a few.
constexpr const char* fakeNotifySend =
    R"(line=
for argument in "$@"; do line="$line[$argument]"; done
printf '%s\n' "$line" >> "${0%/*}/notified"
)";

struct NotifyCase {
  const char* name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> desktop;
  bool notified;
};

class WatchProgramNotify : public ::testing::TestWithParam<NotifyCase> {};

// The question reaches the desktop through notify-send where a desktop
// session is there, unless the user said no; where it is not run, nothing
// is said about it. The notice line is written either way.
TEST_P(WatchProgramNotify, AsksNotifySendOnlyOnADesktop) {
  const NotifyCase& c = GetParam();
  WatchHome home;
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  testing::writeScript(home.dir, "bin/notify-send", fakeNotifySend);
  const std::string calls = home.bin + "/notified";
  PipedWatch watch(home, c.arguments, c.desktop);
  playQuestionTurn(home, [&] { return watch.output(); });
  if (c.notified) {
    // The whole call: the file exists as soon as notify-send starts writing it.
    EXPECT_TRUE(eventually([&] { return contents(calls).ends_with("\n"); }));
    EXPECT_EQ(contents(calls), "[--app-name=lumbra-watch][--][Claude Code needs you][projB: Question for you]\n");
  }
  EXPECT_EQ(watch.stop(), 0);
  if (!c.notified) {
    EXPECT_FALSE(exists(calls)) << contents(calls);
  }
  EXPECT_NE(watch.output().find(questionNotice + "\n"), std::string::npos);
  EXPECT_EQ(watch.error(), "");
}

INSTANTIATE_TEST_SUITE_P(
    WatchProgram, WatchProgramNotify,
    ::testing::ValuesIn(std::vector<NotifyCase>{
        NotifyCase{"X11", {}, {{"DISPLAY", ":0"}}, true},
        NotifyCase{"Wayland", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        NotifyCase{
            "NotWanted", {"--no-notify"}, {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
        NotifyCase{"NoDesktop", {}, {}, false}, NotifyCase{"EmptyDisplay", {}, {{"DISPLAY", ""}}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sessions only Claude Code's hooks tell of, one per kind of report.
struct HookCase {
  const char* session;
  const char* event;
  const char* fields;
  const char* status;
};

const HookCase hookCases[] = {
    {"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f", "PermissionRequest",
     R"(,"tool_name":"Write","tool_input":{"file_path":"/home/u/shop/a"})", "waitingForUser"},
    {"7b8c9d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e", "UserPromptSubmit", R"(,"prompt":"fix the cart total")", "working"},
    {"2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f", "Stop", R"(,"stop_hook_active":false)", "idle"},
};

std::string hookInput(const WatchHome& home, const std::string& session, const std::string& event,
                      const std::string& fields) {
  return home.ownFolders(R"({"session_id":")" + session + R"(","transcript_path":")" + home.home +
                         "/.claude/projects/-home-u-shop/" + session +
                         R"(.jsonl","cwd":"/home/u/shop","permission_mode":"default","hook_event_name":")" + event +
                         "\"" + fields + "}");
}

// Runs the real lumbra-hook as Claude Code's hook runs it.
void report(const WatchHome& home, const HookCase& c) {
  ProgramRun hook(testing::reportingHookProgram(), {"lumbra-hook", "--report", "claude"},
                  hookInput(home, c.session, c.event, c.fields), {.environment = home.environment()});
  EXPECT_EQ(hook.wait(), 0);
  EXPECT_EQ(hook.error(), "");
}

TEST(WatchProgramHooks, ShowsSessionsOnlyTheHooksKnowWithTheReportedStatus) {
  WatchHome home;
  // Their runs, one each, beside them: with none, the sessions mid-turn
  // would end a few seconds after their reports, before a busy machine had
  // shown them.
  const testing::AgentRunning first("claude", home.folder("/home/u/shop"));
  const testing::AgentRunning second("claude", home.folder("/home/u/shop"));
  const testing::AgentRunning third("claude", home.folder("/home/u/shop"));
  installHooks(home);
  PipedWatch watch(home);
  // The reports come once the watch runs.
  ASSERT_TRUE(awaitWatchRunning(home)) << watch.output();
  for (const HookCase& c : hookCases) report(home, c);
  for (const HookCase& c : hookCases) {
    EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, std::string("claude-code:") + c.session, c.status))
        << c.event << ":\n"
        << watch.output();
  }
  EXPECT_EQ(watch.stop(), 0);
  for (const HookCase& c : hookCases) {
    const auto sessions = sessionLines(jsonLines(watch.output()), std::string("claude-code:") + c.session);
    ASSERT_FALSE(sessions.empty()) << c.event;
    EXPECT_EQ(sessions.back().value("workingDirectory", ""), home.folder("/home/u/shop")) << c.event;
  }
}

// Without the hooks installed, reports left by an earlier installation do
// not count. The transcript's session, written after them, shows that the
// watch has read past them.
TEST(WatchProgramHooks, ReportsDoNotCountWithoutTheHooksInstalled) {
  WatchHome home;
  PipedWatch watch(home);
  // The session's line comes once the watch runs.
  ASSERT_TRUE(awaitWatchRunning(home)) << watch.output();
  for (const HookCase& c : hookCases) report(home, c);
  ASSERT_EQ(LifecycleReportFile::read(home.data).size(), std::size(hookCases));
  home.appendTranscriptLine(stampedNow(testing::questionTurnLines()[testing::prompt]));
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, fixtureSessionID, "working")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  for (const HookCase& c : hookCases) {
    EXPECT_THAT(sessionLines(jsonLines(watch.output()), std::string("claude-code:") + c.session), ::testing::IsEmpty())
        << c.event;
  }
}

// Claude Code's own program as it behaves with the hooks installed: every
// run, `claude mcp add` included, is a short session of its own whose
// SessionStart and SessionEnd hooks run lumbra-hook with the environment
// the program was given. Each hook's exit status goes to "hooked".
std::string claudeFiringItsHooks(const std::string& session) {
  const std::string event = R"({"session_id":")" + session +
                            R"(","transcript_path":"","cwd":"/home/u/shop","hook_event_name":")";
  return "for event in 'SessionStart\",\"source\":\"startup' SessionEnd; do\n"
         "  printf '%s%s\"}' '" + event + "' \"$event\" | '" + testing::reportingHookProgram() +
         "' --report claude\n"
         "  echo $? >> \"$(dirname \"$0\")/hooked\"\n"
         "done\n" +
         testing::fakeClaude;
}

// Registering lumbra-mcp runs Claude Code's program, which fires its hooks:
// those runs are the system's own and never show as sessions. A session the
// hooks report afterwards shows that the watch has read past them.
TEST(WatchProgramHooks, TheAgentsProgramRunForARegistrationShowsNoSession) {
  WatchHome home;
  installHooks(home);
  const std::string ownSession = "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";
  testing::writeScript(home.dir, "bin/claude", claudeFiringItsHooks(ownSession));
  PipedWatch watch(home);

  ProgramRun connect(watchProgram(), {"lumbra-watch", "mcp", "connect", "claude"}, "",
                     {.environment = home.environment()});
  // Nine programs one after another: the agent's three runs and their six
  // hooks. Each has the patience a single program gets.
  EXPECT_EQ(connect.wait(9 * testing::patience), 0);
  EXPECT_EQ(connect.output(), "Connected.\n");
  EXPECT_EQ(connect.error(), "");
  // get, add and get again, each with its two hooks, which all ended well.
  EXPECT_EQ(contents(home.dir / "bin/hooked"), "0\n0\n0\n0\n0\n0\n");
  EXPECT_THAT(LifecycleReportFile::read(home.data), ::testing::IsEmpty());
  std::vector<std::string> left;
  if (std::filesystem::exists(LifecycleReportFile::directory(home.data))) {
    for (const auto& entry : std::filesystem::directory_iterator(LifecycleReportFile::directory(home.data))) {
      if (entry.path().extension() == ".json") left.push_back(entry.path().filename());
    }
  }
  EXPECT_THAT(left, ::testing::IsEmpty());

  const HookCase& later = hookCases[2];
  report(home, later);
  EXPECT_TRUE(awaitStatus([&] { return watch.output(); }, std::string("claude-code:") + later.session, later.status))
      << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_THAT(sessionLines(jsonLines(watch.output()), "claude-code:" + ownSession), ::testing::IsEmpty());
}

const std::string roomIntroduction =
    "This is the keeper's lumbra in Lumbra: a room where the keeper lives and each coding agent session present is "
    "one of its guardians.";

// The placement the saved game gives a piece; none when it has none.
std::optional<std::pair<int, int>> savedTile(const std::string& file, const std::string& piece) {
  const Json saved = Json::parse(contents(file), nullptr, false);
  if (!saved.is_object()) return std::nullopt;
  for (const Json& entry : saved.value("state", Json::object()).value("pieces", Json::array())) {
    if (entry.value("pieceID", "") != piece) continue;
    const Json placement = entry.value("placement", Json::object());
    return std::pair(placement.value("column", -1), placement.value("row", -1));
  }
  return std::nullopt;
}

// The real lumbra-mcp finds the room the watch serves, and an arrangement
// it asks for is kept, told to the user under the table and saved.
TEST(WatchProgramRoom, AnswersAgentsAndKeepsTheirArrangement) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, {.environment = home.environment()});
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(eventually([&] { return exists(home.dataFile("room.json")) && exists(home.dataFile("room.sock")); }));
  const Piece* chest = PieceCatalogue::standard().piece("treasure-chest");
  ASSERT_TRUE(chest);
  ASSERT_NE((std::pair(chest->placement.column, chest->placement.row)), (std::pair<int64_t, int64_t>(0, 4)))
      << "the tile is not free";

  ProgramRun agent(
      testing::roomServerProgram(), {"lumbra-mcp"},
      mcpOpening() + toolCall(2, "look") +
          toolCall(3, "arrange", R"({"steps":[{"action":"move","piece":"treasure-chest","column":0,"row":4}]})"),
      {.environment = home.environment()});
  EXPECT_EQ(agent.wait(), 0);
  EXPECT_EQ(agent.error(), "");
  const auto replies = jsonLines(agent.output());
  ASSERT_EQ(replies.size(), 3u) << agent.output();
  EXPECT_TRUE(testing::toolText(replies[1]).starts_with(roomIntroduction)) << testing::toolText(replies[1]);
  EXPECT_EQ(replies[1].at("result").value("isError", true), false);
  EXPECT_EQ(testing::toolText(replies[2]),
            "Done: Moved the treasure chest to column 0, row 4. The user sees that you did it, and Undo on the Room "
            "page takes it back.");
  EXPECT_TRUE(watch.awaitOutput("An agent moved the treasure chest")) << watch.output();

  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
  EXPECT_EQ(savedTile(home.dataFile("vessamire.json"), "treasure-chest"), std::pair(0, 4));
}

// lumbra-mcp tells the agent which guardian it is: the agent process its
// session's hook report named (lumbra-hook finds it above itself) is among
// lumbra-mcp's own ancestors. The agent is a shell under Claude Code's
// name that runs both, as Claude Code runs its hooks and MCP servers.
TEST(WatchProgramRoom, NamesTheGuardianOfTheCallingSession) {
  WatchHome home;
  installHooks(home);
  PipedWatch watch(home);
  const std::string claude = home.dir / "agent/claude";
  testing::copyExecutable("/bin/sh", claude);
  const std::string session = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
  const std::string requests = home.dir.write("requests", mcpOpening() + toolCall(2, "look"));
  // The agent works in its project's folder, whose name lumbra-mcp may tell it.
  const std::string project = home.dir / "shop";
  std::filesystem::create_directories(project);

  testing::SpawnedProcess::Options options;
  options.environment =
      home.environment({{"HOOK_INPUT", hookInput(home, session, "UserPromptSubmit", R"(,"prompt":"tidy up")")},
                        {"LUMBRA_HOOK", testing::reportingHookProgram()},
                        {"LUMBRA_MCP", testing::roomServerProgram()},
                        {"REQUESTS", requests},
                        {"PROJECT", project}});
  testing::SpawnedProcess agent(
      claude,
      {"claude", "-c",
       R"(cd "$PROJECT"; printf '%s' "$HOOK_INPUT" | "$LUMBRA_HOOK" --report claude; echo reported; read _; "$LUMBRA_MCP" < "$REQUESTS"; echo done)"},
      options);
  ASSERT_TRUE(agent.started());
  ASSERT_EQ(agent.readLine(), "reported");
  // The watch puts the session in the room with the agent's process.
  ASSERT_TRUE(eventually([&] {
    const auto reading = RoomSnapshotFile::read(home.data, platform::wallClockNow());
    const RoomSnapshot* room = reading.snapshot();
    return room && std::any_of(room->guardians.begin(), room->guardians.end(), [&](const auto& guardian) {
             return guardian.process && guardian.process->pid == agent.pid();
           });
  })) << contents(home.dataFile("room.json"));

  agent.closeInput();
  std::string replies;
  for (auto line = agent.readLine(); line && *line != "done"; line = agent.readLine()) replies += *line + "\n";
  const auto answers = jsonLines(replies);
  ASSERT_EQ(answers.size(), 2u) << replies;
  const std::string you =
      "You are one of the guardians of the keeper's lumbra: Lumbra shows this Claude Code session, in shop, as a "
      "guardian in the keeper's room.";
  EXPECT_TRUE(testing::toolText(answers[1]).starts_with(you)) << testing::toolText(answers[1]);
  EXPECT_EQ(agent.wait(), 0);
  EXPECT_EQ(watch.stop(), 0);
}

// With nothing to watch, the loop still hears a termination at once: the
// generous patience is only there to fail instead of hanging. The first
// start says only what the new game state earned; a later one says nothing.
TEST(WatchProgramIdle, EndsOnTerminateWhileNothingHappens) {
  WatchHome home;
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "later start");
    PipedWatch watch(home);
    ASSERT_TRUE(awaitWatchRunning(home));
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_FALSE(watch.killedByFailsafe());
    if (first) {
      const auto lines = jsonLines(watch.output());
      ASSERT_EQ(lines.size(), 1u) << watch.output();
      EXPECT_EQ(lines[0].value("kind", ""), "moment");
      EXPECT_EQ(lines[0].value("achievement", ""), "moving-in");
      EXPECT_EQ(lines[0].value("detail", ""), "Welcome home");
    } else {
      EXPECT_EQ(watch.output(), "");
    }
    EXPECT_EQ(watch.error(), "");
    EXPECT_FALSE(exists(home.dataFile("room.json")));
  }
}

// What the watch cannot read it passes over: a transcript that is a pipe
// or a folder, an OpenCode database of garbage, report files that are no
// reports or no files. It goes on showing what it can, exits cleanly, and
// leaves every agent's file as it found it; it keeps no analytics.
TEST(WatchProgramRobustness, PassesOverWhatItCannotReadAndWritesNothingOfTheAgents) {
  WatchHome home;
  const std::string projects = home.home + "/.claude/projects/" + testing::fixtureProjectFolder;
  const std::string lifecycle = home.data + "/lifecycle";
  std::filesystem::create_directories(projects);
  std::filesystem::create_directories(lifecycle);
  std::filesystem::create_directories(home.home + "/.local/share/opencode");
  ASSERT_EQ(::mkfifo((projects + "/0a0a0a0a-pipe.jsonl").c_str(), 0600), 0);
  std::filesystem::create_directories(projects + "/0b0b0b0b-folder.jsonl");
  home.dir.write("home/.local/share/opencode/opencode.db", std::string(4096, '\x5a'));
  home.dir.write("data/lifecycle/claudeCode-Z2FyYmFnZQ.json", "{not a report");
  ASSERT_EQ(::mkfifo((lifecycle + "/codex-cGlwZQ.json").c_str(), 0600), 0);
  std::filesystem::create_directories(lifecycle + "/claudeCode-Zm9sZGVy.json");

  PipedWatch watch(home);
  // The session's line comes once the watch runs.
  ASSERT_TRUE(awaitWatchRunning(home));
  const auto lines = testing::questionTurnLines();
  home.appendTranscriptLine(stampedNow(lines[testing::prompt]));
  const std::string transcript = projects + "/" + testing::fixtureSession + ".jsonl";
  const auto before = std::filesystem::last_write_time(transcript);
  const std::string transcriptBytes = contents(transcript);

  ASSERT_TRUE(awaitStatus([&] { return watch.output(); }, fixtureSessionID, "working")) << watch.output();
  EXPECT_EQ(watch.stop(), 0);
  EXPECT_EQ(watch.error(), "");
  EXPECT_EQ(contents(transcript), transcriptBytes);
  EXPECT_EQ(std::filesystem::last_write_time(transcript), before);
  EXPECT_EQ(contents(home.home + "/.local/share/opencode/opencode.db"), std::string(4096, '\x5a'));
  EXPECT_EQ(contents(lifecycle + "/claudeCode-Z2FyYmFnZQ.json"), "{not a report");
  EXPECT_TRUE(std::filesystem::is_fifo(lifecycle + "/codex-cGlwZQ.json"));
  EXPECT_FALSE(exists(home.dataFile("analytics.json")));
}

// A Warp database with one conversation of one prompt sent a minute ago,
// built as Warp writes it.
void writeWarpConversation(const std::string& path, const std::string& conversation, const std::string& prompt) {
  testing::writeWarpConversation(path, conversation, WarpAgentListener::text(platform::wallClockNow() - 60) + ".250000",
                                 prompt, prompt, R"('"Pending"')");
}

// On Linux Warp keeps the database it keeps on macOS in its XDG state
// folder, the preview channel in a folder of its own: a conversation
// there shows as a Warp session, and the empty table names that place.
TEST(WatchProgramAgents, FollowsWarpInItsLinuxStateFolder) {
  for (const std::string channel : {"warp-terminal", "warp-terminal-preview"}) {
    WatchHome home;
    const std::string place = ".local/state/" + channel + "/warp.sqlite";
    writeWarpConversation(home.home + "/" + place, "c-1", "Tidy the release notes");
    PipedWatch watch(home);
    ASSERT_TRUE(eventually([&] { return !sessionLines(jsonLines(testing::wholeLines(watch.output())), "warp:c-1").empty(); }))
        << channel << ":\n" << watch.output() << watch.error();
    const Json session = sessionLines(jsonLines(testing::wholeLines(watch.output())), "warp:c-1").front();
    EXPECT_EQ(session.value("kind", ""), "warp") << session;
    EXPECT_EQ(watch.stop(), 0) << channel;

    // With the watch's own listener elsewhere, the table says where it found Warp.
    WatchHome empty;
    empty.dir.write("home/" + place, "");
    PseudoTerminalProgram table(watchProgram(), {"lumbra-watch"},
                                {.environment = empty.environment(), .columns = 120, .rows = 30});
    ASSERT_TRUE(table.started());
    EXPECT_TRUE(table.awaitOutput("  Warp         found      ~/" + place)) << channel << ":\n" << table.output();
    table.send("q");
    EXPECT_EQ(table.waitForExit(), 0);
  }
}

}  // namespace watchProgramAgentsTests
}  // namespace
}  // namespace vessamire
