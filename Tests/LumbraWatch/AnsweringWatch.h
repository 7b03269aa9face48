// The built lumbra-watch answering an agent in a tmux pane, as a user does
// it: the program on a pseudo-terminal, its home a temporary one, finding
// the panes of a private tmux server (its socket folder handed to the
// program as TMUX_TMPDIR). A stand-in Claude Code agent runs in a pane
// whose folder, "alpha", is the session's, and records byte for byte what
// it receives; the session's transcript holds Claude Code's own lines,
// written as they would be now in that folder. What the user is told is
// read off the screen, each frame plain (no colours, no padding).
//
//   class MyTest : public AnsweringWatch {};
//   pane = openPane(alpha, recordingAgent(record));
//   writeTranscript(lines);
//   startWatch();
//   watch->send("2");
//   EXPECT_EQ(receivedBeforeMarker(pane, record), "2");
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AgentPanes.h"
#include "PseudoTerminalProgram.h"
#include "SessionReply.h"
#include "TerminalFrames.h"
#include "WatchProgram.h"

namespace vessamire::watch::testing {

// A frame's lines without their colours and the spaces that pad them.
inline std::vector<std::string> plain(const vessamire::testing::Frame& frame) {
  std::vector<std::string> lines;
  for (const std::string& drawn : frame) {
    std::string& line = lines.emplace_back();
    for (size_t at = 0; at < drawn.size(); ++at) {
      if (drawn[at] == '\x1b') {  // SGR: ESC [ digits and semicolons m
        at = drawn.find('m', at);
        if (at == std::string::npos) break;
      } else {
        line += drawn[at];
      }
    }
    line.erase(line.find_last_not_of(' ') + 1);
  }
  return lines;
}

// The last whole frame drawn, plain; empty before the first.
inline std::vector<std::string> screenOf(const std::string& output) {
  const auto frame = vessamire::testing::lastWholeFrame(output);
  return frame ? plain(*frame) : std::vector<std::string>{};
}

inline bool hasLine(const std::vector<std::string>& screen, const std::string& line) {
  return std::find(screen.begin(), screen.end(), line) != screen.end();
}

// Whether the table's line of the Claude Code session in "alpha" shows `text`.
inline bool rowShows(const std::vector<std::string>& screen, const std::string& text) {
  return std::any_of(screen.begin(), screen.end(), [&](const std::string& line) {
    return line.starts_with("Claude Code  alpha  ") && line.find(text) != std::string::npos;
  });
}

// A screen as a failure message shows it.
inline std::string shown(const std::vector<std::string>& screen) {
  std::string text;
  for (const std::string& line : screen) text += "\n  |" + line;
  return text;
}

// A fixture's line (written in /home/u/projB) as Claude Code would write it
// now in `folder`.
inline std::string writtenIn(std::string line, const std::string& folder) {
  static const std::string fixtureCwd = R"("cwd":"/home/u/projB")";
  const size_t at = line.find(fixtureCwd);
  EXPECT_NE(at, std::string::npos) << "the fixture's line has no cwd";
  if (at != std::string::npos) line.replace(at, fixtureCwd.size(), R"("cwd":")" + folder + "\"");
  return vessamire::testing::stampedNow(std::move(line));
}

// The folder Claude Code keeps a project's transcripts in: its path with
// every character but letters and digits written as "-".
inline std::string transcriptFolder(std::string path) {
  std::replace_if(path.begin(), path.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
  return path;
}

// Claude Code 2.1.346's lines of a turn whose AskUserQuestion has two
// parts ("Cache", then "Log level"), as written in /home/u/projB: the
// prompt, the text before the question, the question, the answers once
// submitted, the turn's last text.
struct TwoPartTurn {
  enum Line : size_t { prompt = 0, textBeforeQuestion, question, answers, endOfTurn };

  static std::vector<std::string> lines() {
    const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") +
                       "/Tests/LumbraWatch/Fixtures/claude-code-2.1.346-two-part-question.jsonl");
    std::vector<std::string> turn;
    for (std::string line; std::getline(file, line);) turn.push_back(std::move(line));
    EXPECT_EQ(turn.size(), endOfTurn + 1) << "the fixture is missing";
    turn.resize(endOfTurn + 1);
    return turn;
  }
};

class AnsweringWatch : public AgentPanes {
 protected:
  void SetUp() override {
    AgentPanes::SetUp();
    if (HasFatalFailure()) return;
    alpha = folder("projects/alpha");
    record = home + "/agent-read.bin";
  }

  // Appends the fixture's lines to the session's transcript in alpha, as
  // Claude Code writes them there now.
  void writeTranscript(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
      watchHome.appendTranscriptLine(writtenIn(line, alpha), vessamire::testing::fixtureSession,
                                     transcriptFolder(alpha));
    }
  }

  // Until the agent in alpha's pane is in front, as the watch will see it.
  void awaitAgentInFront() const {
    const SessionReply reply(surroundings());
    const auto session = asking(vessamire::testing::fixtureSessionID, alpha);
    ASSERT_TRUE(eventually([&] {
      return reply.plan(session, {session}).route == AnswerRoute::pane(MultiplexerKind::tmux);
    })) << "the agent did not show in front of its pane";
  }

  // lumbra-watch on a terminal, finding the private server's panes; the
  // session waiting in its table.
  void startWatch() {
    watch = std::make_unique<vessamire::testing::PseudoTerminalProgram>(
        vessamire::testing::watchProgram(), std::vector<std::string>{"lumbra-watch", "--no-notify"},
        vessamire::testing::PseudoTerminalProgram::Options{
            .environment = watchHome.environment({{"TMUX_TMPDIR", directory.path()}}), .columns = 160, .rows = 30});
    ASSERT_TRUE(awaitScreen([](const auto& screen) { return rowShows(screen, "waiting for you"); }))
        << "the question never showed:" << screen();
  }

  // Waits until the whole frame drawn last satisfies `condition`; that
  // frame, plain.
  std::optional<std::vector<std::string>> awaitScreen(
      const std::function<bool(const std::vector<std::string>&)>& condition) const {
    const auto frame = vessamire::testing::awaitFrame(
        *watch, [&](const vessamire::testing::Frame& frame) { return condition(plain(frame)); });
    if (!frame) return std::nullopt;
    return plain(*frame);
  }
  std::optional<std::vector<std::string>> awaitLine(const std::string& line) const {
    return awaitScreen([&](const auto& screen) { return hasLine(screen, line); });
  }
  std::string screen() const { return shown(screenOf(watch->output())); }

  // Types a marker into the pane past the watch and returns what `record`
  // holds before it: whatever the watch typed arrived first.
  std::string receivedBeforeMarker(const std::string& pane, const std::string& record) const {
    // A marker of its own: one typed by an earlier look already ends the
    // record, before what was typed since has reached it.
    const auto markers = [&] { return std::ranges::count(contents(record), 'Z'); };
    const auto before = markers();
    typeDirectly(pane, "Z");
    if (!eventually([&] { return markers() > before && contents(record).ends_with("Z"); })) {
      return "(no marker) " + contents(record);
    }
    const std::string received = contents(record);
    return received.substr(0, received.size() - 1);
  }

  void stopWatch() {
    watch->signal(SIGTERM);
    EXPECT_EQ(watch->waitForExit(), 0);
  }

  vessamire::testing::WatchHome watchHome;
  std::string alpha;
  std::string record;  // what the recording agent read
  std::string pane;
  std::unique_ptr<vessamire::testing::PseudoTerminalProgram> watch;
};

}  // namespace vessamire::watch::testing
