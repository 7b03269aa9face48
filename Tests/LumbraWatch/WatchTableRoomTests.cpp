// How lumbra-watch's table shares a terminal's lines between its rows and
// the lines under them: the rows first, at every size, then the alerts,
// then the other lines; and those lines say only what is still true (how
// many sessions wait unseen, refusals that still hold).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/TerminalText.h"
#include "TableView.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchTableRoomTests {

using Holds = TableView::Holds;

// A session of Codex in the folder /work/<name>, its id "codex:<name>".
AgentSession sessionIn(const std::string& name, SessionStatus status) {
  AgentSession value;
  value.id = "codex:" + name;
  value.kind = AgentKind::codex;
  value.status = status;
  value.workingDirectory = "/work/" + name;
  value.startedAt = 100;
  value.lastActivityAt = 100;
  return value;
}

// The session waits with the question "Ship <name>?", which its row shows.
AgentSession waitingIn(const std::string& name) {
  AgentSession value = sessionIn(name, SessionStatus::waitingForUser);
  AgentQuestion::Part part{std::nullopt, "Ship " + name + "?", {}, false, true};
  for (const char* label : {"Yes", "No"}) part.options.push_back({label, std::nullopt});
  value.question = AgentQuestion::make(AgentQuestion::Kind::question, {part});
  return value;
}

// The session's alert as the watch gets it: its question, or its finished turn.
AttentionNotice alertOf(const AgentSession& session) {
  const std::string name = *session.projectName();
  AttentionNotice::Reason reason = attentionReason::TurnFinished{};
  if (session.question) reason = attentionReason::Question{"Ship " + name + "?"};
  return AttentionNotice{session.id + ":1", session.id, AgentKind::codex, name, reason, 100};
}

std::string plain(const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);  // the table's colours are its only sequences
      if (i == std::string::npos) break;
      continue;
    }
    text += line[i];
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A frame read as the user reads it.
struct Frame {
  std::vector<std::string> lines;      // without colours, trimmed
  std::vector<std::string> rowsShown;  // the projects of the rows in sight
  std::optional<size_t> moreRows;      // the table's "+N more"
  std::vector<std::string> alerted;    // the projects of the waiting sessions' alert lines
  std::vector<std::string> named;      // the projects on the "Waiting for you: " line
  size_t namedMore = 0;                // its " and N more"
  size_t moreWaiting = 0;              // "N more sessions wait for you."

  explicit Frame(const std::vector<std::string>& drawn) {
    for (const std::string& raw : drawn) {
      const std::string line = plain(raw);
      lines.push_back(line);
      // The rows alone colour their status.
      if (raw.find('\x1b') != std::string::npos) {
        std::istringstream cells(line);
        std::string agent;
        std::string project;
        cells >> agent >> project;
        rowsShown.push_back(project);
      } else if (line.starts_with("+") && !moreRows && line.ends_with(" more")) {
        moreRows = std::stoul(line.substr(1));
      } else if (line.starts_with("Codex needs you: ")) {
        const std::string rest = line.substr(std::string("Codex needs you: ").size());
        alerted.push_back(rest.substr(0, rest.find(':')));
      } else if (line.starts_with("Waiting for you: ")) {
        std::string rest = line.substr(std::string("Waiting for you: ").size());
        if (const size_t and_ = rest.find(" and "); and_ != std::string::npos) {
          namedMore = std::stoul(rest.substr(and_ + 5));
          rest.erase(and_);
        }
        for (size_t start = 0; start <= rest.size();) {
          const size_t end = std::min(rest.find(", ", start), rest.size());
          named.push_back(rest.substr(start, end - start));
          start = end + 2;
        }
      } else if (line.ends_with(" more sessions wait for you.")) {
        moreWaiting = std::stoul(line);
      }
    }
  }
  bool shows(const std::string& text) const { return std::ranges::find(lines, text) != lines.end(); }
  bool rowOf(const std::string& project) const { return std::ranges::find(rowsShown, project) != rowsShown.end(); }
  bool alertOf(const std::string& project) const { return std::ranges::find(alerted, project) != alerted.end(); }
  bool namesOf(const std::string& project) const { return std::ranges::find(named, project) != named.end(); }
};

// Moves the selection down to the row of `id`, as the user does with ↓.
void selectRow(TableView& view, const AgentPanelModel& panel, const std::string& id) {
  for (size_t i = 0; i < panel.rows.size(); ++i) {
    view.select(+1, panel);
    if (view.selected(panel)->id == id) return;
  }
}

