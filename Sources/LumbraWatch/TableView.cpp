#include "TableView.h"

#include <algorithm>
#include <utility>

#include "Foundation/TerminalText.h"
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
    const std::string type = part.allowsFreeText ? "  [t] type an answer" : "";
    return "[1-" + std::to_string(part.options.size()) + "] choose" + type + "  [Esc] answer in Claude Code";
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

// The key help ("[k] what", two spaces apart) broken between its keys
// rather than cut, so that every key shows whole.
std::vector<std::string> keyHelpLines(const std::string& help, int width) {
  std::vector<std::string> out;
  std::string line;
  size_t start = 0;
  while (start != std::string::npos) {
    const size_t next = help.find("  [", start);
    const std::string key = help.substr(start, next == std::string::npos ? next : next - start);
    start = next == std::string::npos ? next : next + 2;
    if (!line.empty() && TerminalText::columns(line) + 2 + TerminalText::columns(key) > width) {
      out.push_back(std::exchange(line, {}));
    }
    line += (line.empty() ? "" : "  ") + key;
  }
  out.push_back(line);
  return out;
}

}  // namespace

void TableView::notice(std::string line) {
  notices_.push_back({std::move(line), std::nullopt});
  if (notices_.size() > noticeLimit) notices_.erase(notices_.begin(), notices_.end() - noticeLimit);
}

void TableView::noticeOnce(std::string line) {
  if (std::ranges::any_of(notices_, [&](const Notice& shown) { return shown.line == line; })) return;
  notice(std::move(line));
}

void TableView::notice(const AttentionNotice& notice) {
  const auto announced = std::holds_alternative<attentionReason::Question>(notice.reason)
                             ? AgentPanelModel::Status::waiting
                             : AgentPanelModel::Status::idle;
  this->notice(notice.title() + ": " + notice.body());
  notices_.back().shownWhile.emplace(notice.sessionID, announced);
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

void TableView::forgetAnswered(const AgentPanelModel& panel) {
  std::erase_if(notices_, [&](const Notice& notice) {
    if (!notice.shownWhile) return false;
    const auto& [sessionID, status] = *notice.shownWhile;
    return std::none_of(panel.rows.begin(), panel.rows.end(),
                        [&](const auto& row) { return row.id == sessionID && row.status == status; });
  });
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
                                                size_t behind) {
  std::vector<std::string> lines;
  std::string title = asker + " asks";
  if (behind > 0) title += " (" + std::to_string(behind) + " more waiting)";
  lines.push_back(TerminalText::sanitized(title));
  if (prompt.question.parts.empty()) return lines;
  const auto& part = prompt.question.parts.front();
  const bool plan = std::holds_alternative<PermissionPrompt::Plan>(prompt.tool);
  std::string text = part.text;
  if (!plan && part.header && !part.header->empty() && *part.header != part.text) text = *part.header + ": " + text;
  for (auto& line : textLines(text, plan ? planLines : 1)) lines.push_back("  " + line);
  if (std::holds_alternative<PermissionPrompt::Questions>(prompt.tool)) {
    for (size_t i = 0; i < part.options.size(); ++i) {
      lines.push_back("  " + std::to_string(i + 1) + ". " + TerminalText::sanitized(part.options[i].label));
    }
  }
  lines.push_back(keysOf(prompt));
  return lines;
}

std::vector<std::string> TableView::footer(const AgentPanelModel& panel,
                                           const std::vector<PermissionPrompt>& prompts) const {
  if (typing) {
    return {"Answer to " + typingTo + ": " + TerminalText::sanitized(*typing) + "_", "[Enter] send  [Esc] cancel"};
  }
  if (!prompts.empty()) {
    const PermissionPrompt& front = prompts.front();
    std::string who = asker(AgentKind::claudeCode, "");
    for (const auto& row : panel.rows) {
      if (row.id == front.sessionID) who = asker(row.kind, row.title);
    }
    return promptLines(front, who, prompts.size() - 1);
  }
  // With no session to select or go to, quitting is all a key does.
  if (panel.rows.empty()) return {std::string(keyHelpStart)};
  std::string help = std::string(keyHelpStart) + "  [↑↓] select  [Enter] go to the session";
  const auto* row = target(panel);
  if (!row || !row->question || row->question->parts.empty()) return {help};
  help += "  [1-9] choose  [t] type an answer";
  // The options the digits choose, as the agent numbers them.
  std::string options;
  const auto& part = row->question->parts.front();
  for (size_t i = 0; i < part.options.size(); ++i) {
    options += (i == 0 ? "  " : "   ") + std::to_string(i + 1) + ". " + TerminalText::sanitized(part.options[i].label);
  }
  if (options.empty()) return {help};
  return {options, help};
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
  forgetAnswered(panel);
  std::vector<std::string> noticeLines;
  for (const Notice& notice : notices_) noticeLines.push_back(notice.line);
  std::vector<std::string> below;
  for (const std::string& sentence : caption) {
    for (std::string& line : WrappedText::lines("", sentence, size.columns)) below.push_back(std::move(line));
  }
  for (std::string& line : footer(panel, prompts)) {
    if (!line.starts_with(keyHelpStart)) {
      below.push_back(std::move(line));
      continue;
    }
    for (std::string& part : keyHelpLines(line, size.columns)) below.push_back(std::move(part));
  }
  const int tableHeight = std::max(1, size.rows - static_cast<int>(below.size()));
  std::vector<std::string> out = renderTable(rows, noticeLines, size.columns, tableHeight, true);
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
