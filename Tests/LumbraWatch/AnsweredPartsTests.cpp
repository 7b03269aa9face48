// Which part of a question of several parts the agent's dialog shows, as
// far as the digits typed from lumbra-watch tell it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AnsweredParts.h"
#include "Terminal/QuestionAnswer.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace answeredPartsTests {

using Row = AgentPanelModel::Row;
using Turn = AnsweredParts::Turn;

// Labels count from 1 while the tests choose by index from 0, so choosing 1 in a part made here
// means "Option 2".
AgentQuestion::Part part(std::string text, size_t options, bool multiple = false) {
  AgentQuestion::Part part{std::nullopt, std::move(text), {}, multiple, true};
  for (size_t i = 1; i <= options; ++i) part.options.push_back({"Option " + std::to_string(i), std::nullopt});
  return part;
}

// A waiting row of Claude Code asking `parts`.
Row asking(std::vector<AgentQuestion::Part> parts, AgentKind kind = AgentKind::claudeCode) {
  // The id and the activity time are the same for each row made here, so two rows from this helper
  // differ only in kind and question unless a case changes them afterwards.
  Row row;
  row.id = "claude-code:a";
  row.kind = kind;
  row.status = AgentPanelModel::Status::waiting;
  row.lastActivityAt = 100;
  row.question = AgentQuestion::make(AgentQuestion::Kind::question, std::move(parts));
  return row;
}

// Two parts of 3 and 4 options, both single choice. The cases copy this row before changing it, so
// none of them sees another's edits.
const Row cacheAndLevel = asking({part("Which cache?", 3), part("Which level?", 4)});

// The dialog is known to show `part` and a digit typed here can answer it, so there is no sentence
// to tell. `told` is the opposite: no part is known to be answerable here and a sentence takes its
// place. A few cases spell out a third form, a part with false and no sentence.
Turn answers(std::vector<size_t> chosen, size_t part) { return {std::move(chosen), part, true, std::nullopt}; }
Turn told(std::vector<size_t> chosen, std::string sentence) {
  return {std::move(chosen), std::nullopt, false, std::move(sentence)};
}

