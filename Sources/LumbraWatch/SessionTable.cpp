/*
 * Renders agent sessions as a table of text lines for a terminal of a given width and height. Each
 * panel row becomes a TableRow, then an array of cells indexed by Field. The layout measures those
 * cells together with the header and picks columns and widths, and each line is then fitted,
 * padded and, if wanted, coloured. Height is settled last: rows give way to a count of the hidden
 * ones, then notices are dropped. Widths are in terminal columns, not bytes, so styles are added
 * only after a cell has been fitted.
 */
#include "SessionTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "Foundation/TerminalText.h"

namespace vessamire::watch {

namespace {

using Status = AgentPanelModel::Status;

// Upper bounds for agent and project, lower bounds for project and activity. Status, duration and
// sub-agents have no bound here and take their natural width.
struct Limits {
  static constexpr int separator = 2;
  static constexpr int agent = 12;
  static constexpr int project = 24;
  // Below this the project gives way to dropping columns, unless the
  // projects are all narrower.
  static constexpr int projectMinimum = 10;
  // The activity column is left out altogether when it would get less than this.
  static constexpr int activityMinimum = 12;
};

constexpr std::string_view noSessions = "No agent sessions right now.";
constexpr std::string_view resetStyle = "\x1b[0m";
constexpr std::string_view reverseStyle = "\x1b[7m";  // the selected row

// The values index Cells and the measured widths, so their order must match headerCells, and
// fieldCount must equal their number.
enum class Field { agent, project, status, duration, subAgents, activity };
constexpr size_t fieldCount = 6;
using Cells = std::array<std::string, fieldCount>;

std::string& at(Cells& cells, Field field) { return cells[static_cast<size_t>(field)]; }
const std::string& at(const Cells& cells, Field field) { return cells[static_cast<size_t>(field)]; }

// The width is the one layout granted, which may be less than the cell needs.
struct Column {
  Field field;
  int width;
};

// Returns the sequence that starts the style; renderLine ends it with resetStyle.
std::string_view statusStyle(Status status) {
  switch (status) {
    case Status::waiting: return "\x1b[1;33m";  // bold yellow
    case Status::working: return "\x1b[32m";    // green
    case Status::idle: return "\x1b[2m";        // dim
    case Status::ended: return "\x1b[90m";      // grey
  }
  return "";
}

// Filled by position, in the order of Field.
Cells headerCells() {
  return {"AGENT", "PROJECT", "STATUS", "FOR", "SUB", "ACTIVITY"};
}

// Everything the agent wrote is sanitized here, once.
Cells rowCells(const TableRow& row) {
  Cells cells;
  at(cells, Field::agent) = std::string(agentKind::displayName(row.kind));
  at(cells, Field::project) = TerminalText::sanitized(row.project);
  at(cells, Field::status) = std::string(statusWord(row.status));
  // With 0 as one end, the time between the two is statusSeconds itself.
  at(cells, Field::duration) = AgentPanelModel::relativeTime(0, row.statusSeconds);
  at(cells, Field::subAgents) = subAgentText(row);
  at(cells, Field::activity) = TerminalText::sanitized(row.text);
  return cells;
}

// The widest screen's columns first; each narrower try leaves out one more
// optional column. The activity takes whatever is left over.
std::vector<Column> layout(const std::vector<Cells>& lines, int width) {
  // The widest cell of each column, header included, so a column of short values still has room
  // for its heading.
  std::array<int, fieldCount> natural{};
  for (const Cells& cells : lines) {
    for (size_t i = 0; i < fieldCount; ++i) natural[i] = std::max(natural[i], TerminalText::columns(cells[i]));
  }
  const auto wanted = [&](Field field) { return natural[static_cast<size_t>(field)]; };
  const int agent = std::min(wanted(Field::agent), Limits::agent);
  const int project = std::min(wanted(Field::project), Limits::project);
  // Projects that are all 7 wide need only 7, so they do not force a column out for the sake of
  // 10.
  const int projectMinimum = std::min(project, Limits::projectMinimum);
  const int status = wanted(Field::status);
  const int duration = wanted(Field::duration);
  const int subAgents = wanted(Field::subAgents);
  constexpr int gap = Limits::separator;

  struct Shown {
    bool activity, subAgents, duration;
  };
  // The activity goes first, then the sub-agents, then the duration.
  for (const Shown shown : {Shown{true, true, true}, Shown{false, true, true}, Shown{false, false, true},
                            Shown{false, false, false}}) {
    // The two gaps are those on either side of the project, whose own width is not yet counted.
    int fixed = agent + gap + gap + status;
    if (shown.duration) fixed += gap + duration;
    if (shown.subAgents) fixed += gap + subAgents;
    // What the project may take once the activity's minimum is set aside. With agent 11, project
    // 20, status 15 and two columns of 3, fixed is 40: width 80 leaves 26, so the project gets 20
    // and the activity 18. Width 60 leaves 6, under 10, so the activity is dropped and the project
    // gets its 20.
    const int room = width - fixed - (shown.activity ? gap + Limits::activityMinimum : 0);
    if (room < projectMinimum) continue;
    const int projectWidth = std::min(project, room);
    std::vector<Column> columns = {{Field::agent, agent}, {Field::project, projectWidth}, {Field::status, status}};
    if (shown.duration) columns.push_back({Field::duration, duration});
    if (shown.subAgents) columns.push_back({Field::subAgents, subAgents});
    // Never below activityMinimum, because the project took no more than `room`.
    if (shown.activity) columns.push_back({Field::activity, width - fixed - projectWidth - gap});
    return columns;
  }
  // The narrowest screens: the project beside the status, then the status alone.
  const int room = width - status - gap;
  // With a status of 15, a width of 18 still gives the project one column; at 17 the status stands
  // alone.
  if (room >= 1) return {{Field::project, std::min(project, room)}, {Field::status, status}};
  return {{Field::status, std::min(status, width)}};
}

// One line of cells in the layout, padded to `width`; the status word
// alone is wrapped in `style` when one is given.
std::string renderLine(const Cells& cells, const std::vector<Column>& columns, int width,
                       std::optional<std::string_view> style, bool reversed = false) {
  // `used` counts terminal columns, while `out` also holds style bytes, so its length cannot stand
  // in for the width.
  std::string out;
  if (reversed) out += reverseStyle;
  int used = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      out.append(Limits::separator, ' ');
      used += Limits::separator;
    }
    const Column& column = columns[i];
    const std::string fitted = TerminalText::fitted(at(cells, column.field), column.width);
    if (column.field == Field::status && style && !fitted.empty()) {
      out.append(*style).append(fitted).append(resetStyle);
      // The reset after the status also ends reverse video, so a selected row has to switch it on
      // again.
      if (reversed) out += reverseStyle;
    } else {
      out += fitted;
    }
    // Padding stays outside the status style. It relies on the fitted text being no wider than the
    // column, as the difference is cast to an unsigned size.
    out.append(static_cast<size_t>(column.width - TerminalText::columns(fitted)), ' ');
    used += column.width;
  }
  // Fills the line to the full width, which also carries the selected row's reverse video to the
  // edge.
  if (used < width) out.append(static_cast<size_t>(width - used), ' ');
  if (reversed) out += resetStyle;
  return out;
}

}  // namespace

