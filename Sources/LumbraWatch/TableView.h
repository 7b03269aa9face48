// What the table mode of lumbra-watch shows and remembers between frames:
// the sessions' rows with the selected one, the front permission prompt
// with its keys (and how many wait behind it), the question the keys would
// answer, whole above its options (for a question of several parts, those
// answered from here with their answer, then the options of the part the
// digits answer now; digits are offered only where that part has options),
// the answer being typed, the lines under the table and a line of key
// help. A question too long for the screen gives way from its end ("…");
// the table's rows, the options and the keys stay.
// Pure but for the state it keeps.
//
// The table comes first: its rows keep at least the room they would have
// with `noticeLimit` lines under them, at every size. Under the rows the
// alerts come first: each stays while its session's row shows what it
// announced (once the wait is answered, wherever, it leaves), whatever
// other lines come. The other lines (what was sent, refusals, what the
// game earned) share the room the alerts leave, the oldest leaving first;
// a line the same as the one before it is counted on that line (" (×3)")
// rather than written again, and a refusal leaves once it no longer holds.
// Where not every line fits, the alerts of waiting sessions whose rows
// show their question fold into one line naming them ("Waiting for you:
// alpha, charlie"); of the other waiting sessions' alerts those that fit
// show, oldest first, then a line saying how many more sessions wait; of
// finished turns' alerts those that fit, then "+N more".
//
//   view.select(+1, panel);
//   screen.draw(view.lines(panel, prompts, now, screen.size()));
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "AnsweredParts.h"
#include "Host/HostPass.h"
#include "Notifications/AttentionNotice.h"
#include "Platform/Terminal.h"
#include "Prompts/PermissionPrompt.h"
#include "WatchInputs.h"
#include "WatchedPlaces.h"

namespace vessamire::watch {

class TableView {
 public:
  // How many of the lines under the table other than the alerts are kept.
  static constexpr size_t noticeLimit = 3;
  static constexpr size_t planLines = 8;  // of a plan waiting for approval

  // Said when a key needs a session and none is chosen.
  static constexpr std::string_view selectFirst = "Select a session with ↑ or ↓ first.";

  // What keeps a refusal true: once it no longer holds, its line leaves.
  struct Holds {
    enum class While {
      nothingChosen,  // no row is selected and none is the only one waiting
      waits,          // the session's row shows it waiting
      doesNotWait,    // the session's row shows it doing anything but wait
    };
    While holds = While::nothingChosen;
    std::string sessionID;  // whose row `waits` and `doesNotWait` look at
  };

  // A line under the table (a refusal, where a session runs): it stays
  // until later lines push it out. The same line as the last one counts
  // again on that line.
  void notice(std::string line);
  // A refusal: the same, and it leaves once what it says no longer holds.
  void notice(std::string line, Holds holds);
  // The same, unless the line is already under the table: a key pressed
  // again adds nothing, not even a count, to its refusal.
  void noticeOnce(std::string line);
  // An alert: its title and body, shown while the session's row has the
  // status it announced (waiting for a question, idle for a finished turn),
  // in place of an earlier alert of the session. The alerts of waiting
  // sessions stand above those of finished turns.
  void notice(const AttentionNotice& notice);
  // What the game earned, a line each, as the app shows its moments (a
  // burst of small ones folds into one): "Earned " and the achievement's
  // title, " · " and its detail; then one line of the offerings placed,
  // their titles joined with " and ", then " placed in the room".
  void earned(const std::vector<HostPass::GameStep>& game);

  // Moves the selection by `delta` rows (the first row when none was
  // selected); kept by session id while the rows change.
  void select(int delta, const AgentPanelModel& panel);
  // The selected row, when it still has one.
  const AgentPanelModel::Row* selected(const AgentPanelModel& panel) const;
  // The row a key that needs a session acts on: the selected one, else the
  // only waiting one; none when that does not decide it (no row selected
  // and none or several waiting).
  const AgentPanelModel::Row* target(const AgentPanelModel& panel) const;
  // `target`, made the selection so what follows (a typed answer) stays with it.
  const AgentPanelModel::Row* choose(const AgentPanelModel& panel);

  // The answer being typed; none when not typing. `typingTo` names whom
  // it goes to, as `asker` does.
  std::optional<std::string> typing;
  std::string typingTo;
  // The parts of questions the digits answered, so the next digit answers
  // the part the agent's dialog shows; forgotten with their question.
  AnsweredParts answeredParts;
  // Where the watch looks, said under the table while it has no rows.
  std::optional<WatchedPlaces> places;
  // Sentences shown on every screen above the key help, each wrapped to the
  // width (a command between backticks kept whole): the demo says what it
  // plays. Empty for the watch itself.
  std::vector<std::string> caption;

  std::vector<std::string> lines(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts,
                                 Time now, platform::TerminalSize size);

  // Who a session is to the user: "Claude Code in charlie", the agent and
  // the row's title; the agent alone when there is no title. Safe to show.
  static std::string asker(AgentKind kind, std::string_view title);
  static std::string asker(const AgentSession& session);

  // The lines of a prompt: who asks, what (a question's parts whole, each
  // wrapped to `width` above its options), and the keys that answer.
  static std::vector<std::string> promptLines(const PermissionPrompt& prompt, const std::string& asker,
                                              size_t behind, int width);

 private:
  // A line under the table. A line of a question's text may give way on a
  // short screen; the others always show.
  struct Below {
    std::string line;
    bool questionText = false;
  };
  static std::vector<Below> promptBelow(const PermissionPrompt& prompt, const std::string& asker, size_t behind,
                                        int width);
  std::vector<Below> footer(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts,
                            int width) const;
  // The question the keys answer now (the front prompt's, else the target
  // row's, or the selected row's while its answer is typed); none when
  // there is none.
  const AgentQuestion* answered(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts) const;
  // The row the keys answer for: the selected one while its answer is
  // typed, else `target`.
  const AgentPanelModel::Row* answering(const AgentPanelModel& panel) const;

  struct Alert {
    std::string line;
    // The alert's session and the status it announced.
    std::string sessionID;
    AgentPanelModel::Status announced = AgentPanelModel::Status::waiting;
  };
  struct Said {
    std::string line;
    size_t times = 1;             // said this often in a row
    std::optional<Holds> holds;  // of a refusal
  };
  // A row the table shows with its question: the session and its name.
  struct Asking {
    std::string sessionID;
    std::string name;
  };
  // Drops the alerts whose session no longer shows what they announced,
  // and the refusals that no longer hold.
  void forgetUntrue(const AgentPanelModel& panel);
  bool stillHolds(const Holds& holds, const AgentPanelModel& panel) const;
  // The lines under the table's rows in at most `room` lines `width`
  // columns wide, the rows of `asking` showing their questions.
  std::vector<std::string> noticeLines(size_t room, const std::vector<Asking>& asking, int width) const;

  StatusClock clock_;
  std::vector<Alert> alerts_;  // waiting sessions' first, then finished turns', each oldest first
  std::vector<Said> said_;     // oldest first, at most `noticeLimit`
  std::optional<std::string> selectedID_;
};

}  // namespace vessamire::watch
