#include "TableView.h"

#include <algorithm>
#include <utility>

#include "Foundation/TerminalText.h"
#include "Foundation/Text.h"
#include "Prompts/PermissionSuggestions.h"
#include "PromptDesk.h"
#include "SessionTable.h"
#include "WrappedText.h"

namespace vessamire::watch {

namespace {

// How the key help under the table begins.
constexpr std::string_view keyHelpStart = "[q] quit";

// The text's lines, each made safe to show; at most `limit` of them.
std::vector<std::string> textLines(std::string_view text, size_t limit) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < limit) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(TerminalText::sanitized(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::string keysOf(const PermissionPrompt& prompt) {
  const auto& part = prompt.question.parts.front();
  if (std::holds_alternative<PermissionPrompt::Questions>(prompt.tool)) {
    // A digit answers only a question of one part and one choice; the rest
    // are answered in Claude Code's own dialog.
    std::string keys;
    if (prompt.answersAtOnce(0)) keys += "[1-" + std::to_string(part.options.size()) + "] choose  ";
    if (part.allowsFreeText) keys += "[t] type an answer  ";
    return keys + "[Esc] answer in Claude Code";
  }
  std::string keys;
  if (const auto yes = PromptDesk::option(prompt, PromptDesk::Choice::allowOnce)) {
    keys += "[y] " + part.options[static_cast<size_t>(*yes)].label + "  ";
  }
  if (const auto always = PromptDesk::option(prompt, PromptDesk::Choice::allowAlways)) {
    // What "always" grants is whatever Claude Code suggested: one exact
    // command's rule, or every edit of the session. Say which.
    const auto grant = prompt.suggestions ? PermissionSuggestions::grant(*prompt.suggestions) : std::nullopt;
    keys += "[a] " + TerminalText::sanitized(grant.value_or(part.options[static_cast<size_t>(*always)].label)) + "  ";
  }
  if (const auto no = PromptDesk::option(prompt, PromptDesk::Choice::deny)) {
    keys += "[n] " + part.options[static_cast<size_t>(*no)].label + "  ";
  }
  return keys + "[Esc] ask in Claude Code";
}

// The items `gap` apart, each line starting with `margin`, broken between
// items rather than inside one, so that each shows whole.
std::vector<std::string> spacedLines(const std::vector<std::string>& items, std::string_view margin,
                                     std::string_view gap, int width) {
  std::vector<std::string> out;
  std::string line(margin);
  bool bare = true;  // no item on the line yet
  for (const std::string& item : items) {
    if (!bare && TerminalText::columns(line) + TerminalText::columns(gap) + TerminalText::columns(item) > width) {
      out.push_back(std::exchange(line, std::string(margin)));
      bare = true;
    }
    if (!bare) line += gap;
    line += item;
    bare = false;
  }
  out.push_back(line);
  return out;
}

// The key help ("[k] what", two spaces apart) broken between its keys
// rather than cut, so that every key shows whole.
std::vector<std::string> keyHelpLines(const std::string& help, int width) {
  std::vector<std::string> keys;
  size_t start = 0;
  while (start != std::string::npos) {
    const size_t next = help.find("  [", start);
    keys.push_back(help.substr(start, next == std::string::npos ? next : next - start));
    start = next == std::string::npos ? next : next + 2;
  }
  return spacedLines(keys, "", "  ", width);
}

// A part of a question whole, wrapped under a margin. Its header comes
// first where it says more than the text ("Unit: Which unit …?"); a plan's
// header is its heading, a line of its own.
std::vector<std::string> partLines(const AgentQuestion::Part& part, bool plan, int width) {
  std::vector<std::string> lines = WrappedText::whole("  ", headedText(part, plan ? "\n" : ": "), width);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);  // padded where it is drawn
  return lines;
}

// How an option is listed: numbered as the digit keys pick it. Options no
// digit picks (another part's than the one the agent's dialog shows, picked
// there) carry a dash rather than a number the keys would take for that one.
std::string optionLabel(bool picked, size_t index, const AgentQuestion::Option& option) {
  const std::string mark = picked ? std::to_string(index + 1) + ". " : "- ";
  return mark + TerminalText::sanitized(option.label);
}

// The line kept last of a question cut short, ending in "…" within the width.
std::string endedShort(std::string line, int width) {
  line.erase(line.find_last_not_of(' ') + 1);
  if (TerminalText::columns(line) < width) return line + std::string(text::ellipsis);
  return TerminalText::fitted(line + " ", width);
}

// The line that stands for the waiting sessions' alerts a short screen has
// no room for: never fewer than two, as it takes the line of the last that
// would fit.
std::string moreWaiting(size_t sessions) { return std::to_string(sessions) + " more sessions wait for you."; }

// The line of the waiting sessions whose rows show what they ask, named
// as far as they fit, the rest counted: "Waiting for you: a, b and 3 more".
std::string waitingFor(const std::vector<std::string>& names, int width) {
  std::string line = "Waiting for you: ";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string next = line + (i > 0 ? ", " : "") + names[i];
    const size_t after = names.size() - i - 1;
    const std::string rest = after > 0 ? " and " + std::to_string(after) + " more" : "";
    if (i > 0 && TerminalText::columns(next + rest) > width) {
      return line + " and " + std::to_string(names.size() - i) + " more";
    }
    line = std::move(next);
  }
  return line;
}

// The lines of `items` in at most `room` lines: those that fit, the last
// line saying how many more there are when not all do.
void fewest(const std::vector<std::string>& items, size_t room,
            std::string (*more)(size_t), std::vector<std::string>& lines) {
  if (items.size() <= room) {
    lines.insert(lines.end(), items.begin(), items.end());
    return;
  }
  if (room == 0) return;
  lines.insert(lines.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(room - 1));
  lines.push_back(more(items.size() - (room - 1)));
}

}  // namespace

