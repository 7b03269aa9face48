// lumbra-watch run as users run it in a terminal: the built program as a
// child on a pseudo-terminal, its home, data directory and the agents'
// folders in a temporary directory, Claude Code transcripts written there a
// line at a time. What is checked is what the terminal receives and what
// the program leaves behind. (The JSON lines, notifications, hooks and the
// room for agents are in WatchProgramAgentsTests.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "Platform/FileStatus.h"
#include "ProgramRun.h"
#include "PseudoTerminalProgram.h"
#include "Scripts.h"
#include "TerminalFrames.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramTests {

using testing::awaitFrame;
using testing::contents;
using testing::eventually;
using testing::exists;
using testing::Frame;
using ::testing::IsEmpty;
using testing::ProgramRun;
using testing::PseudoTerminalProgram;
using testing::stampedNow;
using testing::WatchHome;
using testing::watchProgram;
using testing::wholeFrames;

// The screen's own sequences.
const std::string enterScreen = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
const std::string leaveScreen = "\x1b[?25h\x1b[?1049l";  // cursor shown, the user's screen back

// Bytes as a reader of a failure message can see them.
std::string printable(std::string_view bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    if (c == 0x1b) {
      shown += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char hex[] = "0123456789abcdef";
      shown += std::string("\\x") + hex[c >> 4] + hex[c & 0xf];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string tail(const std::string& output) {
  return printable(output.substr(output.size() - std::min<size_t>(output.size(), 300)));
}

// Where an SGR sequence (ESC [ digits and semicolons m) starting at `at` ends; none when it is none.
std::optional<size_t> sgrEnd(std::string_view text, size_t at) {
  if (text.substr(at, 2) != "\x1b[") return std::nullopt;
  size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
  if (end < text.size() && text[end] == 'm') return end + 1;
  return std::nullopt;
}

// A drawn line without its colours.
std::string visible(std::string_view line) {
  std::string text;
  for (size_t at = 0; at < line.size();) {
    if (const auto end = sgrEnd(line, at)) {
      at = *end;
    } else {
      text += line[at++];
    }
  }
  return text;
}

// The columns a line takes: every character these tests put on the screen
// is one column wide, so its code points.
int columns(std::string_view line) {
  int count = 0;
  for (const unsigned char c : visible(line)) count += (c & 0xc0) != 0x80;
  return count;
}

// A session's line of the table, split into its cells (columns are two
// spaces apart; an empty cell disappears).
struct TableLine {
  std::string drawn;
  std::vector<std::string> cells;
  const std::string& status() const { return cells.at(2); }
};

std::vector<std::string> cellsOf(const std::string& text) {
  std::vector<std::string> cells;
  size_t at = text.find_first_not_of(' ');
  while (at != std::string::npos) {
    size_t end = text.find("  ", at);
    cells.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = text.find_first_not_of(' ', end);
  }
  if (!cells.empty()) {
    const size_t last = cells.back().find_last_not_of(' ');
    cells.back().erase(last == std::string::npos ? 0 : last + 1);
  }
  return cells;
}

// The line of the Claude Code session in `project`, in the wide layout.
std::optional<TableLine> sessionLine(const Frame& frame, const std::string& project = "projB") {
  for (const std::string& line : frame) {
    auto cells = cellsOf(visible(line));
    if (cells.size() >= 3 && cells[0] == "Claude Code" && cells[1] == project) return TableLine{line, cells};
  }
  return std::nullopt;
}

// The text between the line's one SGR sequence and its reset; none unless
// the line has exactly those two.
std::optional<std::string> colouredText(const std::string& line) {
  const size_t open = line.find('\x1b');
  const auto openEnd = open == std::string::npos ? std::nullopt : sgrEnd(line, open);
  if (!openEnd) return std::nullopt;
  const size_t reset = line.find("\x1b[0m", *openEnd);
  if (reset == std::string::npos || line.find('\x1b', reset + 1) != std::string::npos) return std::nullopt;
  return line.substr(*openEnd, reset - *openEnd);
}

// The tests below write a session's first line once the watch has drawn
// its first frame: a session quiet since some seconds before the watch
// started, with no agent of it running, has lost its agent unseen and shows
// as ended, and a busy machine may take that long to start the watch.
PseudoTerminalProgram::Options onTerminal(const WatchHome& home, int columns, int rows) {
  return {.environment = home.environment(), .columns = columns, .rows = rows};
}

// The table at 120 columns follows the transcript as it grows: a prompt is
// work, the question waits for the user, the answer is work again, the
// turn's end is idle. Narrowed, every line of the next frame takes exactly
// the new width, so nothing wraps and nothing of the wider frame is left.
TEST(WatchProgramTable, FollowsASessionLiveAndRedrawsForANarrowerTerminal) {
  WatchHome home;
  const auto lines = testing::questionTurnLines();
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, onTerminal(home, 120, 24));
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(awaitFrame(watch));
  home.appendTranscriptLine(stampedNow(lines[testing::prompt]));

  struct Step {
    std::vector<testing::FixtureLine> appended;
    std::string status;
    std::optional<std::string> activity;
  };
  const Step steps[] = {
      {{}, "working", "LUMBRA-OTHER2: now ask me"},
      {{testing::textBeforeQuestion, testing::question}, "waiting for you", "Which name should the file get?"},
      {{testing::answer}, "working", std::nullopt},
      {{testing::endOfTurn}, "idle", std::nullopt},
  };
  for (const Step& step : steps) {
    for (const auto line : step.appended) home.appendTranscriptLine(stampedNow(lines[line]));
    const auto frame = awaitFrame(watch, [&](const Frame& frame) {
      const auto line = sessionLine(frame);
      return line && line->status() == step.status;
    });
    ASSERT_TRUE(frame) << "never " << step.status << ": " << tail(watch.output());
    const auto line = sessionLine(*frame);
    ASSERT_TRUE(line);
    EXPECT_EQ(colouredText(line->drawn), step.status) << printable(line->drawn);
    if (step.activity) {
      EXPECT_EQ(line->cells.back(), *step.activity) << printable(line->drawn);
    }
    EXPECT_EQ(cellsOf(visible(frame->front())),
              (std::vector<std::string>{"AGENT", "PROJECT", "STATUS", "FOR", "SUB", "ACTIVITY"}));
    for (const std::string& drawn : *frame) EXPECT_EQ(columns(drawn), 120) << printable(drawn);
  }

  const size_t resizedAt = watch.output().size();
  watch.resize(36, 10);
  ASSERT_TRUE(watch.awaitOutput([&](const std::string& output) {
    const auto frames = wholeFrames(output, resizedAt);
    return std::any_of(frames.begin(), frames.end(), [](const Frame& frame) { return columns(frame.front()) != 120; });
  })) << "not redrawn after the resize: "
      << tail(watch.output());
  const auto frames = wholeFrames(watch.output(), resizedAt);
  const Frame narrow =
      *std::find_if(frames.begin(), frames.end(), [](const Frame& frame) { return columns(frame.front()) != 120; });
  EXPECT_LE(narrow.size(), 10u);
  for (const std::string& drawn : narrow) EXPECT_EQ(columns(drawn), 36) << printable(drawn);
  // The status is the last column a narrow table keeps.
  EXPECT_TRUE(std::any_of(narrow.begin(), narrow.end(),
                          [](const std::string& drawn) { return colouredText(drawn) == "idle"; }));

  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
}

// Whether a line of the frame, without its colours and padding, is `text`.
bool shows(const Frame& frame, const std::string& text) {
  return std::any_of(frame.begin(), frame.end(), [&](const std::string& line) {
    std::string shown = visible(line);
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown == text;
  });
}

// The frame's line that begins with `start`, without its padding; "" when none.
std::string lineStarting(const Frame& frame, const std::string& start) {
  for (const std::string& line : frame) {
    std::string shown = visible(line);
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown.starts_with(start)) return shown;
  }
  return "";
}