std::string_view statusWord(Status status) {
  switch (status) {
    case Status::waiting: return "waiting for you";
    case Status::working: return "working";
    case Status::idle: return "idle";
    case Status::ended: return "ended";
  }
  return "";
}

// With 3 sub-agents, none working gives "3" and one working gives "1/3"; a total of 0 leaves the
// cell empty.
std::string subAgentText(const TableRow& row) {
  if (row.subAgents <= 0) return "";
  if (row.workingSubAgents <= 0) return std::to_string(row.subAgents);
  return std::to_string(row.workingSubAgents) + "/" + std::to_string(row.subAgents);
}

// Only the header is sanitized here; the text comes back as it was, for the caller to clean, as
// rowCells does. A header that is missing, equal to the text or empty once sanitized is left out.
std::string headedText(const AgentQuestion::Part& part, std::string_view separator) {
  if (!part.header || *part.header == part.text) return part.text;
  const std::string header = TerminalText::sanitized(*part.header);
  if (header.empty()) return part.text;
  return header + std::string(separator) + part.text;
}

TableRow tableRow(const AgentPanelModel::Row& row, double statusSeconds) {
  TableRow result;
  result.id = row.id;
  result.kind = row.kind;
  result.status = row.status;
  result.project = row.title;
  result.statusSeconds = statusSeconds;
  // Only a waiting row shows its question, and only the first part of it.
  if (row.status == Status::waiting && row.question && !row.question->parts.empty()) {
    const AgentQuestion::Part& part = row.question->parts.front();
    result.text = part.text;
    // A plan's heading or a permission's tool says what the text is about;
    // a question's text says it by itself.
    if (row.question->kind != AgentQuestion::Kind::question) result.text = headedText(part, ": ");
  }
  // Also catches a waiting row whose question has no text.
  if (result.text.empty() && row.detail) result.text = *row.detail;
  if (row.subAgents) {
    result.subAgents = row.subAgents->total;
    result.workingSubAgents = row.subAgents->working;
  }
  return result;
}