void TableView::notice(std::string line) {
  if (!said_.empty() && said_.back().line == line) {
    ++said_.back().times;
    return;
  }
  said_.push_back({std::move(line)});
  if (said_.size() > noticeLimit) said_.erase(said_.begin(), said_.end() - noticeLimit);
}

void TableView::notice(std::string line, Holds holds) {
  const bool again = !said_.empty() && said_.back().line == line;
  notice(std::move(line));
  if (!again) said_.back().holds = std::move(holds);
}

void TableView::noticeOnce(std::string line) {
  if (std::ranges::any_of(said_, [&](const Said& shown) { return shown.line == line; })) return;
  notice(std::move(line));
}

void TableView::notice(const AttentionNotice& notice) {
  using Status = AgentPanelModel::Status;
  const Status announced = std::holds_alternative<attentionReason::Question>(notice.reason) ? Status::waiting
                                                                                             : Status::idle;
  // One alert a session: what it announces now.
  std::erase_if(alerts_, [&](const Alert& alert) { return alert.sessionID == notice.sessionID; });
  // Who waits for an answer matters more than who finished: on a short
  // screen their alerts are the ones that show.
  const auto at = announced == Status::waiting
                      ? std::ranges::find(alerts_, Status::idle, &Alert::announced)
                      : alerts_.end();
  alerts_.insert(at, {notice.title() + ": " + notice.body(), notice.sessionID, announced});
}

void TableView::earned(const std::vector<HostPass::GameStep>& game) {
  std::vector<AchievementMoment> moments;
  for (const auto& step : game) {
    for (const auto& moment : step.unlocked.moments) AchievementMoment::enqueue(moment, moments);
  }
  for (const auto& moment : moments) {
    std::string line = "Earned " + moment.title;
    if (!moment.detail.empty()) line += " · " + moment.detail;
    notice(std::move(line));
  }
  std::string offerings;
  for (const auto& step : game) {
    for (const auto& offering : step.offerings) offerings += (offerings.empty() ? "" : " and ") + offering.title;
  }
  if (!offerings.empty()) notice(offerings + " placed in the room");
}

void TableView::forgetUntrue(const AgentPanelModel& panel) {
  std::erase_if(alerts_, [&](const Alert& alert) {
    return std::none_of(panel.rows.begin(), panel.rows.end(),
                        [&](const auto& row) { return row.id == alert.sessionID && row.status == alert.announced; });
  });
  std::erase_if(said_, [&](const Said& said) { return said.holds && !stillHolds(*said.holds, panel); });
}

bool TableView::stillHolds(const Holds& holds, const AgentPanelModel& panel) const {
  if (holds.holds == Holds::While::nothingChosen) return !panel.rows.empty() && !target(panel);
  const auto row = std::ranges::find(panel.rows, holds.sessionID, &AgentPanelModel::Row::id);
  if (row == panel.rows.end()) return false;  // nothing to say of a session no longer shown
  const bool waits = row->status == AgentPanelModel::Status::waiting;
  return holds.holds == Holds::While::waits ? waits : !waits;
}

