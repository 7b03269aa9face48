/*
 * Pins how session rows become the lines of a terminal table. The tests build TableRow values,
 * directly or from a panel row through tableRow, and hand them to renderTable with notices, a
 * width, a height and a colour switch; it returns one string per line, header first, then rows,
 * then notices. The expected lines fix how columns are dropped and cut, how lines give way to a
 * small height, and how agents' text is stripped of control sequences. The tests share no changing
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/TerminalText.h"
#include "SessionTable.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionTableTests {

using Status = AgentPanelModel::Status;

TableRow makeRow(AgentKind kind, Status status, std::string project, double seconds, std::string text,
                 int64_t subAgents = 0, int64_t working = 0) {
  // Braces evaluate from left to right, so the id is built from the project before the project is
  // moved from. Rows with the same project get the same id.
  return TableRow{"id-" + project, kind, status, std::move(project), seconds, std::move(text), subAgents, working};
}

std::vector<TableRow> fourStatuses() {
  return {makeRow(AgentKind::claudeCode, Status::working, "vessamire", 42, "Editing Parser.cpp", 3, 1),
          makeRow(AgentKind::codex, Status::waiting, "lumbra", 125, "Run the migrations?"),
          makeRow(AgentKind::pi, Status::idle, "notes", 3, "", 2, 0),
          makeRow(AgentKind::cursor, Status::ended, "site", 7200, "")};
}

TEST(SessionTable, ShowsEveryStatusInItsColumns) {
  // Times shrink to one unit: 42 seconds show as 42s, 125 as 2m, 7200 as 2h, while 3 seconds show
  // as "now". A column is as wide as its widest cell or its heading, with two blanks between
  // columns and blanks up to column 80.
  const std::vector<std::string> expected = {
      "AGENT        PROJECT    STATUS           FOR  SUB  ACTIVITY                     ",
      "Claude Code  vessamire  working          42s  1/3  Editing Parser.cpp           ",
      "Codex        lumbra     waiting for you  2m        Run the migrations?          ",
      "Pi           notes      idle             now  2                                 ",
      "Cursor       site       ended            2h                                     ",
      "12:01 Codex in lumbra is waiting for you                                        ",
  };
  EXPECT_EQ(renderTable(fourStatuses(), {"12:01 Codex in lumbra is waiting for you"}, 80, 24, false), expected);
}

TEST(SessionTable, SaysSoWhenThereAreNoSessions) {
  // With no rows the header is left out and a sentence takes the table's place; the notices still
  // follow it.
  EXPECT_EQ(renderTable({}, {"note"}, 32, 10, true),
            (std::vector<std::string>{"No agent sessions right now.    ", "note                            "}));
  // Ten columns hold nine characters of the sentence, the last of them a blank, and the ellipsis.
  EXPECT_EQ(renderTable({}, {}, 10, 10, false), (std::vector<std::string>{"No agent …"}));
}

// The row kept here is compared with the Codex row, the second one, whose "waiting for you" is the
// longest status.
struct NarrowCase {
  int width;
  std::string header;
  std::string firstRow;
};

class SessionTableNarrow : public ::testing::TestWithParam<NarrowCase> {};

// The activity goes first, then the sub-agents, the time, the agent; the
// status stays.
TEST_P(SessionTableNarrow, DropsColumnsInOrder) {
  const auto& c = GetParam();
  const auto lines = renderTable(fourStatuses(), {}, c.width, 10, false);
  // Header and four rows; fatal, because the indexing below would otherwise read past the end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], c.header);
  EXPECT_EQ(lines[2], c.firstRow);
}

// The columns before the activity take 51 with their gaps (11, 9, 15, 3 and 3, plus five gaps of
// 2). Width 63 leaves 12 for the activity, which is still shown; 62 leaves 11, and it goes. Up to
// the sub-agents 49 are needed, up to the time 44, and agent, project and status need 39, so 48,
// 43 and 38 each lose one more column. At 20 the project shrinks to 3, at 16 it goes, and at 10
// the status itself is cut.
INSTANTIATE_TEST_SUITE_P(
    Widths, SessionTableNarrow,
    ::testing::ValuesIn(std::vector<NarrowCase>{
        NarrowCase{63, "AGENT        PROJECT    STATUS           FOR  SUB  ACTIVITY    ",
                   "Codex        lumbra     waiting for you  2m        Run the mig…"},
        NarrowCase{62, "AGENT        PROJECT    STATUS           FOR  SUB             ",
                   "Codex        lumbra     waiting for you  2m                   "},
        NarrowCase{48, "AGENT        PROJECT    STATUS           FOR    ",
                   "Codex        lumbra     waiting for you  2m     "},
        NarrowCase{43, "AGENT        PROJECT    STATUS             ",
                   "Codex        lumbra     waiting for you    "},
        NarrowCase{38, "PROJECT    STATUS                     ",
                   "lumbra     waiting for you            "},
        NarrowCase{20, "PR…  STATUS         ", "lu…  waiting for you"},
        NarrowCase{16, "STATUS          ", "waiting for you "},
        NarrowCase{10, "STATUS    ", "waiting f…"}}));

TEST(SessionTable, EveryLineTakesTheWholeWidth) {
  // In these strings the number of bytes and the number of screen columns differ, so padding by
  // length would give lines of the wrong width.
  const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x97\xE3\x83\xAD";
  const std::string emoji = "\xF0\x9F\x9A\x80\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 launch";
  std::vector<TableRow> rows = fourStatuses();
  // With 12 of 12 at work the sub-agent cell is wider than its heading, so that column has to grow
  // as well.
  rows.push_back(makeRow(AgentKind::openCode, Status::working, cjk, 90000, cjk + " " + cjk + " " + cjk, 12, 12));
  rows.push_back(makeRow(AgentKind::grokBot, Status::waiting, emoji, 59, emoji + " e\xCC\x81" + emoji));
  rows.push_back(makeRow(AgentKind::warp, Status::idle, "a-very-long-project-name-indeed", 600, "x"));
  const std::vector<std::string> notices = {"\xE9\x80\x9A\xE7\x9F\xA5 " + emoji, "plain notice"};
  // Colour adds bytes to the status that take no column on screen, so a line must measure the same
  // with it and without it.
  for (const bool colour : {false, true}) {
    for (const int width : {20, 40, 80, 200}) {
      const auto lines = renderTable(rows, notices, width, 100, colour);
      // A height of 100 leaves room for the header, seven rows and two notices, so nothing is cut
      // here.
      ASSERT_EQ(lines.size(), 1 + rows.size() + notices.size());
      for (const std::string& line : lines) {
        EXPECT_EQ(TerminalText::columns(line), width) << "width " << width << ": " << line;
      }
      // However narrow, the status is shown.
      EXPECT_NE(lines[4].find("ended"), std::string::npos) << width;
    }
  }
  const auto wide = renderTable(rows, {}, 200, 100, false);
  // Even at 200 columns a project name is held to 24: 23 characters and the ellipsis. The 45
  // counts bytes, and the ellipsis takes three of them: 13 up to the project, 26 for it, 6 for the
  // gap and "idle".
  EXPECT_EQ(wide[7].substr(0, 45), "Warp         a-very-long-project-nam\xE2\x80\xA6  idle");
}

TEST(SessionTable, AgentTextNeverReachesTheTerminalAsEscapes) {
  // The second text is written as two literals because a hex escape takes in every hex digit after
  // it, and the "2" would become part of the escape.
  const std::vector<TableRow> rows = {
      makeRow(AgentKind::claudeCode, Status::waiting, "evil\x1b]0;pwned\x07", 12, "\x1b[2Jwipe\x1b]52;c;eA==\x07 this"),
      makeRow(AgentKind::codex, Status::working, "tab\there\r\n", 5, "\xC2\x9B" "2Jmore\xE2\x80\xAE txt")};
  const std::vector<std::string> notices = {"notice \x1b[31mred\x1b[0m\x07"};
  const auto lines = renderTable(rows, notices, 80, 24, false);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and fail the comparison.
    for (const char byte : line) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << line;
    // Sanitising a finished line again must change nothing, so no sequence may be left in it or
    // arise from joining the cells.
    EXPECT_EQ(TerminalText::sanitized(line), line);
  }
  // A whole sequence goes with its payload, not just its escape byte: "pwned" and the part between
  // the escape and the bell are gone from both cells.
  EXPECT_EQ(lines[1], "Claude Code  evil        waiting for you  12s       wipe this                   ");
  // The tab becomes a single blank, and the line ending at the end of the project name leaves
  // nothing behind.
  EXPECT_EQ(lines[2], "Codex        tab here    working          5s        more txt                    ");
  EXPECT_EQ(lines[3].substr(0, 12), "notice red  ");
}

TEST(SessionTable, ColourWrapsTheStatusWordOnly) {
  // Each style is paired with the table line that holds its status, in the order of fourStatuses.
  const struct {
    size_t line;
    std::string word;
    std::string style;
  } cases[] = {{1, "working", "\x1b[32m"},
               {2, "waiting for you", "\x1b[1;33m"},
               {3, "idle", "\x1b[2m"},
               {4, "ended", "\x1b[90m"}};
  const auto plain = renderTable(fourStatuses(), {"notice"}, 80, 24, false);
  const auto coloured = renderTable(fourStatuses(), {"notice"}, 80, 24, true);
  ASSERT_EQ(coloured.size(), plain.size());
  EXPECT_EQ(coloured[0], plain[0]);
  EXPECT_EQ(coloured[5], plain[5]);
  for (const auto& c : cases) {
    // The coloured line is derived from the plain one by wrapping the word alone. The blanks that
    // pad the status column therefore have to stay outside the style, and every other byte has to
    // stay the same.
    std::string expected = plain[c.line];
    const size_t at = expected.find(c.word);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, c.word.size(), c.style + c.word + "\x1b[0m");
    EXPECT_EQ(coloured[c.line], expected);
  }
}

TEST(SessionTable, HeightCutsRowsFromTheBottomFirst) {
  std::vector<TableRow> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back(makeRow(AgentKind::pi, Status::working, "p" + std::to_string(i), 0, ""));
  const std::vector<std::string> notices = {"first", "second"};
  const auto firstColumns = [&](int height) {
    std::vector<std::string> starts;
    for (const std::string& line : renderTable(rows, notices, 50, height, false)) {
      // Cuts the padding so that the expected lines stay short. On a line of blanks the search
      // gives npos, and adding 1 wraps it to 0, which yields an empty string.
      starts.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return starts;
  };
  const std::string header = "AGENT  PROJECT  STATUS   FOR  SUB  ACTIVITY";
  const std::string row1 = "Pi     p1       working  now", row2 = "Pi     p2       working  now";
  const std::string row5 = "Pi     p5       working  now";
  using Lines = std::vector<std::string>;
  EXPECT_EQ(firstColumns(8), (Lines{header, row1, row2, "Pi     p3       working  now",
                                   "Pi     p4       working  now", row5, "first", "second"}));
  // Header and notices take three of the six lines. The other three hold two rows and the line
  // that counts the missing ones, so three of five are hidden, not two.
  EXPECT_EQ(firstColumns(6), (Lines{header, row1, row2, "+3 more", "first", "second"}));
  EXPECT_EQ(firstColumns(4), (Lines{header, "+5 more", "first", "second"}));
  // Once no row is left, the notices give way from the front and the last one stays; at height 1
  // the header alone remains.
  EXPECT_EQ(firstColumns(3), (Lines{header, "+5 more", "second"}));
  EXPECT_EQ(firstColumns(1), (Lines{header}));
  EXPECT_TRUE(renderTable(rows, notices, 40, 0, false).empty());
  EXPECT_TRUE(renderTable(rows, notices, 0, 10, false).empty());
}

AgentPanelModel::Row panelRow(Status status, std::optional<AgentQuestion> question) {
  AgentPanelModel::Row row;
  row.id = "claude-code:1";
  row.kind = AgentKind::claudeCode;
  row.title = "vessamire";
  row.status = status;
  // The fallback text: it shows up in a table row when there is no question to tell.
  row.detail = "Ran npm test";
  row.question = std::move(question);
  return row;
}

TEST(SessionTable, RowTellsWhatIsAsked) {
  // The second part is there to be ignored: no expected text below contains it, so the first part
  // alone is told.
  const auto ask = [](AgentQuestion::Kind kind, std::optional<std::string> header, std::string text) {
    return AgentQuestion::make(kind, {AgentQuestion::Part{std::move(header), std::move(text), {}, false, false},
                                      AgentQuestion::Part{std::nullopt, "second part", {}, false, false}});
  };
  // A question shows its text without the header, while a permission and a plan put the header in
  // front, unless both are the same. The unfinished sequence after "Bash" would swallow the text
  // if the two were joined before sanitising, and a header with nothing left brings no colon.
  const struct {
    Status status;
    std::optional<AgentQuestion> question;
    std::string text;
  } cases[] = {
      {Status::waiting, ask(AgentQuestion::Kind::question, "Auth", "Which auth method?"), "Which auth method?"},
      {Status::waiting, ask(AgentQuestion::Kind::permission, "Bash", "rm -rf build"), "Bash: rm -rf build"},
      {Status::waiting, ask(AgentQuestion::Kind::plan, "Refactor", "1. Split the parser"),
       "Refactor: 1. Split the parser"},
      {Status::waiting, ask(AgentQuestion::Kind::plan, "Refactor", "Refactor"), "Refactor"},
      // A header is made safe before the text is joined to it.
      {Status::waiting, ask(AgentQuestion::Kind::permission, "Bash\x1b]0;x", "rm -rf build"), "Bash: rm -rf build"},
      {Status::waiting, ask(AgentQuestion::Kind::permission, "\x1b[31m", "rm -rf build"), "rm -rf build"},
      {Status::waiting, std::nullopt, "Ran npm test"},
      {Status::working, std::nullopt, "Ran npm test"},
  };
  for (const auto& c : cases) {
    // The seconds come from the caller, not from the panel row.
    const TableRow row = tableRow(panelRow(c.status, c.question), 30);
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.project, "vessamire");
    EXPECT_EQ(row.status, c.status);
    EXPECT_EQ(row.statusSeconds, 30);
    EXPECT_EQ(row.subAgents, 0);
  }

  AgentPanelModel::Row quiet = panelRow(Status::idle, std::nullopt);
  quiet.detail.reset();
  // The first number is the count of sub-agents, the second how many of them work; the table row
  // takes over both.
  quiet.subAgents = AgentPanelModel::SubAgents{4, 1, {}, 0, 0, {}};
  const TableRow row = tableRow(quiet, 0);
  EXPECT_EQ(row.text, "");
  EXPECT_EQ(row.subAgents, 4);
  EXPECT_EQ(row.workingSubAgents, 1);
  EXPECT_EQ(row.id, "claude-code:1");
}

TEST(SessionTable, SubAgentColumnCountsWorkingOfAll) {
  // A default row has no sub-agents and gives an empty cell rather than a zero.
  TableRow row;
  EXPECT_EQ(subAgentText(row), "");
  row.subAgents = 3;
  // With none at work the total stands alone instead of "0/3".
  EXPECT_EQ(subAgentText(row), "3");
  row.workingSubAgents = 1;
  EXPECT_EQ(subAgentText(row), "1/3");
}

}  // namespace sessionTableTests
}  // namespace
}  // namespace vessamire::watch
