// The text of lumbra-watch's live table: a header, one line per session
// (agent, project, status, how long it has had it, sub-agents, what it asks
// or last did), then the caller's notices. Every line takes exactly `width`
// columns. All an agent wrote passes TerminalText::sanitized, so the only
// escape sequences on the screen are the table's own status colours.
// Pure: no I/O, no clock; any width and height give a defined result.
//
//   auto lines = renderTable(rows, notices, 80, 24, /*colour*/ true);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Sessions/AgentKind.h"

namespace vessamire::watch {

struct TableRow {
  std::string id;
  AgentKind kind = AgentKind::claudeCode;
  AgentPanelModel::Status status = AgentPanelModel::Status::working;
  std::string project;
  double statusSeconds = 0;  // how long the row has had this status
  std::string text;          // the question, else the last activity's summary; may be empty
  int64_t subAgents = 0;
  int64_t workingSubAgents = 0;
  bool selected = false;  // the row the user's keys act on: shown in reverse with colour
  bool operator==(const TableRow&) const = default;
};

// The part's text after its header and `separator` ("Unit: Which unit
// …?"), or the text alone where the header is absent, blank once made safe
// or the text itself. The header is made safe on its own: a sequence it
// leaves open ends with it rather than swallowing the text.
std::string headedText(const AgentQuestion::Part& part, std::string_view separator);

// The panel's row as a table row. The text is what a waiting row asks (the
// first part's text; for a plan or a permission, its header first, as in
// "Bash: npm test"), else the row's detail, else "".
TableRow tableRow(const AgentPanelModel::Row& row, double statusSeconds);

// "working", "waiting for you", "idle", "ended".
std::string_view statusWord(AgentPanelModel::Status status);

// The sub-agent column: "" for none, "3" for three none of which works,
// "1/3" for one of three working.
std::string subAgentText(const TableRow& row);

// The screen's lines, at most `height` of them, each exactly `width`
// columns (none when either is <= 0). Columns are sized to their content,
// the project to at most 24 columns; a narrow screen drops the activity
// first, then the sub-agent and time columns, then the agent, keeping the
// status. No rows give the line "No agent sessions right now.". The notices
// (most recent last) follow the rows. When the lines exceed `height`, rows
// go first from the bottom behind a "+N more" line, the header and the last
// notices staying. With `colour` the status word alone is wrapped in SGR.
std::vector<std::string> renderTable(const std::vector<TableRow>& rows, const std::vector<std::string>& noticeLines,
                                     int width, int height, bool colour);

// What the table says of `count` rows that do not fit: "+3 more".
std::string moreRows(size_t count);

// How many of `rows` rows renderTable shows above `notices` notice lines
// in `height` lines: every row where all fit, else those that leave the
// header, "+N more" and the notices their lines (none where nothing is left).
size_t rowsShown(size_t rows, size_t notices, int height);

// Whether a table of these rows `width` columns wide shows their activity
// (what a waiting row asks), which a narrow screen drops first.
bool showsActivity(const std::vector<TableRow>& rows, int width);

}  // namespace vessamire::watch