// The alert of a question stands under the table while the session waits;
// once the question is answered (here in Claude Code's own terminal), the
// line leaves with the wait.
TEST(WatchProgramTable, AnAlertLeavesOnceItsWaitIsAnswered) {
  WatchHome home;
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"}, onTerminal(home, 120, 24));
  ASSERT_TRUE(watch.started());
  // Written once it runs, so the question is news and alerts.
  ASSERT_TRUE(awaitFrame(watch));
  const auto lines = testing::questionTurnLines();
  for (const auto line : {testing::prompt, testing::textBeforeQuestion, testing::question}) {
    home.appendTranscriptLine(stampedNow(lines[line]));
  }
  const auto alerted =
      awaitFrame(watch, [](const Frame& frame) { return !lineStarting(frame, "Claude Code needs you: ").empty(); });
  ASSERT_TRUE(alerted) << "never alerted: " << tail(watch.output());
  const std::string alert = lineStarting(*alerted, "Claude Code needs you: ");

  home.appendTranscriptLine(stampedNow(lines[testing::answer]));
  const auto answered = awaitFrame(watch, [](const Frame& frame) {
    const auto line = sessionLine(frame);
    return line && line->status() == "working";
  });
  ASSERT_TRUE(answered) << tail(watch.output());
  EXPECT_FALSE(shows(*answered, alert)) << tail(watch.output());
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
}