// At every size, with none, one, a few or many sessions waiting, with and
// without a row selected: the rows keep at least the room they have with
// the most lines under them that are not alerts; every waiting session
// shows its row or its alert, else the count says so; a session whose row
// shows what it asks has no alert of its own on a screen too short for
// every line, only its name on the line of those waiting.
TEST(WatchTableRoom, TheRowsComeFirstAndEveryWaitingSessionIsSaidOnce) {
  const std::string sent = "Sent to Codex in w00 (tmux).";
  const std::string refused = "Codex in done: The agent is not waiting for an answer";
  const std::vector<std::string> others = {"An earlier line", "A line after it", "The latest line"};
  for (const platform::TerminalSize size :
       {platform::TerminalSize{80, 10}, platform::TerminalSize{80, 24}, platform::TerminalSize{120, 40}}) {
    for (const size_t waitingCount : {0, 1, 5, 30}) {
      for (const bool selecting : {false, true}) {
        const std::string name = std::to_string(size.columns) + "x" + std::to_string(size.rows) + ", " +
                                 std::to_string(waitingCount) + " waiting" + (selecting ? ", one selected" : "");
        std::vector<AgentSession> sessions;
        std::vector<std::string> waiting;
        for (size_t i = 0; i < waitingCount; ++i) {
          waiting.push_back((i < 10 ? "w0" : "w") + std::to_string(i));
          sessions.push_back(waitingIn(waiting.back()));
        }
        sessions.push_back(sessionIn("done", SessionStatus::idle));
        const AgentPanelModel panel(sessions, 100);

        TableView view;
        for (const auto& session : sessions) view.notice(alertOf(session));
        for (int digit = 0; digit < 4; ++digit) view.notice(sent);
        view.notice(refused, {Holds::While::doesNotWait, "codex:done"});
        // The same table with as many other lines as are kept, and no alert.
        TableView before;
        for (const std::string& line : others) before.notice(line);
        if (selecting) {
          selectRow(view, panel, panel.rows.front().id);
          selectRow(before, panel, panel.rows.front().id);
        }
        const Frame frame(view.lines(panel, {}, 100, size));
        const Frame kept(before.lines(panel, {}, 100, size));
        SCOPED_TRACE(name + ::testing::PrintToString(frame.lines));

        ASSERT_LE(frame.lines.size(), static_cast<size_t>(size.rows));
        EXPECT_GE(frame.rowsShown.size(), kept.rowsShown.size());
        EXPECT_EQ(frame.rowsShown.size() + frame.moreRows.value_or(0), sessions.size());
        if (selecting) {
          ASSERT_FALSE(frame.rowsShown.empty());
          EXPECT_EQ(frame.rowsShown.front(), panel.rows.front().title);
        }
        size_t unseen = 0;
        for (const std::string& project : waiting) {
          if (!frame.rowOf(project) && !frame.alertOf(project)) ++unseen;
          if (frame.namesOf(project)) {
            EXPECT_TRUE(frame.rowOf(project)) << project;
            EXPECT_FALSE(frame.alertOf(project)) << project;
          }
        }
        EXPECT_EQ(frame.moreWaiting, unseen);
        EXPECT_NE(frame.moreWaiting, 1u) << "a count takes the line of the alert it would count";
        // Where the other lines were pushed out, nothing is said twice.
        if (!frame.shows(sent + " (×4)") || !frame.shows(refused)) {
          for (const std::string& project : waiting) {
            EXPECT_FALSE(frame.rowOf(project) && frame.alertOf(project)) << project;
          }
        }
        // The line of those waiting names every row in sight that waits.
        if (!frame.named.empty()) {
          const auto inRows = std::ranges::count_if(waiting, [&](const auto& project) { return frame.rowOf(project); });
          EXPECT_EQ(frame.named.size() + frame.namedMore, static_cast<size_t>(inRows));
        }
      }
    }
  }
}