std::vector<std::string> TableView::noticeLines(size_t room, const std::vector<Asking>& asking, int width) const {
  // Where every line fits each alert has its own; else a waiting session's
  // row showing what it asks says what its alert would, and the alert
  // folds into one line naming those sessions.
  const bool crowded = alerts_.size() + said_.size() > room;
  const auto inRows = [&](const Alert& alert) {
    return crowded && alert.announced == AgentPanelModel::Status::waiting &&
           std::ranges::any_of(asking, [&](const Asking& row) { return row.sessionID == alert.sessionID; });
  };
  std::vector<std::string> folded;
  for (const Asking& row : asking) {
    const auto alert = std::ranges::find(alerts_, row.sessionID, &Alert::sessionID);
    if (alert != alerts_.end() && inRows(*alert)) folded.push_back(row.name);
  }
  std::vector<std::string> waiting;
  std::vector<std::string> finished;
  for (const Alert& alert : alerts_) {
    if (inRows(alert)) continue;
    (alert.announced == AgentPanelModel::Status::waiting ? waiting : finished).push_back(alert.line);
  }
  // Who waits unseen comes first; then the line of those the rows show,
  // the finished turns, and in what is left the other lines.
  std::vector<std::string> lines;
  if (waiting.size() >= room) {
    fewest(waiting, room, moreWaiting, lines);
    return lines;
  }
  if (!folded.empty()) lines.push_back(waitingFor(folded, width));
  lines.insert(lines.end(), waiting.begin(), waiting.end());
  fewest(finished, room - lines.size(), moreRows, lines);
  const size_t left = room - lines.size();
  for (size_t i = said_.size() > left ? said_.size() - left : 0; i < said_.size(); ++i) {
    const Said& said = said_[i];
    lines.push_back(said.times > 1 ? said.line + " (×" + std::to_string(said.times) + ")" : said.line);
  }
  return lines;
}

void TableView::select(int delta, const AgentPanelModel& panel) {
  if (panel.rows.empty()) return;
  const auto current = std::find_if(panel.rows.begin(), panel.rows.end(),
                                    [&](const auto& row) { return selectedID_ && row.id == *selectedID_; });
  long index = current == panel.rows.end() ? 0 : (current - panel.rows.begin()) + delta;
  index = std::clamp(index, 0L, static_cast<long>(panel.rows.size()) - 1);
  selectedID_ = panel.rows[static_cast<size_t>(index)].id;
}

const AgentPanelModel::Row* TableView::selected(const AgentPanelModel& panel) const {
  for (const auto& row : panel.rows) {
    if (selectedID_ && row.id == *selectedID_) return &row;
  }
  return nullptr;
}

const AgentPanelModel::Row* TableView::target(const AgentPanelModel& panel) const {
  if (const auto* row = selected(panel)) return row;
  const AgentPanelModel::Row* waiting = nullptr;
  for (const auto& row : panel.rows) {
    if (row.status != AgentPanelModel::Status::waiting) continue;
    if (waiting) return nullptr;
    waiting = &row;
  }
  return waiting;
}

const AgentPanelModel::Row* TableView::choose(const AgentPanelModel& panel) {
  const auto* row = target(panel);
  if (row) selectedID_ = row->id;
  return row;
}

std::string TableView::asker(AgentKind kind, std::string_view title) {
  const std::string_view agent = agentKind::displayName(kind);
  if (title.empty() || title == agent) return std::string(agent);
  return std::string(agent) + " in " + TerminalText::sanitized(title);
}

std::string TableView::asker(const AgentSession& session) {
  if (const auto project = session.projectName()) return asker(session.kind, *project);
  return asker(session.kind, session.title.value_or(""));
}

std::vector<std::string> TableView::promptLines(const PermissionPrompt& prompt, const std::string& asker,
                                                size_t behind, int width) {
  std::vector<std::string> lines;
  for (Below& below : promptBelow(prompt, asker, behind, width)) lines.push_back(std::move(below.line));
  return lines;
}

std::vector<TableView::Below> TableView::promptBelow(const PermissionPrompt& prompt, const std::string& asker,
                                                     size_t behind, int width) {
  std::vector<Below> lines;
  std::string title = asker + " asks";
  if (behind > 0) title += " (" + std::to_string(behind) + " more waiting)";
  lines.push_back({TerminalText::sanitized(title)});
  if (prompt.question.parts.empty()) return lines;
  if (std::holds_alternative<PermissionPrompt::Questions>(prompt.tool)) {
    // The user picks an option for what the question says: every part whole.
    const auto& parts = prompt.question.parts;
    for (size_t p = 0; p < parts.size(); ++p) {
      for (std::string& line : partLines(parts[p], false, width)) lines.push_back({std::move(line), true});
      for (size_t i = 0; i < parts[p].options.size(); ++i) {
        lines.push_back({"  " + optionLabel(p == 0 && prompt.answersAtOnce(0), i, parts[p].options[i])});
      }
    }
  } else {
    const auto& part = prompt.question.parts.front();
    const bool plan = std::holds_alternative<PermissionPrompt::Plan>(prompt.tool);
    for (auto& line : textLines(plan ? part.text : headedText(part, ": "), plan ? planLines : 1)) {
      lines.push_back({"  " + line});
    }
  }
  lines.push_back({keysOf(prompt)});
  return lines;
}