// Keys that answer or go to a session, pressed with no row selected and no
// session waiting, say what to do instead of doing nothing; "t" opens no
// answer. Said again, the line is counted rather than written twice.
TEST(WatchProgramTable, KeysThatNeedASessionSayToSelectOne) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"}, onTerminal(home, 120, 24));
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(awaitFrame(watch));
  home.appendTranscriptLine(stampedNow(testing::questionTurnLines()[testing::prompt]));
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) {
    const auto line = sessionLine(frame);
    return line && line->status() == "working";
  })) << tail(watch.output());
  const std::string selectFirst = "Select a session with ↑ or ↓ first.";
  const std::string keys[] = {"1", "t", "\r"};
  for (size_t pressed = 1; pressed <= std::size(keys); ++pressed) {
    watch.send(keys[pressed - 1]);
    const std::string said = pressed == 1 ? selectFirst : selectFirst + " (×" + std::to_string(pressed) + ")";
    const auto frame = awaitFrame(watch, [&](const Frame& frame) {
      return shows(frame, said) && std::count_if(frame.begin(), frame.end(), [&](const std::string& line) {
                                     return visible(line).starts_with(selectFirst);
                                   }) == 1;
    });
    ASSERT_TRUE(frame) << "after " << printable(keys[pressed - 1]) << ": " << tail(watch.output());
    EXPECT_EQ(lineStarting(*frame, "Answer:"), "") << "after " << printable(keys[pressed - 1]);
  }
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
}

// How often a line under the table was said: the count it ends with
// (" (×3)"), else once.
size_t timesSaid(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  const std::string mark = " (×";
  const size_t at = line.rfind(mark);
  if (at == std::string::npos || !line.ends_with(")")) return 1;
  return std::stoul(line.substr(at + mark.size()));
}

// A key that acts on a session and cannot names that session in its
// refusal, as the answers' lines do; the same refusal again is counted.
TEST(WatchProgramTable, EveryRefusalOfAKeyNamesItsSession) {
  WatchHome home;
  // Mid-turn before the watch starts: with no run of its own, it would be ended.
  const testing::AgentRunning running("claude", home.folder("/home/u/projB"));
  home.appendTranscriptLine(stampedNow(testing::questionTurnLines()[testing::prompt]));
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"}, onTerminal(home, 120, 24));
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) {
    const auto line = sessionLine(frame);
    return line && line->status() == "working";
  })) << tail(watch.output());
  watch.send("j");
  const std::string asker = "Claude Code in projB: ";
  const std::string notWaiting = asker + "The agent is not waiting for an answer";
  const std::pair<std::string, std::string> refusals[] = {{"1", notWaiting}, {"t", notWaiting}, {"\r", asker}};
  for (size_t pressed = 1; pressed <= std::size(refusals); ++pressed) {
    const auto& [key, refusal] = refusals[pressed - 1];
    watch.send(key);
    ASSERT_TRUE(awaitFrame(watch, [&](const Frame& frame) {
      std::vector<std::string> named;
      size_t said = 0;
      for (const std::string& line : frame) {
        if (!visible(line).starts_with(asker)) continue;
        named.push_back(visible(line));
        said += timesSaid(named.back());
      }
      return said == pressed && named.back().starts_with(refusal);
    })) << "after " << printable(key) << ": " << tail(watch.output());
  }
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
}

