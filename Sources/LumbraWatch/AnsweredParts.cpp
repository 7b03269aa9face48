/*
 * Tracks how far each session's dialog has moved by recording the options typed into it. `turn`
 * derives the current part from that record without changing it, `chose` extends the record, and
 * `lose` marks it unknown. `keep` has to run as rows change, since it is what removes records
 * whose question is gone.
 */
#include "AnsweredParts.h"

#include <algorithm>

#include "Terminal/QuestionAnswer.h"

namespace vessamire::watch {

AnsweredParts::Turn AnsweredParts::turn(const AgentPanelModel::Row& row) const {
  Turn turn;
  if (!row.question || row.question->parts.size() < 2) {
    turn.part = 0;
    return turn;
  }
  const AgentQuestion& question = *row.question;
  const std::string_view agent = agentKind::displayName(row.kind);
  // A record of a different question counts as none, so the turn starts at the first part; `entry`
  // replaces it at the next digit.
  if (const auto kept = kept_.find(row.id); kept != kept_.end() && kept->second.question == question) {
    // New lines while it asked: whatever they were, the dialog may have
    // moved without the watch.
    if (!kept->second.known || kept->second.askedAt != row.lastActivityAt) {
      turn.sentence = unknownInDialog(agent);
      return turn;
    }
    turn.chosen = kept->second.chosen;
  }
  // The number of choices is the index of the next part: with three parts, choices {1, 0} give
  // part 2, and a third choice gives 3, which is past the end.
  const size_t next = turn.chosen.size();
  if (next >= question.parts.size()) {
    turn.sentence = finishInDialog(agent);
    return turn;
  }
  turn.followed = QuestionAnswer::isAnswerable(partAlone(question, next), row.kind);
  // Before any digit the dialog shows the first part, whatever its keys do.
  if (turn.followed || next == 0) {
    turn.part = next;
  } else {
    turn.sentence = restInDialog(agent);
  }
  return turn;
}

AnsweredParts::Kept& AnsweredParts::entry(const AgentPanelModel::Row& row) {
  Kept& kept = kept_[row.id];
  // A record just made by the lookup holds an empty question, which differs from one with several
  // parts, so it is filled here too. For the same question nothing is reset, and an unknown state
  // stays unknown.
  if (!(kept.question == *row.question)) kept = Kept{*row.question, row.lastActivityAt, {}, true};
  return kept;
}

void AnsweredParts::chose(const AgentPanelModel::Row& row, size_t part, size_t option) {
  if (!row.question || row.question->parts.size() < 2) return;
  Kept& kept = entry(row);
  // Only the part the dialog showed moves it on, and only while it showed
  // nothing new.
  if (kept.known && kept.chosen.size() == part && kept.askedAt == row.lastActivityAt) {
    kept.chosen.push_back(option);
  } else {
    kept.known = false;
  }
}

void AnsweredParts::lose(const AgentPanelModel::Row& row) {
  // Makes a record even when no digit was typed, so that `turn` finds it and offers none.
  if (row.question && row.question->parts.size() >= 2) entry(row).known = false;
}

void AnsweredParts::keep(const std::vector<AgentPanelModel::Row>& rows) {
  // Without this, the same question asked again later in that session would start from the old
  // choices.
  std::erase_if(kept_, [&](const auto& kept) {
    return std::none_of(rows.begin(), rows.end(), [&](const AgentPanelModel::Row& row) {
      return row.id == kept.first && row.question && *row.question == kept.second.question;
    });
  });
}

AgentQuestion AnsweredParts::partAlone(const AgentQuestion& question, size_t part) {
  AgentQuestion alone{question.kind, {}};
  // A part past the end gives a question with no parts.
  if (part < question.parts.size()) alone.parts.push_back(question.parts[part]);
  return alone;
}

std::string AnsweredParts::finishInDialog(std::string_view agent) {
  return "All parts answered: press Enter in " + std::string(agent) + "'s dialog to send them.";
}

std::string AnsweredParts::restInDialog(std::string_view agent) {
  return "Answer the rest in " + std::string(agent) + "'s dialog.";
}

std::string AnsweredParts::unknownInDialog(std::string_view agent) {
  return "Which part " + std::string(agent) + "'s dialog shows is not known here; answer it there.";
}

}  // namespace vessamire::watch