std::vector<TableView::Below> TableView::footer(const AgentPanelModel& panel,
                                                const std::vector<PermissionPrompt>& prompts, int width) const {
  if (typing) {
    // The question stays in sight while its answer is typed.
    std::vector<Below> lines;
    if (const AgentQuestion* question = answered(panel, prompts)) {
      for (const auto& part : question->parts) {
        for (std::string& line : partLines(part, question->kind == AgentQuestion::Kind::plan, width)) {
          lines.push_back({std::move(line), true});
        }
      }
    }
    lines.push_back({"Answer to " + typingTo + ": " + TerminalText::sanitized(*typing) + "_"});
    lines.push_back({"[Enter] send  [Esc] cancel"});
    return lines;
  }
  if (!prompts.empty()) {
    const PermissionPrompt& front = prompts.front();
    std::string who = asker(AgentKind::claudeCode, "");
    for (const auto& row : panel.rows) {
      if (row.id == front.sessionID) who = asker(row.kind, row.title);
    }
    return promptBelow(front, who, prompts.size() - 1, width);
  }
  // With no session to select or go to, quitting is all a key does.
  if (panel.rows.empty()) return {{std::string(keyHelpStart)}};
  std::string help = std::string(keyHelpStart) + "  [↑↓] select  [Enter] go to the session";
  const auto* row = target(panel);
  if (!row || !row->question || row->question->parts.empty()) return {{help}};
  // Of a question of several parts the digits answer the part the agent's
  // dialog shows, when the watch knows which.
  const AnsweredParts::Turn turn = answeredParts.turn(*row);
  const auto& parts = row->question->parts;
  // A part without options (a plan, a question typed in) has nothing a digit picks.
  if (turn.part && *turn.part < parts.size() && !parts[*turn.part].options.empty()) help += "  [1-9] choose";
  help += "  [t] type an answer";
  // The question the keys answer, whole: the table's column shows only its
  // start. Each part stands above its options, listed as the keys pick them,
  // or above the answer chosen for it here.
  std::vector<Below> lines;
  const bool plan = row->question->kind == AgentQuestion::Kind::plan;
  for (size_t p = 0; p < parts.size(); ++p) {
    for (std::string& line : partLines(parts[p], plan, width)) lines.push_back({std::move(line), true});
    if (p < turn.chosen.size() && turn.chosen[p] < parts[p].options.size()) {
      lines.push_back({"  Answered: " + TerminalText::sanitized(parts[p].options[turn.chosen[p]].label)});
      continue;
    }
    std::vector<std::string> options;
    for (size_t i = 0; i < parts[p].options.size(); ++i) {
      options.push_back(optionLabel(turn.part == p, i, parts[p].options[i]));
    }
    if (options.empty()) continue;
    for (std::string& line : spacedLines(options, "  ", "   ", width)) lines.push_back({std::move(line)});
  }
  if (turn.sentence) {
    for (std::string& line : WrappedText::lines("  ", *turn.sentence, width)) lines.push_back({std::move(line)});
  }
  lines.push_back({help});
  return lines;
}

const AgentQuestion* TableView::answered(const AgentPanelModel& panel,
                                         const std::vector<PermissionPrompt>& prompts) const {
  if (!prompts.empty()) {
    const PermissionPrompt& front = prompts.front();
    return std::holds_alternative<PermissionPrompt::Questions>(front.tool) ? &front.question : nullptr;
  }
  const auto* row = answering(panel);
  return row && row->question ? &*row->question : nullptr;
}

const AgentPanelModel::Row* TableView::answering(const AgentPanelModel& panel) const {
  return typing ? selected(panel) : target(panel);
}

