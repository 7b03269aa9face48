// The parts of a question of several parts that lumbra-watch answered by
// typing a digit into the agent's dialog, kept per session while it waits
// on that same question. Claude Code asks such a question one part at a
// time: a digit answers the part its dialog shows and moves on to the
// next; after the last part the dialog lists the answers and sends them
// only on Enter there. Its transcript shows nothing until then, so which
// part the dialog shows is known only from the digits typed here.
//
// Guarantees: a digit is offered only for the part the dialog shows. It is
// not known, and no digit is offered, once the dialog may have had keys
// from elsewhere (the user was taken to its pane), a digit went where it
// may not have moved the dialog on (another agent's dialog, a part of
// several choices, keys that failed half way), or the session showed
// anything new while it asked. A question of one part is not kept here:
// its digit answers it whole. Pure.
//
//   const auto turn = view.answeredParts.turn(row);
//   if (turn.part && turn.followed && typed(digit)) view.answeredParts.chose(row, *turn.part, digit - 1);
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Sessions/AgentQuestion.h"

namespace vessamire::watch {

class AnsweredParts {
 public:
  // Where the dialog of a row's question of several parts stands.
  struct Turn {
    // The option chosen here for each of the first parts, in order.
    std::vector<size_t> chosen;
    // The part the digits answer now; none when no digit does.
    std::optional<size_t> part;
    // Whether a digit answers `part` and moves the dialog on, so the next
    // part is known; otherwise the digit only passes to the dialog (the
    // first part of a question whose dialog the watch cannot follow).
    bool followed = false;
    // What the user does instead when no digit answers: where to finish.
    std::optional<std::string> sentence;
    bool operator==(const Turn&) const = default;
  };

  // For the row's question of several parts (a row without a question, or
  // with a question of one part, gives the first part, not followed).
  [[nodiscard]] Turn turn(const AgentPanelModel::Row& row) const;

  // A digit typed into the dialog answered `part` of the row's question with `option`.
  void chose(const AgentPanelModel::Row& row, size_t part, size_t option);
  // The dialog of the row's question may have had keys the watch cannot follow.
  void lose(const AgentPanelModel::Row& row);
  // Forgets the questions their sessions no longer wait on (answered,
  // wherever, or gone): `rows` are all the rows shown.
  void keep(const std::vector<AgentPanelModel::Row>& rows);

  // The part alone, as the dialog shows it: a question of one part, which
  // the library's keys answer by its digit.
  [[nodiscard]] static AgentQuestion partAlone(const AgentQuestion& question, size_t part);

  // What the user is told to do where no digit answers, `agent` naming the
  // agent ("Claude Code").
  static std::string finishInDialog(std::string_view agent);
  static std::string restInDialog(std::string_view agent);
  static std::string unknownInDialog(std::string_view agent);

 private:
  struct Kept {
    AgentQuestion question;
    Time askedAt = 0;  // the row's activity when the first digit went
    std::vector<size_t> chosen;
    bool known = true;
  };
  // The entry of the row's question, made when missing or kept for another question.
  Kept& entry(const AgentPanelModel::Row& row);

  std::map<std::string, Kept> kept_;
};

}  // namespace vessamire::watch
