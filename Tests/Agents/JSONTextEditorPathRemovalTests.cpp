/*
 * Removes a named member from the object at the end of a path and compares the whole text, so a
 * stray change to any other byte fails. An empty path means the root object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Agents/JSONTextEditor.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonTextEditorPathRemovalTests {

using Path = JSONTextEditor::Path;
using Key = JSONTextEditor::Key;

// A first member goes with the comma and space after it, a later one with the comma before it:
// {"b": 1, "c": 2} without b becomes {"c": 2}. An object emptied this way stays as {}, and a
// missing name counts as success.
TEST(JSONTextEditorPathRemoval, RemovesAMemberWithItsSeparatorAndNothingElse) {
  struct Case {
    std::string text;
    std::string key;
    Path path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\n  \"a\": 1,\n  \"statusLine\": {\"x\": 1}\n}\n", "statusLine", {}, "{\n  \"a\": 1\n}\n"},
      {"{\n  \"statusLine\": null,\n  \"a\": 1\n}\n", "statusLine", {}, "{\n  \"a\": 1\n}\n"},
      {"{ \"statusLine\" : 5 }", "statusLine", {}, "{}"},
      {"{\"a\": {\"b\": 1, \"c\": 2}}", "b", {Key{"a"}}, "{\"a\": {\"c\": 2}}"},
      {"{\"a\": {\"b\": 1}}", "b", {Key{"a"}}, "{\"a\": {}}"},
      {"{\"a\": 1}", "missing", {}, "{\"a\": 1}"},
  };
  for (const auto& each : cases) {
    auto editor = JSONTextEditor::make(each.text);
    ASSERT_TRUE(editor) << each.text;
    ASSERT_TRUE(editor->remove(each.key, each.path)) << each.text;
    EXPECT_EQ(editor->text(), each.expected) << each.text;
  }
}

// The three texts fail for different reasons: no b to follow, an array where an object is needed,
// and two members named k.
TEST(JSONTextEditorPathRemoval, RefusesAPathThatLeadsNowhereOrARepeatedName) {
  for (const auto& [text, path] : std::vector<std::pair<std::string, Path>>{
           {"{\"a\": 1}", Path{Key{"b"}}}, {"{\"a\": [1]}", Path{Key{"a"}}}, {"{\"k\": 1, \"k\": 2}", Path{}}}) {
    auto editor = JSONTextEditor::make(text);
    ASSERT_TRUE(editor);
    const auto done = editor->remove("k", path);
    ASSERT_FALSE(done) << text;
    EXPECT_EQ(done.error(), SettingsFailure::unreadable);
    EXPECT_EQ(editor->text(), text);
  }
}

}  // namespace jsonTextEditorPathRemovalTests
}  // namespace
}  // namespace vessamire
