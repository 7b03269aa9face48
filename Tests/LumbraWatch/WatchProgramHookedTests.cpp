// lumbra-watch with Claude Code's hooks installed, fed a real session as it
// was recorded: every transcript line and every version of its lifecycle
// report file in the order Claude Code 2.1.346 and lumbra-hook wrote them,
// the gaps shortened. What the JSON lines say and what the game counted
// must be what the transcript holds.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Clock.h"
#include "PipedWatch.h"
#include "ProgramRun.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {

using testing::eventually;
using testing::jsonLines;
using testing::ProgramRun;
using testing::sessionLines;
using testing::WatchHome;
using testing::watchProgram;

const std::string nativeSession = "67308d64-a83a-41ba-a100-46516eb451c6";
const std::string sessionID = "claude-code:" + nativeSession;
constexpr Time recordingStart = 818863709.5052023;

struct Recorded {
  double at = 0;
  Json event;
};

std::vector<Recorded> recording() {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/claude-code-2.1.346-hooked-question.live.jsonl",
                     std::ios::binary);
  std::vector<Recorded> events;
  for (std::string line; std::getline(file, line);) {
    Json event = Json::parse(line);
    events.push_back({event.at("at").get<double>(), std::move(event)});
  }
  EXPECT_EQ(events.size(), 65u) << "the fixture is missing";
  return events;
}

// "2026-12-13T14:08:31.270Z" moved by `shift` seconds.
std::string shifted(const std::string& stamp, double shift) {
  const auto parsed = parseISO8601(stamp);
  return parsed ? internetDateTimeText(*parsed + shift) : stamp;
}

// Writes the recording into the home: the transcript's lines and the report
// file's versions in their order, every time moved by one shift so that
// the recording starts now, gaps of more than a second and a half cut.
void replay(const WatchHome& home, bool hooksReport) {
  auto events = recording();
  // From now on: the game counts only what happened since it was set up.
  const double shift = platform::wallClockNow() - recordingStart;
  double previous = 0;
  for (auto& [at, event] : events) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(at - previous, 1.5)));
    previous = at;
    if (event.contains("transcript")) {
      Json line = event.at("transcript");
      if (line.contains("timestamp")) line["timestamp"] = shifted(line["timestamp"].get<std::string>(), shift);
      home.appendTranscriptLine(json::write(line), nativeSession, "-home-u-work-bravo");
    } else if (hooksReport) {
      // The recorded agent's process is long gone; this one runs no agent.
      Json stored = event.at("report");
      stored.erase("process");
      auto report = json::decode<LifecycleReport>(stored);
      ASSERT_TRUE(report.hasValue());
      report->observedAt += shift;
      ASSERT_TRUE(LifecycleReportFile::write(*report, home.data).hasValue());
    }
  }
}

Json stats(const WatchHome& home) {
  const std::string text = testing::contents(home.dataFile("vessamire.json"));
  const auto stored = json::parse(text);
  const Json stats = stored ? stored->value(Json::json_pointer("/state/stats"), Json::object()) : Json::object();
  EXPECT_FALSE(stats.empty()) << text;
  return stats;
}

struct Watched {
  std::string output;
  Json stats;
};

Watched watchReplay(bool hooks) {
  WatchHome home;
  if (hooks) {
    ProgramRun install(watchProgram(), {"lumbra-watch", "hooks", "install", "claude"}, "",
                       {.environment = home.environment()});
    EXPECT_EQ(install.wait(), 0) << install.error();
  }
  ProgramRun watch(watchProgram(), {"lumbra-watch", "--json"}, "", {.environment = home.environment()});
  replay(home, hooks);
  EXPECT_TRUE(eventually([&] {
    const auto sessions = sessionLines(jsonLines(watch.output().substr(0, watch.output().rfind('\n') + 1)), sessionID);
    return !sessions.empty() && sessions.back().value("status", "") == "idle";
  })) << watch.output();
  ::kill(watch.pid(), SIGTERM);
  EXPECT_EQ(watch.wait(std::chrono::seconds(20)), 0) << watch.error();
  return {watch.output(), stats(home)};
}

// The question stays with the waiting session, and the game counts the two
// prompts and two tool calls of the transcript once, hooks or not.
TEST(WatchProgramHooked, TheQuestionAndTheCountsAreTheTranscripts) {
  const Watched hooked = watchReplay(true);
  const auto sessions = sessionLines(jsonLines(hooked.output), sessionID);
  bool asked = false;
  for (const Json& session : sessions) {
    if (session.value("status", "") != "waitingForUser") continue;
    if (session.value(Json::json_pointer("/question/parts/0/text"), std::string()) == "Which name should the file get?") {
      asked = true;
    }
  }
  EXPECT_TRUE(asked) << hooked.output;

  const Watched plain = watchReplay(false);
  for (const char* counter : {"sessions", "prompts", "toolCalls"}) {
    EXPECT_EQ(hooked.stats.value(counter, -1), plain.stats.value(counter, -2)) << counter;
  }
  EXPECT_EQ(hooked.stats.value("prompts", 0), 2);
  EXPECT_EQ(hooked.stats.value("toolCalls", 0), 2);
  EXPECT_EQ(hooked.stats.value("sessions", 0), 1);
}

// Codex 0.171 asks with request_user_input and, in its default mode, answers
// itself 10 ms later: nobody was asked, so nothing alerts. The same question
// left open alerts once, after a second.
TEST(WatchProgramCodexQuestion, AlertsOnlyForAQuestionThatStaysOpen) {
  const char* thread = "01a26e14-a12a-7123-811c-8aaabdd486cd";
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/codex-0.171-question-unavailable.jsonl",
                     std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u);
  // Stamped as Codex writes them: now.
  const auto linesOf = [&](size_t from, size_t to) {
    std::string text;
    for (size_t number = from; number <= to; ++number) text += testing::stampedNow(lines[number - 1]) + "\n";
    return text;
  };
  const std::string rollout =
      "home/.codex/sessions/2026/12/13/rollout-2026-12-13T06-26-00-" + std::string(thread) + ".jsonl";
  const std::string id = "codex:" + std::string(thread);
  const auto notices = [](const std::string& output) {
    size_t count = 0;
    for (const Json& line : jsonLines(testing::wholeLines(output))) count += line.value("kind", "") == "notice";
    return count;
  };

  {
    SCOPED_TRACE("answered by itself");
    WatchHome home;
    testing::PipedWatch watch(home);
    // The turn begins once the watch runs: what came before its start never alerts.
    home.dir.write(rollout, linesOf(1, 11));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    home.dir.append(rollout, linesOf(12, 14));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    home.dir.append(rollout, linesOf(15, 20));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(notices(watch.output()), 0u) << watch.output();
  }
  {
    SCOPED_TRACE("left open");
    WatchHome home;
    testing::PipedWatch watch(home);
    home.dir.write(rollout, linesOf(1, 11));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "working")) << watch.output();
    home.dir.append(rollout, linesOf(12, 13));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "waitingForUser")) << watch.output();
    EXPECT_TRUE(eventually([&] { return notices(watch.output()) == 1; })) << watch.output();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    home.dir.append(rollout, linesOf(14, 20));
    ASSERT_TRUE(testing::awaitStatus([&] { return watch.output(); }, id, "idle")) << watch.output();
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(notices(watch.output()), 1u) << watch.output();
    EXPECT_NE(watch.output().find(R"("title":"Codex needs you")"), std::string::npos) << watch.output();
  }
}

}  // namespace
}  // namespace vessamire
