/*
 * Checks the title, the body and the equality of an attention notice, which are derived from its
 * agent kind, its optional project and its reason. The title and body tests loop over tables of
 * cases, and all tests build their notices through one helper that fixes the remaining fields.
 * Text outside ASCII is spelled as UTF-8 bytes, so the expected strings do not depend on the
 * encoding of the source.
 */
#include <gtest/gtest.h>

#include <string>

#include "Notifications/AttentionNotice.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace attentionNoticeTests {

using attentionReason::Question;
using attentionReason::TurnFinished;

// Id, session and time are constant, so two calls with equal arguments give equal notices. The
// equality test relies on this.
AttentionNotice notice(AgentKind kind, std::optional<std::string> project, AttentionNotice::Reason reason) {
  return AttentionNotice{"act", "session", kind, std::move(project), std::move(reason), 12.5};
}

// Appends whole pieces, so a character of several bytes is never split. A count of 0 gives an
// empty string.
std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct TitleCase {
  AgentKind kind;
  bool finished;
  const char* title;
};

TEST(AttentionNotice, TitleNamesTheAgentForEveryKind) {
  const TitleCase cases[] = {
      {AgentKind::claudeCode, false, "Claude Code needs you"}, {AgentKind::claudeCode, true, "Claude Code finished"},
      {AgentKind::codex, false, "Codex needs you"},             {AgentKind::codex, true, "Codex finished"},
      {AgentKind::openCode, false, "OpenCode needs you"},       {AgentKind::openCode, true, "OpenCode finished"},
      {AgentKind::cursor, false, "Cursor needs you"},           {AgentKind::cursor, true, "Cursor finished"},
      {AgentKind::grokBot, false, "Grok Bot needs you"},        {AgentKind::grokBot, true, "Grok Bot finished"},
      {AgentKind::warp, false, "Warp needs you"},               {AgentKind::warp, true, "Warp finished"},
      {AgentKind::pi, false, "Pi needs you"},                   {AgentKind::pi, true, "Pi finished"},
  };
  for (const auto& c : cases) {
    // Naming the Reason type in both arms gives the conditional operator one common type.
    const AttentionNotice::Reason reason =
        c.finished ? AttentionNotice::Reason(TurnFinished{}) : AttentionNotice::Reason(Question{"why"});
    // Neither the project "p" nor the text "why" occurs in an expected title: only the kind and
    // the sort of reason count.
    EXPECT_EQ(notice(c.kind, "p", reason).title(), c.title);
  }
}

struct BodyCase {
  const char* name;
  std::optional<std::string> project;
  AttentionNotice::Reason reason;
  std::string body;
};

TEST(AttentionNotice, BodyShortensTheReasonAndPrefixesTheProject) {
  const std::string hundred = repeated("a", 100);
  const std::string hundredOne = repeated("b", 101);
  // Family emoji: one user-perceived character of several scalars.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  // The limit is 100 user-perceived characters with the ellipsis included: 101 letters become 99
  // plus "\xE2\x80\xA6", while 100 stay whole. The project prefix is added after the cut and does
  // not count. One family emoji takes 18 bytes, so 100 of them are 1800 bytes and still fit. Blank
  // text reads like absent text, and an empty project like none.
  const BodyCase cases[] = {
      {"absent text, project", "vessamire", Question{std::nullopt}, "vessamire: Waiting for your answer"},
      {"blank text, no project", std::nullopt, Question{"  \n\t \r\n  "}, "Waiting for your answer"},
      {"empty text, empty project", "", Question{""}, "Waiting for your answer"},
      {"finished, project", "vessamire", TurnFinished{}, "vessamire: Ready for your next prompt"},
      {"finished, empty project", "", TurnFinished{}, "Ready for your next prompt"},
      {"finished, no project", std::nullopt, TurnFinished{}, "Ready for your next prompt"},
      {"collapses white space", std::nullopt, Question{"  Allow\n\nthe   edit\t of\r\nmain.swift?  "},
       "Allow the edit of main.swift?"},
      {"exactly the limit", std::nullopt, Question{hundred}, hundred},
      {"one over the limit", std::nullopt, Question{hundredOne}, repeated("b", 99) + "\xE2\x80\xA6"},
      {"prefix after the cut", "proj", Question{hundredOne}, "proj: " + repeated("b", 99) + "\xE2\x80\xA6"},
      {"characters, not bytes", std::nullopt, Question{repeated(family, 100)}, repeated(family, 100)},
      {"cut by characters", std::nullopt, Question{repeated(family, 101)},
       repeated(family, 99) + "\xE2\x80\xA6"},
  };
  for (const auto& c : cases) {
    // The case name is printed on failure, since the bodies alone would not identify the row.
    EXPECT_EQ(notice(AgentKind::codex, c.project, c.reason).body(), c.body) << c.name;
  }
}

TEST(AttentionNotice, ComparesEveryField) {
  const AttentionNotice base = notice(AgentKind::codex, "p", Question{std::nullopt});
  EXPECT_EQ(base, notice(AgentKind::codex, "p", Question{std::nullopt}));
  // Absent and empty text give the same body but remain different notices.
  EXPECT_NE(base, notice(AgentKind::codex, "p", Question{""}));
  EXPECT_NE(base, notice(AgentKind::codex, "p", TurnFinished{}));
  EXPECT_NE(base, notice(AgentKind::pi, "p", Question{std::nullopt}));
  EXPECT_NE(base, notice(AgentKind::codex, std::nullopt, Question{std::nullopt}));
  // The helper fixes time and id, so these two are varied on copies.
  AttentionNotice later = base;
  later.occurredAt = 13;
  EXPECT_NE(base, later);
  AttentionNotice otherID = base;
  otherID.id = "act2";
  EXPECT_NE(base, otherID);
}

}  // namespace attentionNoticeTests
}  // namespace
}  // namespace vessamire
