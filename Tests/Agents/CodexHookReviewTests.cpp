/*
 * Checks how Codex's TOML config is turned into marks of a hook review. Text goes through parse,
 * or a file through read, into a map of marks by key, and isReviewed then answers for one key.
 * That key joins the hooks file, the event's label and two positions. Input that can't be used
 * ends in an unreviewed answer, not in an error the caller has to handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Agents/CodexHookReview.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace codexHookReviewTests {

using testing::TemporaryDirectory;

// Must stand before the sample config, which is joined from it at start-up: objects of one source
// file are initialised in the order they are defined.
const std::string hash = "sha256:34637d171b45f4595a9a8f510e6091670f0e98e4f14c6581b6a4fd947cc49cd5";

// A user's config.toml as Codex leaves it after a /hooks review, beside its
// other settings.
const std::string reviewed = R"(model = "gpt-5.5"

[projects."/home/u/work"]
trust_level = "trusted"

[hooks.state."/home/u/.codex/hooks.json:session_start:0:0"]
trusted_hash = ")" + hash + R"("

[hooks.state."/home/u/.codex/hooks.json:stop:1:0"]
trusted_hash = ")" + hash + R"("
enabled = true

[hooks.state."/home/u/.codex/hooks.json:pre_tool_use:0:0"]
trusted_hash = ")" + hash + R"("
enabled = false

[hooks.state."/home/u/.codex/hooks.json:post_tool_use:0:0"]
enabled = true

[hooks.state."/home/u/.codex/hooks.json:interrupt:0:0"]
trusted_hash = ""

[hooks.state."/home/u/.codex/hooks.json:session_end:0:0"]
trusted_hash = 7

[hooks.state."/home/u/.codex/hooks.json:stop:2:0"]
trusted_hash = "sha256:1"
enabled = "false"

[hooks.state."/home/u/.codex/hooks.json:stop:3:0"]
trusted_hash = "sha256:1"
enabled = 0

[hooks.state."/home/u/.codex/hooks.json:stop:4:0"]
trusted_hash = "sha256:1"
enabled = 1

[hooks.state."/home/u/.codex/hooks.json:stop:5:0"]
trusted_hash = "sha256:1"
enabled = 'no'

[notice]
hide_full_access_warning = true
)";

// The sample holds ten hook tables but gives six marks: the four whose enabled is a string or a
// number are dropped whole. A table with a missing, empty or non-string hash still counts as a
// mark, though isReviewed says no for it.
TEST(CodexHookReview, ReadsTheMarksOfCodexsReviewAmongItsOtherSettings) {
  const auto review = CodexHookReview::parse(reviewed);
  EXPECT_EQ(review.marks().size(), 6u);
  EXPECT_EQ(review.marks().at("/home/u/.codex/hooks.json:pre_tool_use:0:0"),
            (CodexHookReview::Mark{hash, false}));
  struct Case {
    std::string key;
    bool reviewed;
  };
  const std::vector<Case> cases = {
      {"/home/u/.codex/hooks.json:session_start:0:0", true},
      {"/home/u/.codex/hooks.json:stop:1:0", true},
      {"/home/u/.codex/hooks.json:stop:0:0", false},          // no mark at that position
      {"/home/u/.codex/hooks.json:pre_tool_use:0:0", false},  // turned off
      {"/home/u/.codex/hooks.json:post_tool_use:0:0", false},  // never trusted
      {"/home/u/.codex/hooks.json:interrupt:0:0", false},     // empty hash
      {"/home/u/.codex/hooks.json:session_end:0:0", false},   // not a string
      {"/home/u/.codex/hooks.json:stop:2:0", false},          // enabled not a boolean: no mark
      {"/home/u/.codex/hooks.json:stop:3:0", false},
      {"/home/u/.codex/hooks.json:stop:4:0", false},
      {"/home/u/.codex/hooks.json:stop:5:0", false},
      {"/other/hooks.json:session_start:0:0", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.key);
    EXPECT_EQ(review.isReviewed(each.key), each.reviewed);
  }
}

// Marks are found by their place, hooks then state then key, however TOML spells the tables. No
// enabled is given here, and its absence counts as on.
TEST(CodexHookReview, InlineTablesAreTheSameMarks) {
  const auto review = CodexHookReview::parse(
      "hooks = { state = { \"/h/hooks.json:stop:0:0\" = { trusted_hash = \"" + hash + "\" } } }\n");
  EXPECT_TRUE(review.isReviewed("/h/hooks.json:stop:0:0"));
}

// The first three texts begin with a complete, valid mark, so a reader that kept what it had
// before the error would answer true. The last one adds its null byte as a separate string because
// a plain literal would be cut there.
TEST(CodexHookReview, TextThatIsNotTomlTrustsNothing) {
  const std::string mark = "[hooks.state.\"/h/hooks.json:stop:0:0\"]\ntrusted_hash = \"" + hash + "\"\n";
  const std::vector<std::string> texts = {
      mark + "model = \n",                               // a syntax error after the mark
      mark + mark,                                       // the same table twice
      mark + "note = \"\xff\xfe\"\n",                    // invalid UTF-8
      "hooks = 1\n",                                     // hooks not a table
      "[hooks]\nstate = [\"/h/hooks.json:stop:0:0\"]\n",  // state not a table
      "[hooks.state]\n\"/h/hooks.json:stop:0:0\" = \"" + hash + "\"\n",  // a mark that is not a table
      "",
      "[hooks.state.\"/h/hooks.json:stop:0:0\"]\ntrusted_hash = \"x" + std::string(1, '\0') + "y\"\n",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CodexHookReview::parse(text).isReviewed("/h/hooks.json:stop:0:0"));
  }
  EXPECT_TRUE(CodexHookReview::parse(mark).isReviewed("/h/hooks.json:stop:0:0"));
}

TEST(CodexHookReview, KeysNameTheFileTheEventsLabelAndThePosition) {
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"SessionStart", "session_start"}, {"UserPromptSubmit", "user_prompt_submit"},
      {"PreToolUse", "pre_tool_use"},     {"PermissionRequest", "permission_request"},
      {"PostToolUse", "post_tool_use"},   {"Stop", "stop"},
      {"SessionEnd", "session_end"},      {"Interrupt", "interrupt"},
  };
  for (const auto& [event, label] : labels) EXPECT_EQ(CodexHookReview::eventLabel(event), label);
  // The first number is the entry within the event, the second the hook within that entry, both
  // counted from zero.
  EXPECT_EQ(CodexHookReview::key("/home/u/.codex/hooks.json", "PermissionRequest", 2, 1),
            "/home/u/.codex/hooks.json:permission_request:2:1");
}

TEST(CodexHookReview, AFileThatIsMissingOrTooLargeTrustsNothing) {
  TemporaryDirectory dir;
  const std::string path = dir.write("config.toml", reviewed);
  const std::string key = "/home/u/.codex/hooks.json:session_start:0:0";
  EXPECT_TRUE(CodexHookReview::read(path).isReviewed(key));
  // One byte under the file's size is enough to refuse it. Without its last newline the text would
  // still parse and hold this mark, so the answer shows that an oversized file is dropped, not cut
  // short.
  EXPECT_FALSE(CodexHookReview::read(path, {reviewed.size() - 1}).isReviewed(key));
  EXPECT_TRUE(CodexHookReview::read(dir / "missing.toml").marks().empty());
}

}  // namespace codexHookReviewTests
}  // namespace
}  // namespace vessamire