// Sessions that finished their turns wait for nobody: however many of
// their alerts a short screen leaves out, it never says that sessions wait;
// those that do not fit are counted in the table's own words.
TEST(WatchTableRoom, FinishedTurnsAreNeverCountedAsWaiting) {
  const struct {
    size_t finished, waiting;
    platform::TerminalSize size;
  } cases[] = {
      {12, 0, {80, 10}},
      {12, 2, {80, 10}},
      {12, 0, {80, 24}},
      {3, 0, {80, 24}},
  };
  for (const auto& c : cases) {
    std::vector<AgentSession> sessions;
    for (size_t i = 0; i < c.waiting; ++i) sessions.push_back(waitingIn("w" + std::to_string(i)));
    for (size_t i = 0; i < c.finished; ++i) {
      sessions.push_back(sessionIn((i < 10 ? "f0" : "f") + std::to_string(i), SessionStatus::idle));
    }
    TableView view;
    for (const auto& session : sessions) view.notice(alertOf(session));
    const Frame frame(view.lines(AgentPanelModel(sessions, 100), {}, 100, c.size));
    SCOPED_TRACE(std::to_string(c.finished) + " finished, " + std::to_string(c.waiting) + " waiting, " +
                 std::to_string(c.size.rows) + " lines" + ::testing::PrintToString(frame.lines));
    for (const std::string& line : frame.lines) EXPECT_FALSE(line.ends_with("wait for you.")) << line;
    // The finished turns' lines, then how many more there are.
    const auto first = std::ranges::find_if(frame.lines, [](const auto& line) { return line.starts_with("Codex finished: "); });
    ASSERT_NE(first, frame.lines.end());
    const auto end = std::find_if(first, frame.lines.end(), [](const auto& line) { return !line.starts_with("Codex finished: "); });
    const auto shown = static_cast<size_t>(end - first);
    if (shown == c.finished) continue;
    ASSERT_NE(end, frame.lines.end());
    EXPECT_EQ(*end, "+" + std::to_string(c.finished - shown) + " more");
    EXPECT_GE(c.finished - shown, 2u);
  }
}

// A refusal stays while it holds and leaves once it no longer does: "select
// a session first" once a row is selected or only one session waits, "not
// waiting" once the session waits, what was refused of a wait once the
// session no longer waits or is gone. A line that is no refusal stays.
TEST(WatchTableRoom, ARefusalLeavesOnceItNoLongerHolds) {
  const std::string selectFirst(TableView::selectFirst);
  const auto waiting = [](const char* name) { return waitingIn(name); };
  const auto working = [](const char* name) { return sessionIn(name, SessionStatus::working); };
  const struct {
    const char* name;
    std::vector<AgentSession> before;
    std::string line;
    Holds holds;
    std::function<void(TableView&, const AgentPanelModel&)> then;  // with the sessions `after`
    std::vector<AgentSession> after;
  } cases[] = {
      {"a row selected", {waiting("a"), waiting("b")}, selectFirst, {Holds::While::nothingChosen, ""},
       [](TableView& view, const AgentPanelModel& panel) { view.select(+1, panel); },
       {waiting("a"), waiting("b")}},
      {"one session left waiting", {waiting("a"), waiting("b")}, selectFirst, {Holds::While::nothingChosen, ""},
       nullptr, {waiting("a"), working("b")}},
      {"the session now waits", {working("a"), waiting("b")}, "Codex in a: The agent is not waiting for an answer",
       {Holds::While::doesNotWait, "codex:a"}, nullptr, {waiting("a"), waiting("b")}},
      {"the wait answered elsewhere", {waiting("a"), waiting("b")},
       "Codex in a: Something else is in front of the agent in its terminal. Answer there.",
       {Holds::While::waits, "codex:a"}, nullptr, {working("a"), waiting("b")}},
      {"the session gone", {waiting("a"), waiting("b")}, "Codex in a: This question takes no typed answer",
       {Holds::While::waits, "codex:a"}, nullptr, {waiting("b")}},
  };
  const std::string other = "Sent to Codex in b (tmux).";
  for (const auto& c : cases) {
    TableView view;
    view.notice(other);
    view.notice(c.line, c.holds);
    view.notice(c.line, c.holds);
    const AgentPanelModel before(c.before, 100);
    for (int frame = 0; frame < 2; ++frame) {
      const Frame holding(view.lines(before, {}, 100, {100, 24}));
      EXPECT_TRUE(holding.shows(c.line + " (×2)")) << c.name << ::testing::PrintToString(holding.lines);
    }
    const AgentPanelModel after(c.after, 100);
    if (c.then) c.then(view, after);
    const Frame gone(view.lines(after, {}, 100, {100, 24}));
    for (const std::string& line : gone.lines) EXPECT_FALSE(line.starts_with(c.line)) << c.name << ": " << line;
    EXPECT_TRUE(gone.shows(other)) << c.name << ::testing::PrintToString(gone.lines);
  }
}

}  // namespace watchTableRoomTests
}  // namespace
}  // namespace vessamire::watch