TEST(AnsweredParts, FollowsTheDialogOnlyThroughTheDigitsTypedHere) {
  const std::string finish = AnsweredParts::finishInDialog("Claude Code");
  const std::string unknown = AnsweredParts::unknownInDialog("Claude Code");
  const struct {
    const char* name;
    Row row;
    // What happened, in order, to the parts and the row shown.
    std::function<void(AnsweredParts&, Row&)> happened;
    // What `turn` must return for the row as `happened` left it, not for the row the case started
    // with.
    Turn turn;
  } cases[] = {
      {"nothing typed yet", cacheAndLevel, [](auto&, auto&) {}, answers({}, 0)},
      {"the first part answered", cacheAndLevel, [](auto& parts, auto& row) { parts.chose(row, 0, 1); },
       answers({1}, 1)},
      {"both parts answered", cacheAndLevel,
       [](auto& parts, auto& row) {
         // The choices are kept in the order of the parts: 1 for the cache, then 2 for the level,
         // giving {1, 2}. With no part left after the second, the turn carries the finishing
         // sentence.
         parts.chose(row, 0, 1);
         parts.chose(row, 1, 2);
       },
       told({1, 2}, finish)},
      {"the user taken to the dialog", cacheAndLevel, [](auto& parts, auto& row) { parts.lose(row); },
       told({}, unknown)},
      {"a part answered, then the user taken to the dialog", cacheAndLevel,
       [](auto& parts, auto& row) {
         // The choice made before `lose` must not survive it: the expected turn has no chosen
         // options, not {1}.
         parts.chose(row, 0, 1);
         parts.lose(row);
       },
       told({}, unknown)},
      {"new lines while it asked", cacheAndLevel,
       [](auto& parts, auto& row) {
         parts.chose(row, 0, 1);
         // The time moves from 100 to 101 while the row still waits on the same question, which is
         // enough to make the dialog's position unknown.
         row.lastActivityAt = 101;
       },
       told({}, unknown)},
      {"a digit for a part the dialog did not show", cacheAndLevel,
       [](auto& parts, auto& row) { parts.chose(row, 1, 0); }, told({}, unknown)},
      {"another question asked", cacheAndLevel,
       [](auto& parts, auto& row) {
         parts.chose(row, 0, 1);
         // The new row has the same id and the same time, 100, and even an equal second part. Only
         // the first part differs, and that must be enough to start again at part 0.
         row = asking({part("Which queue?", 2), part("Which level?", 4)});
       },
       answers({}, 0)},
      {"the question answered in the dialog and asked again", cacheAndLevel,
       [](auto& parts, auto& row) {
         parts.chose(row, 0, 1);
         // `keep` sees the session working without a question, which drops what was recorded. The
         // later time of 200 then counts as a fresh question at part 0, whereas a new time alone,
         // as in the case of new lines, gives the unknown sentence.
         Row working = row;
         working.status = AgentPanelModel::Status::working;
         working.question.reset();
         parts.keep({working});
         row.lastActivityAt = 200;
       },
       answers({}, 0)},
      {"the session gone and back", cacheAndLevel,
       [](auto& parts, auto& row) {
         parts.chose(row, 0, 1);
         // A session absent from the kept rows loses its record, so the same row coming back
         // starts at part 0.
         parts.keep({});
       },
       answers({}, 0)},
      {"the question still asked", cacheAndLevel,
       [](auto& parts, auto& row) {
         parts.chose(row, 0, 1);
         // The row still waits on the same question at the same time, so keeping it must leave the
         // recorded choice in place.
         parts.keep({row});
       },
       answers({1}, 1)},
      {"a next part of several choices", asking({part("Which cache?", 3), part("Which levels?", 4, true)}),
       [](auto& parts, auto& row) { parts.chose(row, 0, 0); },
       told({0}, AnsweredParts::restInDialog("Claude Code"))},
      // Before any digit the dialog shows the first part, whatever its keys do.
      {"a first part of several choices", asking({part("Which caches?", 3, true), part("Which level?", 4)}),
       [](auto&, auto&) {}, Turn{{}, 0, false, std::nullopt}},
      {"a part of nine options next", asking({part("Which cache?", 3), part("Which level?", 9)}),
       [](auto& parts, auto& row) { parts.chose(row, 0, 2); },
       told({2}, AnsweredParts::restInDialog("Claude Code"))},
      {"Codex's question", asking({part("Which cache?", 3), part("Which level?", 4)}, AgentKind::codex),
       [](auto&, auto&) {}, Turn{{}, 0, false, std::nullopt}},
      {"Codex's question after a digit", asking({part("Which cache?", 3), part("Which level?", 4)}, AgentKind::codex),
       [](auto& parts, auto& row) { parts.lose(row); }, told({}, AnsweredParts::unknownInDialog("Codex"))},
      {"a question of one part is not kept", asking({part("Which cache?", 3)}),
       [](auto& parts, auto& row) {
         // With a single part, neither call may leave a trace: the turn equals that of an
         // untouched row, without the unknown sentence that `lose` brings elsewhere.
         parts.chose(row, 0, 1);
         parts.lose(row);
       },
       Turn{{}, 0, false, std::nullopt}},
  };
  for (const auto& c : cases) {
    // A new tracker for each case, since the rows share one id and a record left by one case would
    // show in the next.
    AnsweredParts parts;
    Row row = c.row;
    c.happened(parts, row);
    EXPECT_EQ(parts.turn(row), c.turn) << c.name;
  }
}

// The part the dialog shows, as a question of its own, is what the
// library's keys answer: its option's digit, as the dialog numbers it.
TEST(AnsweredParts, APartAloneIsAnsweredByItsOwnOptionsDigit) {
  const AgentQuestion& question = *cacheAndLevel.question;
  const AgentQuestion second = AnsweredParts::partAlone(question, 1);
  EXPECT_EQ(second.parts, std::vector<AgentQuestion::Part>{question.parts[1]});
  // Index 3 is the last of the second part's four options, so the key is the digit 4, counted
  // within that part and not across the question.
  EXPECT_EQ(QuestionAnswer::stepsForOption(3, second, AgentKind::claudeCode),
            (std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(4)})}));
  // Index 4 is past the four options, so there are no steps at all.
  EXPECT_EQ(QuestionAnswer::stepsForOption(4, second, AgentKind::claudeCode), std::nullopt);
  // The question has parts 0 and 1; asking for 2 gives a question without parts.
  EXPECT_TRUE(AnsweredParts::partAlone(question, 2).parts.empty());
}

}  // namespace answeredPartsTests
}  // namespace
}  // namespace vessamire::watch