struct QuitCase {
  const char* name;
  std::function<void(PseudoTerminalProgram&)> quit;
};

class WatchProgramQuit : public ::testing::TestWithParam<QuitCase> {};

// However the user ends it, the watch saves the game, removes the room it
// served and gives the terminal back as it found it: the user's screen, the
// cursor, echo and line editing.
TEST_P(WatchProgramQuit, SavesTidiesUpAndGivesTheTerminalBack) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, onTerminal(home, 100, 20));
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(awaitFrame(watch));
  home.appendTranscriptLine(stampedNow(testing::questionTurnLines()[testing::prompt]));
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) {
    const auto line = sessionLine(frame);
    return line && line->status() == "working";
  })) << tail(watch.output());

  // While it runs it has the keyboard key by key and serves the room.
  const auto running = watch.lineModes();
  EXPECT_FALSE(running.echo);
  EXPECT_FALSE(running.canonical);
  EXPECT_TRUE(awaitWatchRunning(home));
  EXPECT_TRUE(exists(home.dataFile("room.sock")));
  EXPECT_TRUE(exists(home.dataFile("prompts.sock")));
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.pid")), std::to_string(watch.pid()) + "\n");

  GetParam().quit(watch);
  EXPECT_EQ(watch.waitForExit(), 0);
  const std::string output = watch.output();
  EXPECT_TRUE(output.starts_with(enterScreen)) << printable(output.substr(0, 40));
  EXPECT_TRUE(output.ends_with(leaveScreen)) << tail(output);
  const auto after = watch.lineModes();
  EXPECT_TRUE(after.echo);
  EXPECT_TRUE(after.canonical);
  for (const char* made : {"room.sock", "prompts.sock", "room.json", "lumbra-watch.pid"}) {
    EXPECT_FALSE(exists(home.dataFile(made))) << made;
  }
  const Json saved = Json::parse(contents(home.dataFile("vessamire.json")), nullptr, false);
  EXPECT_TRUE(saved.is_object() && saved.contains("state")) << contents(home.dataFile("vessamire.json"));
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramQuit,
                         ::testing::ValuesIn(std::vector<QuitCase>{
                             QuitCase{"Interrupt", [](auto& watch) { watch.signal(SIGINT); }},
                             QuitCase{"Terminate", [](auto& watch) { watch.signal(SIGTERM); }},
                             QuitCase{"ControlC", [](auto& watch) { watch.send("\x03"); }},
                             QuitCase{"KeyQ", [](auto& watch) { watch.send("q"); }}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An agent's text carrying a sequence of each kind a terminal obeys, then
// "-END": a window title, a screen clear, a clipboard write, an 8-bit CSI
// (a cursor report request), a bell, a backspace and a delete.
std::string hostile(const std::string& marker) {
  return marker + "\x1b]0;pwned\x07" + "\x1b[2J" + "\x1b]52;c;cHduZWQ=\x07" + "\xc2\x9b" + "6n" + "\x07" + "\b" +
         "\x7f" + "-END";
}

// The folder with a hostile name the first of those sessions works in.
std::string hostileFolder(const WatchHome& home) { return home.folder("/home/u/" + hostile("Folder")); }

// Writes two sessions whose every shown text is hostile: one working in a
// folder with a hostile name and asking a hostile question; one without a
// folder, so that the table names it by its hostile custom title.
void writeHostileSessions(const WatchHome& home) {
  const auto lines = testing::questionTurnLines();
  Json prompt = Json::parse(stampedNow(lines[testing::prompt]));
  prompt["cwd"] = "/home/u/" + hostile("Folder");
  prompt["message"]["content"] = hostile("Prompt");
  home.appendTranscriptLine(prompt.dump());
  Json question = Json::parse(stampedNow(lines[testing::question]));
  question["cwd"] = prompt["cwd"];
  auto& asked = question["message"]["content"][0]["input"]["questions"][0];
  asked["question"] = hostile("Question");
  asked["header"] = hostile("Header");
  home.appendTranscriptLine(question.dump());

  const std::string titled = "0b6c1e2a-7d4f-4e8a-9c3b-5a2d1f0e9b87";
  Json title = {{"type", "custom-title"}, {"customTitle", hostile("Title")}, {"sessionId", titled}};
  home.appendTranscriptLine(title.dump(), titled, "-home-u-other");
  Json second = Json::parse(stampedNow(lines[testing::prompt]));
  second.erase("cwd");
  second["sessionId"] = titled;
  second["message"]["content"] = hostile("Second");
  home.appendTranscriptLine(second.dump(), titled, "-home-u-other");
}

// The length of the UTF-8 encoded character of more than one byte at `at`;
// 0 when the bytes there are none.
size_t utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  }
  return length;
}