std::vector<std::string> TableView::lines(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts,
                                          Time now, platform::TerminalSize size) {
  std::vector<TableRow> rows;
  for (const auto& row : panel.rows) {
    TableRow shown = tableRow(row, clock_.secondsInStatus(row, now));
    shown.selected = selectedID_ && row.id == *selectedID_;
    rows.push_back(std::move(shown));
  }
  clock_.forgetAllBut(panel.rows);
  forgetUntrue(panel);
  answeredParts.keep(panel.rows);
  std::vector<Below> shown;
  for (const std::string& sentence : caption) {
    for (std::string& line : WrappedText::lines("", sentence, size.columns)) shown.push_back({std::move(line)});
  }
  for (Below& line : footer(panel, prompts, size.columns)) {
    if (!line.line.starts_with(keyHelpStart)) {
      shown.push_back(std::move(line));
      continue;
    }
    for (std::string& part : keyHelpLines(line.line, size.columns)) shown.push_back({std::move(part)});
  }
  // The table keeps its header, its notices and its rows down to the one
  // whose question is shown (those below it may give way behind "+N more"),
  // and never fewer rows than `noticeLimit` lines under them would leave;
  // a question too long for what they leave gives way from its end, so the
  // options and the keys the user acts on stay in sight. The notices may
  // take the question's lines for `noticeLimit` of theirs, and beyond that
  // only the room it leaves.
  const auto* row = answering(panel);
  const std::string* asking = !prompts.empty() ? &prompts.front().sessionID : row ? &row->id : nullptr;
  const size_t rowCount = panel.rows.size();
  size_t rowLines = asking ? rowCount : 0;
  for (size_t i = 0; asking && i < rowCount; ++i) {
    if (panel.rows[i].id == *asking) rowLines = i + 1;
  }
  if (rowLines < rowCount) ++rowLines;  // "+N more"
  const long fill = static_cast<long>(size.rows) - 1 - static_cast<long>(shown.size() + noticeLimit);
  rowLines = std::max(rowLines, std::min(rowCount, static_cast<size_t>(std::max(fill, 0L))));
  const auto questionLines = static_cast<long>(std::ranges::count(shown, true, &Below::questionText));
  const long spare = static_cast<long>(size.rows) - 1 - static_cast<long>(rowLines + shown.size()) + questionLines;
  const long room = std::max(spare - questionLines, std::min(spare, static_cast<long>(noticeLimit)));
  // The lines under the rows depend on the rows they leave in sight, and
  // fewer lines leave more rows: from the rows kept, until no more show.
  const bool activity = showsActivity(rows, size.columns);
  size_t rowsInSight = rowLines < rowCount ? rowLines - 1 : rowCount;
  std::vector<std::string> notices;
  long excess = 0;
  for (;;) {
    std::vector<Asking> inSight;
    for (size_t i = 0; activity && i < rowsInSight; ++i) {
      const auto& shownRow = panel.rows[i];
      if (shownRow.status == AgentPanelModel::Status::waiting && shownRow.question) {
        inSight.push_back({shownRow.id, TerminalText::sanitized(rows[i].project)});
      }
    }
    notices = noticeLines(static_cast<size_t>(std::max(room, 0L)), inSight, size.columns);
    const long tableNeeds = 1 + static_cast<long>(rowLines + notices.size());
    excess = static_cast<long>(shown.size()) - (static_cast<long>(size.rows) - tableNeeds);
    const long below = static_cast<long>(shown.size()) - std::clamp(excess, 0L, questionLines);
    const size_t more = rowsShown(rowCount, notices.size(), static_cast<int>(std::max(1L, size.rows - below)));
    if (more <= rowsInSight) break;
    rowsInSight = more;
  }
  bool cut = false;
  for (size_t i = shown.size(); i-- > 0 && excess > 0;) {
    if (!shown[i].questionText) continue;
    shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(i));
    --excess;
    cut = true;
  }
  const auto last = std::find_if(shown.rbegin(), shown.rend(), [](const Below& line) { return line.questionText; });
  if (cut && last != shown.rend()) last->line = endedShort(std::move(last->line), size.columns);
  std::vector<std::string> below;
  for (Below& line : shown) below.push_back(std::move(line.line));
  const int tableHeight = std::max(1, size.rows - static_cast<int>(below.size()));
  std::vector<std::string> out = renderTable(rows, notices, size.columns, tableHeight, true);
  if (panel.rows.empty() && places && !out.empty()) {
    // Right under "No agent sessions right now.", in the room the rest leaves.
    std::vector<std::string> looked = places->lines(size.columns);
    const long room = static_cast<long>(size.rows) - static_cast<long>(out.size() + below.size());
    looked.resize(static_cast<size_t>(std::clamp(room, 0L, static_cast<long>(looked.size()))));
    out.insert(out.begin() + 1, looked.begin(), looked.end());
  }
  for (const std::string& line : below) {
    if (out.size() >= static_cast<size_t>(size.rows)) break;
    out.push_back(TerminalText::padded(line, size.columns));
  }
  return out;
}

}  // namespace vessamire::watch
