/*
 * Follows a plan that its ExitPlanMode request does not carry: the request names a transcript, a
 * plan_mode attachment in that transcript names a plan file, and the file's text becomes the
 * question. The helpers build transcript lines, requests and expected decisions as plain text.
 * Tests of PlanFile::latestPath hand such lines over directly, while those of PlanFile::text and
 * PermissionPrompt::make first write a transcript into a temporary directory, in most cases with a
 * plan file beside it. The cases cover which attachment counts, what happens when no plan can be
 * had, and the size limits on both files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "Prompts/PermissionPrompt.h"
#include "Prompts/PlanFile.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace planFileTests {

using testing::TemporaryDirectory;

// The inline request in the PlanFilePrompt test spells this same text with JSON escapes, so the
// two must change together.
const std::string planText =
    "# Tidy the shop\n\n1. Move the images to /srv/data\n2. Drop the old cache\n3. Run the tests\n";

// Transcript lines in the shape Claude Code writes them in plan mode.
std::string userLine(const std::string& text) {
  // The text goes into the JSON unescaped, so callers pass none with quotes, backslashes or line
  // breaks. The closing "\n" is an ordinary literal, not a raw one, and so a real line end.
  return R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":"/home/u/shop",)"
         R"("sessionId":"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f","version":"2.1.346","type":"user",)"
         R"("message":{"role":"user","content":")" + text + R"("},"uuid":"u-1","timestamp":"2026-03-02T09:14:05.120Z"})"
         "\n";
}

// The path is not escaped either. A sidechain line differs from a main one in its isSidechain
// member alone, so a test that passes true checks just that member.
std::string planModeLine(const std::string& planPath, bool sidechain = false) {
  // The std::string is needed: the conditional yields a plain pointer, and two pointers cannot be
  // joined with +.
  return R"({"parentUuid":"u-1","isSidechain":)" + std::string(sidechain ? "true" : "false") +
         R"(,"userType":"external","cwd":"/home/u/shop","sessionId":"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f",)"
         R"("version":"2.1.346","type":"attachment","attachment":{"type":"plan_mode","reminderType":"full",)"
         R"("isSubAgent":false,"planFilePath":")" + planPath + R"(","planExists":false},)"
         R"("uuid":"a-1","timestamp":"2026-03-02T09:14:05.180Z"})"
         "\n";
}

// The tool's input is empty, so no plan text can come from this line.
std::string exitPlanModeLine() {
  return R"({"parentUuid":"a-1","isSidechain":false,"type":"assistant","message":{"role":"assistant","content":[)"
         R"({"type":"tool_use","id":"toolu_9","name":"ExitPlanMode","input":{}}]},"uuid":"b-1"})"
         "\n";
}

// An empty transcript gives an empty transcript_path member, not a missing one; the
// NoTranscriptPath case relies on that.
std::string planRequest(const std::string& transcript) {
  return R"({"session_id":"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f","transcript_path":")" + transcript +
         R"(","cwd":"/home/u/shop","permission_mode":"plan","hook_event_name":"PermissionRequest",)"
         R"("tool_name":"ExitPlanMode","tool_input":{}})";
}

// Replies are compared as text, so the order of the members and the lack of spaces count: decision
// stands before hookEventName, and no line end follows.
std::string decisionLine(const std::string& decision) {
  return R"({"hookSpecificOutput":{"decision":)" + decision + R"(,"hookEventName":"PermissionRequest"}})";
}

// The lines are the transcript's content itself, not a path to it. An empty path means that no
// line in them names a plan file that counts.
struct PathCase {
  const char* name;
  std::string lines;
  std::optional<std::string> path;
  // GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
  // whole transcript.
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class PlanFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PlanFilePath, IsTheLatestPlanModeAttachments) {
  EXPECT_EQ(PlanFile::latestPath(GetParam().lines), GetParam().path);
}

// Most skipping cases put a good line for /p/a.md first and a line that must not count after it.
// The answer /p/a.md then shows that the later line neither replaces the earlier path nor ends the
// search. UnfinishedLastLineSkipped cuts off just the final line end: the JSON for /p/b.md is
// complete, yet it does not count without its line end. The names become parts of test names, so
// they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, PlanFilePath,
    ::testing::ValuesIn(std::vector<PathCase>{
        PathCase{"One", userLine("Plan it") + planModeLine("/p/a.md") + exitPlanModeLine(), "/p/a.md"},
        PathCase{"LatestWins", planModeLine("/p/a.md") + userLine("again") + planModeLine("/p/b.md"), "/p/b.md"},
        PathCase{"None", userLine("Plan it") + exitPlanModeLine(), std::nullopt},
        PathCase{"Empty", "", std::nullopt},
        PathCase{"SideConversationSkipped", planModeLine("/p/a.md") + planModeLine("/p/agent.md", true), "/p/a.md"},
        PathCase{"RelativeSkipped", planModeLine("/p/a.md") + planModeLine("plans/b.md"), "/p/a.md"},
        PathCase{"OtherAttachmentSkipped",
                 planModeLine("/p/a.md") +
                     R"({"type":"attachment","attachment":{"type":"todo","planFilePath":"/p/b.md"}})" "\n",
                 "/p/a.md"},
        PathCase{"NotAnAttachmentLine",
                 planModeLine("/p/a.md") +
                     R"({"type":"user","attachment":{"type":"plan_mode","planFilePath":"/p/b.md"}})" "\n",
                 "/p/a.md"},
        PathCase{"PathNotAString",
                 planModeLine("/p/a.md") +
                     R"({"type":"attachment","attachment":{"type":"plan_mode","planFilePath":["/p/b.md"]}})" "\n",
                 "/p/a.md"},
        PathCase{"BrokenLineSkipped", planModeLine("/p/a.md") + R"({"type":"attachment","planFilePath":)" "\n",
                 "/p/a.md"},
        PathCase{"UnfinishedLastLineSkipped",
                 planModeLine("/p/a.md") + planModeLine("/p/b.md").substr(0, planModeLine("/p/b.md").size() - 1),
                 "/p/a.md"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plan from its plan file makes the same question as the plan sent
// inline, and the same decisions: the input goes back as it came.
TEST(PlanFilePrompt, ShowsThePlanFileOfAnExitPlanModeWithoutAPlan) {
  TemporaryDirectory directory;
  const std::string plan = directory.write("plans/tidy-shop.md", planText);
  const std::string transcript =
      directory.write("t.jsonl", userLine("Plan the tidy-up") + planModeLine(plan) + exitPlanModeLine());
  // The text comes back byte for byte, with heading and final line end; the split into header and
  // body happens later, in the prompt.
  EXPECT_EQ(PlanFile::text(transcript), planText);

  const auto prompt = PermissionPrompt::make(planRequest(transcript), 7);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->tool, PermissionPrompt::Tool{PermissionPrompt::Plan{}});
  // The plan that was found goes into the question and not into the tool input, which is why the
  // allow decision below returns an empty object.
  EXPECT_EQ(prompt->toolInput, "{}");
  const auto sentInline = PermissionPrompt::make(
      R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"ExitPlanMode","tool_input":{"plan":)"
      R"("# Tidy the shop\n\n1. Move the images to /srv/data\n2. Drop the old cache\n3. Run the tests\n"}})",
      7);
  ASSERT_TRUE(sentInline.has_value());
  EXPECT_EQ(prompt->question, sentInline->question);
  ASSERT_EQ(prompt->question.parts.size(), 1u);
  // The first line loses its "# " and becomes the header; the blank line after it and the final
  // line end belong to neither part.
  EXPECT_EQ(prompt->question.parts[0].header, "Tidy the shop");
  EXPECT_EQ(prompt->question.parts[0].text, "1. Move the images to /srv/data\n2. Drop the old cache\n3. Run the tests");
  EXPECT_EQ(prompt->summary(), "Plan ready for review");

  // Option 0 approves and option 1 keeps planning; the second sends a message for the agent in
  // place of an input.
  EXPECT_EQ(prompt->reply({PermissionPrompt::Options{{0}}}),
            decisionLine(R"({"behavior":"allow","updatedInput":{}})"));
  EXPECT_EQ(prompt->reply({PermissionPrompt::Options{{1}}}),
            decisionLine(R"({"behavior":"deny","message":"The user wants to keep planning. )"
                         R"(Ask what to change in the plan."})"));
}

// Whatever keeps the plan file from being read, the question still stands
// and says where the plan is.
struct UnreadableCase {
  const char* name;
  // Prepares the directory and returns the hook's transcript path.
  std::function<std::string(const TemporaryDirectory&)> prepare;
  // Read, but holding no plan.
  bool planFileRead = false;
  friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

class PlanFileUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(PlanFileUnreadable, LeavesAQuestionSayingThePlanIsInTheTerminal) {
  TemporaryDirectory directory;
  const std::string transcript = GetParam().prepare(directory);
  // Two failures are kept apart here: no text at all, and a file that was read but holds only
  // white space. Both must lead to the same question below.
  EXPECT_EQ(PlanFile::text(transcript).has_value(), GetParam().planFileRead);
  const auto prompt = PermissionPrompt::make(planRequest(transcript), 0);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->tool, PermissionPrompt::Tool{PermissionPrompt::Plan{}});
  EXPECT_EQ(prompt->question.kind, AgentQuestion::Kind::plan);
  ASSERT_EQ(prompt->question.parts.size(), 1u);
  EXPECT_EQ(prompt->question.parts[0].text, "The plan is in Claude Code's terminal.");
  EXPECT_EQ(prompt->question.parts[0].header, std::nullopt);
  EXPECT_EQ(prompt->question.parts[0].options, PermissionPrompt::planOptions());
  // Approval works without the plan's text, since the reply needs only the request's own input.
  EXPECT_EQ(prompt->reply({PermissionPrompt::Options{{0}}}),
            decisionLine(R"({"behavior":"allow","updatedInput":{}})"));
}

// Names the plan without creating it. The transcript has the same file name each time, so a second
// call in one directory replaces the first one's.
std::string transcriptNaming(const TemporaryDirectory& directory, const std::string& plan) {
  return directory.write("t.jsonl", userLine("Plan it") + planModeLine(plan) + exitPlanModeLine());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanFileUnreadable,
    ::testing::ValuesIn(std::vector<UnreadableCase>{
        UnreadableCase{"PlanFileMissing",
                       [](const TemporaryDirectory& d) { return transcriptNaming(d, d / "plans/gone.md"); }},
        UnreadableCase{"PlanFileOfOneMebibyte",
                       [](const TemporaryDirectory& d) {
                         // This is 2^20 bytes, one more than the largest plan that the
                         // PlanFileText test reads whole.
                         return transcriptNaming(d, d.write("plans/big.md", std::string(1'048'576, 'p')));
                       }},
        UnreadableCase{"PlanFileADirectory",
                       [](const TemporaryDirectory& d) {
                         std::filesystem::create_directories(d / "plans/folder.md");
                         return transcriptNaming(d, d / "plans/folder.md");
                       }},
        UnreadableCase{"PlanFileAPipe",
                       [](const TemporaryDirectory& d) {
                         // mkfifo makes no parent folders, so the folder has to exist first.
                         // Nobody writes to this pipe, so a plain blocking open for reading would
                         // hang the test.
                         std::filesystem::create_directories(d / "plans");
                         // EXPECT, because a fatal ASSERT returns without a value and would not
                         // compile in a lambda that returns a string.
                         EXPECT_EQ(::mkfifo((d / "plans/pipe.md").c_str(), 0600), 0);
                         return transcriptNaming(d, d / "plans/pipe.md");
                       }},
        UnreadableCase{"PlanFileEmpty",
                       [](const TemporaryDirectory& d) { return transcriptNaming(d, d.write("plans/e.md", " \n")); },
                       true},
        UnreadableCase{"TranscriptNamesNone",
                       [](const TemporaryDirectory& d) {
                         return d.write("t.jsonl", userLine("Plan it") + exitPlanModeLine());
                       }},
        UnreadableCase{"TranscriptMissing", [](const TemporaryDirectory& d) { return d / "missing.jsonl"; }},
        UnreadableCase{"NoTranscriptPath", [](const TemporaryDirectory&) { return std::string(); }}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanFileText, ReadsAPlanJustUnderTheLimitWholeAndFollowsLinks) {
  TemporaryDirectory directory;
  const std::string largest = std::string(1'048'575, 'p');
  const std::string plan = directory.write("plans/large.md", largest);
  EXPECT_EQ(PlanFile::text(transcriptNaming(directory, plan)), largest);

  // The transcript names the link this time, and the text must be that of the file it points to.
  ASSERT_TRUE(testing::makeSymbolicLink(plan, directory / "plans/link.md"));
  EXPECT_EQ(PlanFile::text(transcriptNaming(directory, directory / "plans/link.md")), largest);
}

// Only the transcript's end is searched; a line cut by the window's start
// is not taken for a whole one.
TEST(PlanFileText, SearchesTheTranscriptsEndOnly) {
  TemporaryDirectory directory;
  const std::string early = directory.write("plans/early.md", "# Early\nstep");
  const std::string late = directory.write("plans/late.md", "# Late\nstep");
  const std::string planLine = planModeLine(late);
  const std::string transcript =
      directory.write("t.jsonl", planModeLine(early) + userLine(std::string(200, 'x')) + planLine);
  // The plan line is the last in the file, so a tail of exactly its size starts on its first byte.
  // A line that begins right at the window's start counts as whole.
  EXPECT_EQ(PlanFile::text(transcript, {.transcriptTail = planLine.size()}), "# Late\nstep");
  // One byte less cuts off the opening brace. The early plan lies before the window and is no
  // fallback, so nothing is found.
  EXPECT_EQ(PlanFile::text(transcript, {.transcriptTail = planLine.size() - 1}), std::nullopt);

  // The plan line need not be the last one: with the default tail, the search passes over the new
  // line and finds it.
  directory.append("t.jsonl", userLine("no plan here"));
  EXPECT_EQ(PlanFile::text(transcript), "# Late\nstep");
}

}  // namespace planFileTests
}  // namespace
}  // namespace vessamire