// What in `output` is not the program's own: every control character,
// escape sequence and C1 character but those the screen is drawn with
// (`table`) or the line feeds of JSON lines, and bells beyond `bells`.
std::vector<std::string> foreignControls(const std::string& output, bool table, int bells) {
  static const std::vector<std::string> screenSequences = {"\x1b[H",      "\x1b[J",    "\x1b[?1049h",
                                                           "\x1b[?1049l", "\x1b[?25h", "\x1b[?25l"};
  std::vector<std::string> found;
  const auto report = [&](size_t at, const std::string& what) {
    found.push_back(what + " at " + std::to_string(at) + ": " + printable(output.substr(at > 20 ? at - 20 : 0, 40)));
  };
  for (size_t at = 0; at < output.size();) {
    const auto c = static_cast<unsigned char>(output[at]);
    if (c == 0x1b && table) {
      const auto own = std::find_if(screenSequences.begin(), screenSequences.end(), [&](const std::string& sequence) {
        return output.compare(at, sequence.size(), sequence) == 0;
      });
      if (own != screenSequences.end()) {
        at += own->size();
      } else if (const auto end = sgrEnd(output, at)) {
        at = *end;
      } else {
        report(at, "escape sequence");
        ++at;
      }
    } else if (c == '\r' && table && output.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else if (c == '\n' && !table) {
      ++at;
    } else if (c == 0x07 && table && bells > 0) {
      --bells;
      ++at;
    } else if (c < 0x20 || c == 0x7f) {
      report(at, "control character");
      ++at;
    } else if (c < 0x80) {
      ++at;
    } else if (const size_t length = utf8Length(output, at); length == 0) {
      report(at, "a byte outside UTF-8");
      ++at;
    } else {
      if (c == 0xc2 && static_cast<unsigned char>(output[at + 1]) <= 0x9f) report(at, "C1 control character");
      at += length;
    }
  }
  return found;
}

// What the agents wrote reaches the table only as text: the terminal gets
// the table's own sequences and the one bell of the one question, nothing
// of theirs.
TEST(WatchProgramSafety, TheTableCarriesNoSequenceAnAgentWrote) {
  WatchHome home;
  const testing::AgentRunning running("claude", hostileFolder(home));
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, onTerminal(home, 200, 24));
  ASSERT_TRUE(watch.started());
  // Written once it runs, so the question is news and alerts.
  ASSERT_TRUE(awaitFrame(watch));
  writeHostileSessions(home);
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) {
    std::string shown;
    for (const std::string& line : frame) shown += visible(line) + "\n";
    for (const char* text : {"Folder-END", "Question-END", "Title-END", "Second-END", "Claude Code needs you"}) {
      if (shown.find(text) == std::string::npos) return false;
    }
    return true;
  })) << "the hostile texts were never shown: "
      << tail(watch.output());
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
  EXPECT_THAT(foreignControls(watch.output(), true, 1), IsEmpty());
}