std::vector<std::string> renderTable(const std::vector<TableRow>& rows, const std::vector<std::string>& noticeLines,
                                     int width, int height, bool colour) {
  // Past this point height is at least 1, so its cast to an unsigned size below keeps its value.
  if (width <= 0 || height <= 0) return {};
  std::vector<std::string> top;
  std::vector<std::string> rowLines;
  if (rows.empty()) {
    top.push_back(TerminalText::padded(noSessions, width));
  } else {
    std::vector<Cells> cells = {headerCells()};
    for (const TableRow& row : rows) cells.push_back(rowCells(row));
    const std::vector<Column> columns = layout(cells, width);
    top.push_back(renderLine(cells.front(), columns, width, std::nullopt));
    for (size_t i = 0; i < rows.size(); ++i) {
      std::optional<std::string_view> style;
      // Without colour the selected row is not marked either, since reverse video is an escape
      // sequence too.
      if (colour) style = statusStyle(rows[i].status);
      rowLines.push_back(renderLine(cells[i + 1], columns, width, style, colour && rows[i].selected));
    }
  }

  const auto limit = static_cast<size_t>(height);
  std::vector<std::string> out = top;
  size_t notices = noticeLines.size();
  if (top.size() + rowLines.size() + notices <= limit) {
    out.insert(out.end(), rowLines.begin(), rowLines.end());
  } else {
    // Rows go first, from the bottom; then the oldest notices.
    const size_t shown = rowsShown(rowLines.size(), notices, height);
    // With height 10, 12 rows and 2 notices, 6 rows are shown: header, 6 rows, "+6 more" and 2
    // notices make 10 lines.
    out.insert(out.end(), rowLines.begin(), rowLines.begin() + static_cast<std::ptrdiff_t>(shown));
    if (shown < rowLines.size()) {
      out.push_back(TerminalText::padded(moreRows(rowLines.size() - shown), width));
    }
    // At height 1 the header and the count together are already too many. Cutting first also keeps
    // the subtraction on the next line from wrapping below zero.
    if (out.size() > limit) out.resize(limit);
    notices = std::min(notices, limit - out.size());
  }
  // Starts late enough to keep the last notices: with 3 of them and room for 1, only index 2 is
  // printed.
  for (size_t i = noticeLines.size() - notices; i < noticeLines.size(); ++i) {
    out.push_back(TerminalText::padded(noticeLines[i], width));
  }
  return out;
}

// Appended to one string: g++'s optimiser warns, wrongly, of an overlap in
// "+" + a temporary.
std::string moreRows(size_t count) {
  std::string line = "+";
  line += std::to_string(count);
  line += " more";
  return line;
}

size_t rowsShown(size_t rows, size_t notices, int height) {
  const auto limit = static_cast<size_t>(std::max(height, 0));
  // The same test as in renderTable, with 1 for the header; the two must agree on when everything
  // fits.
  if (1 + rows + notices <= limit) return rows;
  const size_t reserved = 1 + notices + 1;  // the header and "+N more"
  // The comparison guards the unsigned subtraction: a height of 3 with 2 notices reserves 4 lines,
  // so no row is shown.
  return limit > reserved ? std::min(rows, limit - reserved) : 0;
}

// Runs the same layout on the same cells as renderTable, so for a table with rows the answer
// matches what is drawn at that width.
bool showsActivity(const std::vector<TableRow>& rows, int width) {
  std::vector<Cells> cells = {headerCells()};
  for (const TableRow& row : rows) cells.push_back(rowCells(row));
  return std::ranges::any_of(layout(cells, width), [](const Column& column) { return column.field == Field::activity; });
}

}  // namespace vessamire::watch
