/*
 * Edits JSON as text and checks the bytes that come out, since an edit must leave the user's
 * spacing, escapes and number spelling as they were. make turns text into an editor or a failure;
 * set, append, remove and removeElement then change the text it holds. Fixed tables cover exact
 * outputs and refusals, and a seeded generator adds random documents. A parent can be named by a
 * plain string or by a Path, and the two differ when it is missing or becomes empty.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Agents/JSONTextEditor.h"
#include "JSONTextEditorRoundTrip.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonTextEditorTests {

using Key = JSONTextEditor::Key;
using Index = JSONTextEditor::Index;
using Edit = std::function<SettingsResult(JSONTextEditor&)>;

// One row of the table: edit runs on an editor made from input, whose text must then equal output.
// The name only labels a failure.
struct GoldenCase {
  const char* name;
  std::string input;
  Edit edit;
  std::string output;
};

// The parsed object sorts its names, so the row that appends this expects command, timeout, type
// and not the order written here.
const Json hookEntry = Json::parse(R"({"hooks":[{"type":"command","command":"/x/lumbra-hook","timeout":2}]})");

// Input text, one edit, and the exact bytes it must give.
const std::vector<GoldenCase>& goldenCases() {
  // A string parent that is missing is created by set, and it goes away once remove has emptied
  // it. New lines are indented by depth times the file's unit: with four spaces, hooks sits at 4
  // and its k at 8. A one-line document, or one whose first member stands beside the brace, falls
  // back to two spaces, so c inside a lands at 4.
  static const std::vector<GoldenCase> cases = {
      {"WhitespaceOnlyFileGetsItsFirstParent", " \n\t",
       [](auto& e) { return e.set("b", 1, "a"); },
       "{\n  \"a\": {\n    \"b\": 1\n  }\n}\n"},
      {"FourSpaceUnitIsKept", "{\n    \"x\": 1\n}\n",
       [](auto& e) { return e.set("k", "/usr/bin", "hooks"); },
       "{\n    \"x\": 1,\n    \"hooks\": {\n        \"k\": \"/usr/bin\"\n    }\n}\n"},
      {"TabUnitIndentsAppendedElements", "{\n\t\"x\": [1, 2]\n}",
       [](auto& e) { return e.append(3, {Key{"x"}}); },
       "{\n\t\"x\": [1, 2,\n\t\t3]\n}"},
      {"OneLineDocumentUsesTwoSpaces", "{\"a\": {\"b\": 1}}",
       [](auto& e) { return e.set("c", true, "a"); },
       "{\"a\": {\"b\": 1,\n    \"c\": true}}"},
      {"FirstMemberBesideTheBraceUsesTwoSpaces", "{    \"a\": 1,\n    \"b\": 2 }",
       [](auto& e) { return e.set("c", 3, JSONTextEditor::Path{}); },
       "{    \"a\": 1,\n    \"b\": 2,\n  \"c\": 3 }"},
      {"ReplacedIndentedValueIsWrittenCompactly", "{\n  \"a\": {\n    \"b\": [\n      1\n    ]\n  }\n}",
       [](auto& e) { return e.set("b", Json::parse(R"({"z": 1, "y": [2, "p/q"]})"), "a"); },
       "{\n  \"a\": {\n    \"b\": {\"y\":[2,\"p/q\"],\"z\":1}\n  }\n}"},
      {"UntouchedEscapesAndNumbersStay", "{\"p\": \"a\\/b\", \"n\": 1.50, \"e\": 1E+2}",
       [](auto& e) { return e.set("q", "c/d", JSONTextEditor::Path{}); },
       "{\"p\": \"a\\/b\", \"n\": 1.50, \"e\": 1E+2,\n  \"q\": \"c/d\"}"},
      {"InsertedNameIsEncoded", "{}",
       [](auto& e) { return e.set("say \"hi\"", "\xC3\xA9/", JSONTextEditor::Path{}); },
       "{\n  \"say \\\"hi\\\"\": \"\xC3\xA9/\"\n}"},
      {"CarriageReturnsStayWhereTheyWere", "{\r\n  \"a\": 1\r\n}",
       [](auto& e) { return e.set("b", 2, JSONTextEditor::Path{}); },
       "{\r\n  \"a\": 1,\n  \"b\": 2\r\n}"},
      {"EmptyObjectOnAPathIsFilled", "{\"h\": {  }}",
       [](auto& e) { return e.set("k", 1, {Key{"h"}}); },
       "{\"h\": {\n    \"k\": 1\n  }}"},
      {"EscapedNameMatchesThePlainName", "{\"h\\u0065llo\": {\"x\": 1}}",
       [](auto& e) { return e.set("x", 2, "hello"); },
       "{\"h\\u0065llo\": {\"x\": 2}}"},
      {"AppendToEmptyArrayStaysOnItsLine", "{\"a\": [ \n ]}",
       [](auto& e) { return e.append("v", {Key{"a"}}); },
       "{\"a\": [\"v\" \n ]}"},
      {"AppendedEntryIndentedByDepth", "{\n  \"hooks\": {\n    \"Stop\": [\n      {\"a\": 1}\n    ]\n  }\n}",
       [](auto& e) { return e.append(hookEntry, {Key{"hooks"}, Key{"Stop"}}); },
       "{\n  \"hooks\": {\n    \"Stop\": [\n      {\"a\": 1},\n"
       "      {\"hooks\":[{\"command\":\"/x/lumbra-hook\",\"timeout\":2,\"type\":\"command\"}]}\n    ]\n  }\n}"},
      {"RemovingTheFirstMemberTakesTheSpaceBeforeTheNext", "{\n  \"a\": {\n    \"x\": 1,\n    \"y\": 2\n  }\n}",
       [](auto& e) { return e.remove("x", "a"); },
       "{\n  \"a\": {\n    \"y\": 2\n  }\n}"},
      {"RemovingALaterMemberTakesThePrecedingComma", "{\n  \"a\": {\n    \"x\": 1,\n    \"y\": 2\n  }\n}",
       [](auto& e) { return e.remove("y", "a"); },
       "{\n  \"a\": {\n    \"x\": 1\n  }\n}"},
      {"RemovingTheLastMemberRemovesTheParent", "{\n  \"keep\": 0,\n  \"a\": {\n    \"x\": 1\n  }\n}",
       [](auto& e) { return e.remove("x", "a"); },
       "{\n  \"keep\": 0\n}"},
      {"RemovingTheOnlyParentLeavesBracesSideBySide", "{\n  \"a\": {\"x\": 1}\n}\n",
       [](auto& e) { return e.remove("x", "a"); },
       "{}\n"},
      {"RemovingTheOnlyElementKeepsItsWhitespace", "{\"a\": [ 1 ]}",
       [](auto& e) { return e.removeElement(0, {Key{"a"}}); },
       "{\"a\": [  ]}"},
      {"RemovingTheFirstElement", "{\n  \"a\": [\n    1,\n    2,\n    3\n  ]\n}",
       [](auto& e) { return e.removeElement(0, {Key{"a"}}); },
       "{\n  \"a\": [\n    2,\n    3\n  ]\n}"},
      {"RemovingAMiddleElement", "{\n  \"a\": [\n    1,\n    2,\n    3\n  ]\n}",
       [](auto& e) { return e.removeElement(1, {Key{"a"}}); },
       "{\n  \"a\": [\n    1,\n    3\n  ]\n}"},
      {"RemovingAMemberOfAnEntryOnAPath", "{\"h\": {\"P\": [{\"hooks\": [1, 2]}]}}",
       [](auto& e) { return e.removeElement(1, {Key{"h"}, Key{"P"}, Index{0}, Key{"hooks"}}); },
       "{\"h\": {\"P\": [{\"hooks\": [1]}]}}"},
      {"MissingParentIsNoChange", "{\"a\": 1}",
       [](auto& e) { return e.remove("x", "b"); },
       "{\"a\": 1}"},
      {"MissingKeyIsNoChange", "{\"a\": {\"y\": 1}}",
       [](auto& e) { return e.remove("x", "a"); },
       "{\"a\": {\"y\": 1}}"},
      {"RepeatedNameOffThePathIsNoObstacle", "{\"a\": 1, \"a\": 2, \"b\": {}}",
       [](auto& e) { return e.set("k", 1, "b"); },
       "{\"a\": 1, \"a\": 2, \"b\": {\n    \"k\": 1\n  }}"},
      {"ByteOrderMarkStays", "\xEF\xBB\xBF{\"a\": 1}",
       [](auto& e) { return e.set("b", 2, JSONTextEditor::Path{}); },
       "\xEF\xBB\xBF{\"a\": 1,\n  \"b\": 2}"},
  };
  return cases;
}

// Rows for absent keys and parents expect success with the same text: removing what isn't there is
// no failure. Appending to a filled array starts a new line, while an empty array takes the value
// right after its bracket and keeps its old whitespace behind it.
TEST(JSONTextEditor, GoldenEditsGiveExactBytes) {
  for (const auto& golden : goldenCases()) {
    SCOPED_TRACE(golden.name);
    auto editor = JSONTextEditor::make(golden.input);
    ASSERT_TRUE(editor.hasValue());
    ASSERT_TRUE(golden.edit(*editor).hasValue());
    EXPECT_EQ(editor->text(), golden.output);
  }
}

// Like a golden row, but the edit must fail with the given reason. In the table, unreadable stands
// for a document whose shape doesn't fit the edit, unencodable for a new name or value that JSON
// can't carry.
struct RefusalCase {
  const char* name;
  std::string input;
  Edit edit;
  SettingsFailure failure;
};

TEST(JSONTextEditor, RefusedEditsLeaveTheTextUnchanged) {
  // JSON has no NaN, and the library's dump writes it as null unless it is caught first. Its row
  // also names a parent that doesn't exist, so the unchanged {} shows that no parent is left half
  // made.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A Path must already lead somewhere, so MissingPath fails where a string parent would be
  // created. Indexes run from zero to one below the size, which makes 2 the first bad one for [1,
  // 2]. In the row with a name written two ways, the escape stands for the letter a, so names are
  // compared after decoding.
  const std::vector<RefusalCase> cases = {
      {"ParentIsNoObject", "{\"a\": [1]}", [](auto& e) { return e.set("k", 1, "a"); }, SettingsFailure::unreadable},
      {"RemoveFromParentThatIsNoObject", "{\"a\": 3}", [](auto& e) { return e.remove("k", "a"); },
       SettingsFailure::unreadable},
      {"MissingPath", "{\"a\": {}}", [](auto& e) { return e.set("k", 1, {Key{"b"}}); }, SettingsFailure::unreadable},
      {"SetOnAnArray", "{\"a\": []}", [](auto& e) { return e.set("k", 1, {Key{"a"}}); }, SettingsFailure::unreadable},
      {"AppendToAnObject", "{\"a\": {}}", [](auto& e) { return e.append(1, {Key{"a"}}); }, SettingsFailure::unreadable},
      {"IndexPastTheEnd", "{\"a\": [1, 2]}", [](auto& e) { return e.removeElement(2, {Key{"a"}}); },
       SettingsFailure::unreadable},
      {"NegativeIndex", "{\"a\": [1, 2]}", [](auto& e) { return e.removeElement(-1, {Key{"a"}}); },
       SettingsFailure::unreadable},
      {"PathIndexPastTheEnd", "{\"a\": [[]]}", [](auto& e) { return e.append(1, {Key{"a"}, Index{1}}); },
       SettingsFailure::unreadable},
      {"NotANumber", "{}", [nan](auto& e) { return e.set("k", Json{{"v", nan}}, "a"); }, SettingsFailure::unencodable},
      {"NameNotUTF8", "{}", [](auto& e) { return e.set("\xFF", 1, JSONTextEditor::Path{}); },
       SettingsFailure::unencodable},
      // A parser keeps the last of repeated names, the text holds both: an
      // edit on either could change a member the caller never looked at.
      {"RepeatedParentOnSet", "{\"a\": {\"x\": 1}, \"a\": {\"y\": 2}}", [](auto& e) { return e.set("z", 1, "a"); },
       SettingsFailure::unreadable},
      {"RepeatedParentOnRemove", "{\"a\": {\"x\": 1}, \"a\": {\"x\": 2}}", [](auto& e) { return e.remove("x", "a"); },
       SettingsFailure::unreadable},
      {"RepeatedKeyOnSet", "{\"a\": {\"x\": 1, \"x\": 2}}", [](auto& e) { return e.set("x", 3, "a"); },
       SettingsFailure::unreadable},
      {"RepeatedKeyOnRemove", "{\"a\": {\"x\": 1, \"x\": 2}}", [](auto& e) { return e.remove("x", "a"); },
       SettingsFailure::unreadable},
      {"RepeatedNameWrittenTwoWays", "{\"a\": {\"x\": 1}, \"\\u0061\": {\"x\": 2}}",
       [](auto& e) { return e.set("x", 3, "a"); }, SettingsFailure::unreadable},
      {"RepeatedNameAlongAPath", "{\"h\": {\"S\": []}, \"h\": {\"S\": [1]}}",
       [](auto& e) { return e.append(1, {Key{"h"}, Key{"S"}}); }, SettingsFailure::unreadable},
      {"RepeatedNameInsideAnEntry", "{\"h\": [{\"hooks\": [1], \"hooks\": [2]}]}",
       [](auto& e) { return e.removeElement(0, {Key{"h"}, Index{0}, Key{"hooks"}}); }, SettingsFailure::unreadable},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    auto editor = JSONTextEditor::make(refusal.input);
    ASSERT_TRUE(editor.hasValue());
    const auto result = refusal.edit(*editor);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), refusal.failure);
    EXPECT_EQ(editor->text(), refusal.input);
  }
}

// Blank means JSON's own whitespace: a no-break space, the last refused text, isn't blank and
// isn't JSON.
TEST(JSONTextEditor, AcceptsOnlyObjectsAndTurnsBlankTextIntoAnEmptyObject) {
  EXPECT_EQ(JSONTextEditor::make("")->text(), "{}\n");
  EXPECT_EQ(JSONTextEditor::make(" \t\r\n")->text(), "{}\n");
  const std::string kept = "{ \"a\" :1 }\n\n";
  // A valid document comes back byte for byte, with its odd spacing and both final newlines;
  // making an editor reformats nothing.
  EXPECT_EQ(JSONTextEditor::make(kept)->text(), kept);
  for (const char* refused : {"[1]", "{", "\"text\"", "{\"a\": 1} x", "{\"a\": 1,}", "\xC2\xA0"}) {
    SCOPED_TRACE(refused);
    const auto editor = JSONTextEditor::make(refused);
    ASSERT_FALSE(editor.hasValue());
    EXPECT_EQ(editor.error(), SettingsFailure::unreadable);
  }
  // Invalid UTF-8 is repaired before anything reads it.
  EXPECT_EQ(JSONTextEditor::make("{\"a\": \"\xFF\"}")->text(), "{\"a\": \"\xEF\xBF\xBD\"}");
}

// Only the bytes of "old" are exchanged. The two spaces before the colon, the tab after it and the
// space before the comma lie outside the value and stay, though the new value is itself written
// without spaces.
TEST(JSONTextEditor, ReplacingAValueKeepsItsNameAndSurroundings) {
  auto editor = JSONTextEditor::make("{\n  \"a\"  :\t\"old\" , \"b\": 1\n}");
  ASSERT_TRUE(editor.hasValue());
  ASSERT_TRUE(editor->set("a", Json::array({1, "x"}), JSONTextEditor::Path{}).hasValue());
  EXPECT_EQ(editor->text(), "{\n  \"a\"  :\t[1,\"x\"] , \"b\": 1\n}");
}

TEST(JSONTextEditor, RandomDocumentsKeepEveryPromise) {
  size_t documents = 0;
  // Edits on a repeated name are refused, so documents without one are counted apart. With 600
  // seeds the check at the end needs more than 600 / 4 = 150 of them, or too little of the run
  // would test edits that succeed.
  size_t withoutRepeats = 0;
  for (uint64_t seed = 0; seed < 600; ++seed) {
    // One source of choices feeds the generator and then the check, so the seed in a failure
    // message brings back both, as long as the order of these two calls stays.
    testing::SeededChoices choices(seed);
    const std::string document = testing::generatedDocument(choices);
    // An empty result means that no promise was broken; otherwise it carries the text that
    // describes the violation.
    const auto violation = testing::roundTripViolation(document, choices);
    ASSERT_FALSE(violation.has_value()) << "seed " << seed << ": " << *violation << "\n" << document;
    ++documents;
    if (!testing::roundtrip::repeatsAName(document)) ++withoutRepeats;
  }
  // The generator must give documents on which every edit is expected to succeed.
  EXPECT_GT(withoutRepeats, documents / 4);
}

}  // namespace jsonTextEditorTests
}  // namespace
}  // namespace vessamire