// The same texts as JSON lines on the terminal: escaped, so not one control
// character reaches it, nor a bell.
TEST(WatchProgramSafety, JsonLinesOnATerminalCarryNoControlCharacter) {
  WatchHome home;
  const testing::AgentRunning running("claude", hostileFolder(home));
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--json"}, onTerminal(home, 200, 24));
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(awaitWatchRunning(home));
  writeHostileSessions(home);
  ASSERT_TRUE(watch.awaitOutput(R"("title":"Claude Code needs you")")) << tail(watch.output());
  ASSERT_TRUE(watch.awaitOutput(R"("id":"claude-code:0b6c1e2a-7d4f-4e8a-9c3b-5a2d1f0e9b87")"));
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
  const std::string output = watch.output();
  EXPECT_THAT(foreignControls(output, false, 0), IsEmpty());
  const auto lines = testing::jsonLines(output);
  auto asking = testing::sessionLines(lines, testing::fixtureSessionID);
  ASSERT_FALSE(asking.empty());
  // The text itself is all there, for a script to judge.
  EXPECT_EQ(asking.back().at("question").at("parts").at(0).at("text"), hostile("Question"));
}

// What the game earns shows under the table as the app shows its moments:
// the first push with the achievement's title and detail. Nobody is waited
// for, so no bell rings (the watch notifies).
TEST(WatchProgramSafety, WhatTheGameEarnsShowsWithoutABell) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, onTerminal(home, 160, 24));
  ASSERT_TRUE(watch.started());
  // Written once it runs, so the work is after the game was set up.
  ASSERT_TRUE(awaitFrame(watch));
  const auto lines = testing::pushTurnLines();
  // The session first: what it earns (the first session, maybe a weekend's
  // work or a late night's) is shown before the push comes.
  for (size_t i = 0; i < testing::pushPromptLines; ++i) {
    home.appendTranscriptLine(stampedNow(lines[i]), testing::pushSession, testing::pushProjectFolder);
  }
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) { return sessionLine(frame, "proj").has_value(); }))
      << tail(watch.output());
  for (size_t i = testing::pushPromptLines; i < lines.size(); ++i) {
    home.appendTranscriptLine(stampedNow(lines[i]), testing::pushSession, testing::pushProjectFolder);
  }
  ASSERT_TRUE(awaitFrame(watch, [](const Frame& frame) {
    return shows(frame, "Earned Ship It · Your first push, to proj from Claude Code");
  })) << tail(watch.output());
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
  EXPECT_THAT(foreignControls(watch.output(), true, 0), IsEmpty());
}

// A new game state earns its welcome at the first start: it shows under
// the table once, as every achievement does, and never on a later start.
TEST(WatchProgramSafety, TheFirstStartShowsTheWelcomeItEarnedOnce) {
  WatchHome home;
  const std::string welcome = "Earned Moving In · Welcome home";
  {
    PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch"}, onTerminal(home, 120, 24));
    ASSERT_TRUE(watch.started());
    EXPECT_TRUE(awaitFrame(watch, [&](const Frame& frame) { return shows(frame, welcome); })) << tail(watch.output());
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitForExit(), 0);
  }
  PseudoTerminalProgram again(watchProgram(), {"lumbra-watch"}, onTerminal(home, 120, 24));
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(awaitFrame(again));
  again.signal(SIGTERM);
  EXPECT_EQ(again.waitForExit(), 0);
  EXPECT_EQ(again.output().find("Moving In"), std::string::npos) << tail(again.output());
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  bool usageOnOutput;
};

class WatchProgramCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

const std::string usage =
    "Usage: lumbra-watch [--json] [--no-notify] [--demo]\n"
    "       lumbra-watch --help\n"
    "       lumbra-watch hooks status|install|uninstall claude|codex\n"
    "       lumbra-watch mcp status|connect|disconnect claude|codex|opencode|cursor|pi\n"
    "\n"
    "With no verb, watches the coding agents' sessions until interrupted: a live\n"
    "table on a terminal, one JSON object a line otherwise or with --json.\n"
    "  --json       write JSON lines even on a terminal\n"
    "  --no-notify  no bell and no desktop notifications (notice lines stay)\n"
    "  --demo       watch a recorded Claude Code session play in a home of its own\n"
    "               (your sessions, data and game are not touched); as JSON lines\n"
    "               it ends once the session is idle\n"
    "In the table: up and down select a session, Enter goes to it, 1-9 or t answer\n"
    "its question, q quits; a permission request takes y (allow once), a (always),\n"
    "n (deny), its option's number, or Esc (ask in Claude Code).\n";

// Help is asked for on standard output; a command line it does not know
// gets the usage on standard error, status 64, and no watch at all.
TEST_P(WatchProgramCommandLine, PrintsTheUsage) {
  const CommandLineCase& c = GetParam();
  WatchHome home;
  std::vector<std::string> argv = {"lumbra-watch"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ProgramRun run(watchProgram(), argv, "", {.environment = home.environment()});
  EXPECT_EQ(run.wait(), c.status);
  EXPECT_EQ(run.output(), c.usageOnOutput ? usage : "");
  EXPECT_EQ(run.error(), c.usageOnOutput ? "" : usage);
  EXPECT_FALSE(exists(home.data));
}

INSTANTIATE_TEST_SUITE_P(
    WatchProgram, WatchProgramCommandLine,
    ::testing::ValuesIn(std::vector<CommandLineCase>{
        CommandLineCase{"Help", {"--help"}, 0, true}, CommandLineCase{"ShortHelp", {"-h"}, 0, true},
        CommandLineCase{"HelpAfterAnOption", {"--json", "--help"}, 0, true},
        CommandLineCase{"UnknownOption", {"--verbose"}, 64, false},
        CommandLineCase{"UnknownAfterAKnownOne", {"--no-notify", "--colour"}, 64, false},
        CommandLineCase{"UnknownVerb", {"watch"}, 64, false},
        CommandLineCase{"EmptyArgument", {""}, 64, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnwritableCase {
  const char* name;
  const char* data;  // below the temporary directory, where "file" is a regular file
  const char* reason;
};

class WatchProgramUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

// A data directory it cannot make or write in ends the watch before it
// starts, saying which and why on standard error. A path below a regular
// file fails even for root.
TEST_P(WatchProgramUnwritable, ExitsWithTheReason) {
  const UnwritableCase& c = GetParam();
  WatchHome home;
  home.dir.write("file", "not a folder");
  const std::string data = home.dir / c.data;
  ProgramRun run(watchProgram(), {"lumbra-watch"}, "",
                 {.environment = home.environment({{"VESSAMIRE_DATA_DIR", data}})});
  EXPECT_EQ(run.wait(), 1);
  EXPECT_EQ(run.error(), "lumbra-watch: cannot write in the data directory " + data + " (" + c.reason + ").\n");
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(contents(home.dir / "file"), "not a folder");
}

INSTANTIATE_TEST_SUITE_P(WatchProgram, WatchProgramUnwritable,
                         ::testing::ValuesIn(std::vector<UnwritableCase>{
                             UnwritableCase{"BelowARegularFile", "file/data", "mkdir: Not a directory"},
                             UnwritableCase{"DeepBelowARegularFile", "file/a/b",
                                            "mkdir: Not a directory"},
                             UnwritableCase{"ARegularFile", "file", "mkdir: Not a directory"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace watchProgramTests
}  // namespace
}  // namespace vessamire
