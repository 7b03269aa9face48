/*
 * Checks how the JSON input of an agent's tool call becomes an AgentQuestion, or no question at
 * all. Most tests hand JSON to one of three readers, one per input shape, and examine the optional
 * that comes back: parts, options, flags and clipped texts. Plans share an entry point with
 * ordinary questions, and the tool name chooses between them. The helpers only build input and
 * hold no state.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Sessions/AgentQuestion.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentQuestionTests {

// Dereferences the parse result unchecked, so the text must be valid JSON; input that is meant to
// fail has to fail later, in the reader.
Json parsed(const std::string& text) { return *json::parse(text); }

Json entries(size_t count, size_t options = 2) {
  Json list = Json::array();
  for (size_t i = 0; i < count; ++i) {
    Json entry = {{"question", "Q" + std::to_string(i)}, {"options", Json::array()}};
    for (size_t o = 0; o < options; ++o) entry["options"].push_back("opt" + std::to_string(o));
    list.push_back(entry);
  }
  return Json{{"questions", list}};
}

// Six parts and nine options still pass. One more of either gives no question at all, not one cut
// to the limit.
TEST(AgentQuestion, CapsTheNumberOfPartsAndOptions) {
  EXPECT_EQ(AgentQuestion::claudeCode("AskUserQuestion", entries(6))->parts.size(), 6u);
  EXPECT_FALSE(AgentQuestion::claudeCode("AskUserQuestion", entries(7)).has_value());
  EXPECT_EQ(AgentQuestion::claudeCode("AskUserQuestion", entries(1, 9))->parts[0].options.size(), 9u);
  EXPECT_FALSE(AgentQuestion::claudeCode("AskUserQuestion", entries(1, 10)).has_value());
  EXPECT_FALSE(AgentQuestion::claudeCode("AskUserQuestion", entries(0)).has_value());
  EXPECT_FALSE(AgentQuestion::claudeCode("AskUserQuestion", parsed(R"({"questions":{}})")).has_value());
}

// Any malformed piece voids the whole question, not just its part.
class MalformedQuestion : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedQuestion, GivesNoQuestionAtAll) {
  // The sound entry stands first, so getting nothing back shows that the bad second one took it
  // along. The parameter is pasted in as raw JSON and must be one complete value.
  const std::string input = std::string(R"({"questions":[{"question":"Fine?","options":["a"]},)") + GetParam() + "]}";
  EXPECT_FALSE(AgentQuestion::claudeCode("AskUserQuestion", parsed(input)).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedQuestion, ::testing::Values(
    R"({"question":"   \n "})",
    R"("not an object")",
    R"({"question":"Q","options":[3]})",
    R"({"question":"Q","options":["  "]})",
    R"({"question":"Q","options":[{"description":"no label"}]})",
    R"({"question":42})"));

TEST(AgentQuestion, ReadsClaudeCodeEntries) {
  const auto question = AgentQuestion::claudeCode("AskUserQuestion", parsed(R"({"questions":[
      {"question":"  Which database?\n\nPick one. ","header":"Storage","multiSelect":true,
       "options":["SQLite",{"label":"Postgres","description":"  "},{"label":"Redis","description":" fast "}]}]})"));
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->kind, AgentQuestion::Kind::question);
  // Outer white space goes while the blank line inside stays. A blank description ends up as none,
  // and free text is allowed though the input does not mention it.
  const AgentQuestion::Part expected{"Storage", "Which database?\n\nPick one.",
                                     {{"SQLite", std::nullopt}, {"Postgres", std::nullopt}, {"Redis", "fast"}},
                                     true, true};
  EXPECT_EQ(question->parts.at(0), expected);
}

// A title goes before the question text unless it is blank. In the first entry multiple wins over
// a false multiSelect.
TEST(AgentQuestion, ReadsCodexArgumentsWithItsOwnShape) {
  const auto fromObject = AgentQuestion::codex(parsed(R"({"questions":[
      {"title":"Title text","question":"Question text","multiSelect":false,"multiple":true},
      {"title":"  ","question":"Fallback"}]})"));
  ASSERT_TRUE(fromObject.has_value());
  EXPECT_EQ(fromObject->parts[0].text, "Title text");
  EXPECT_TRUE(fromObject->parts[0].allowsMultiple);
  EXPECT_TRUE(fromObject->parts[0].allowsFreeText);
  EXPECT_EQ(fromObject->parts[1].text, "Fallback");
  EXPECT_FALSE(fromObject->parts[1].allowsMultiple);

  // This constructor makes a JSON string and does not parse it, so the reader has to parse the
  // text itself.
  const auto fromString = AgentQuestion::codex(Json(R"({"questions":[{"question":"As text"}]})"));
  ASSERT_TRUE(fromString.has_value());
  EXPECT_EQ(fromString->parts[0].text, "As text");
  EXPECT_FALSE(AgentQuestion::codex(Json(R"([{"question":"list"}])")).has_value());
  EXPECT_FALSE(AgentQuestion::codex(Json("not json")).has_value());
  EXPECT_FALSE(AgentQuestion::codex(Json(3)).has_value());

  // The run of x alone is 262144 bytes, so the whole text is longer. It is refused as a string but
  // accepted once parsed: the size limit is on the string form.
  std::string padded = R"({"questions":[{"question":"big"}],"pad":")" + std::string(262144, 'x') + "\"}";
  EXPECT_FALSE(AgentQuestion::codex(Json(padded)).has_value());
  EXPECT_TRUE(AgentQuestion::codex(parsed(padded)).has_value());
}

// A boolean false turns free text off; a missing custom and the string "no" both leave it on.
TEST(AgentQuestion, OpenCodeFreeTextFollowsCustom) {
  const auto question = AgentQuestion::openCode(parsed(R"({"questions":[
      {"question":"a"},{"question":"b","custom":false},{"question":"c","custom":"no"},{"question":"d","multiple":true}]})"));
  ASSERT_TRUE(question.has_value());
  EXPECT_TRUE(question->parts[0].allowsFreeText);
  EXPECT_FALSE(question->parts[1].allowsFreeText);
  EXPECT_TRUE(question->parts[2].allowsFreeText);
  EXPECT_TRUE(question->parts[3].allowsMultiple);
}

TEST(AgentQuestion, ClipsEveryTextToItsLimit) {
  const auto textOf = [](size_t length) {
    Json input = {{"questions", {{{"question", std::string(length, 'q')}}}}};
    return AgentQuestion::claudeCode("AskUserQuestion", input)->parts[0].text;
  };
  EXPECT_EQ(textOf(2000), std::string(2000, 'q'));
  // The ellipsis is three bytes in UTF-8 but counts as one character of the limit: 1999 letters
  // and the mark make 2000.
  EXPECT_EQ(textOf(2001), std::string(1999, 'q') + "\xE2\x80\xA6");
  Json input = {{"questions", {{{"question", "q"}, {"header", std::string(41, 'h')},
                                {"options", {{{"label", std::string(121, 'l')}, {"description", std::string(401, 'd')}}}}}}}};
  const auto part = AgentQuestion::claudeCode("AskUserQuestion", input)->parts[0];
  // Each text is one character over its limit. Counting bytes would mislead: 39 letters and the
  // ellipsis have a size of 42.
  EXPECT_EQ(text::characterCount(*part.header), 40u);
  EXPECT_EQ(text::characterCount(part.options[0].label), 120u);
  EXPECT_EQ(text::characterCount(*part.options[0].description), 400u);
}

struct PlanCase {
  std::string plan;
  std::optional<std::string> header;
  std::string text;
};

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, HeadingAndBody) {
  const auto question = AgentQuestion::claudeCode("ExitPlanMode", Json{{"plan", GetParam().plan}});
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->kind, AgentQuestion::Kind::plan);
  const auto& part = question->parts.at(0);
  EXPECT_EQ(part.header, GetParam().header);
  EXPECT_EQ(part.text, GetParam().text);
  EXPECT_TRUE(part.options.empty());
  EXPECT_FALSE(part.allowsMultiple);
  EXPECT_FALSE(part.allowsFreeText);
}

// The last line ends in a newline too, which the cases below cut off again.
std::string lines(size_t count) {
  std::string text;
  for (size_t i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Lines are trimmed and blank ones dropped. A heading with no body serves as the text as well, and
// a bare # gives no header. Of 20 lines, 12 stay and an ellipsis follows on its own line, while a
// long heading is cut to 80 characters without a mark. In the last case 700 letters, a newline,
// 498 letters and the ellipsis make 1200 characters.
INSTANTIATE_TEST_SUITE_P(Cases, Plans, ::testing::ValuesIn(std::vector<PlanCase>{
    PlanCase{"# \t Title\n\n  one \n\ttwo\r\nthree", "Title", "one\ntwo\nthree"},
    PlanCase{"## Only a heading", "Only a heading", "Only a heading"},
    PlanCase{"#\nbody", std::nullopt, "body"},
    PlanCase{"No heading\nsecond", std::nullopt, "No heading\nsecond"},
    PlanCase{lines(20), std::nullopt, lines(12).substr(0, lines(12).size() - 1) + "\n\xE2\x80\xA6"},
    PlanCase{lines(12), std::nullopt, lines(12).substr(0, lines(12).size() - 1)},
    PlanCase{"# " + std::string(100, 'H') + "\nx", std::string(80, 'H'), "x"},
    PlanCase{std::string(700, 'a') + "\n" + std::string(700, 'b') + "\n" + lines(20), std::nullopt,
             std::string(700, 'a') + "\n" + std::string(498, 'b') + "\xE2\x80\xA6"}}));

TEST(AgentQuestion, PlanRefusesWhatIsNoPlan) {
  EXPECT_FALSE(AgentQuestion::claudeCode("ExitPlanMode", Json::object()).has_value());
  EXPECT_FALSE(AgentQuestion::claudeCode("ExitPlanMode", Json{{"plan", 3}}).has_value());
  EXPECT_FALSE(AgentQuestion::claudeCode("ExitPlanMode", Json{{"plan", " \n\t\n"}}).has_value());
  // A plan field is not enough, as the tool name has to match too.
  EXPECT_FALSE(AgentQuestion::claudeCode("Bash", Json{{"plan", "x"}}).has_value());
}

// The index counts from 0 and the label from 1, so 3 is the first index past the end of three
// parts.
TEST(AgentQuestion, PositionOnlyForMultiPartQuestions) {
  const auto three = AgentQuestion::claudeCode("AskUserQuestion", entries(3));
  EXPECT_EQ(three->position(0), "1 of 3");
  EXPECT_EQ(three->position(1), "2 of 3");
  EXPECT_EQ(three->position(3), std::nullopt);
  EXPECT_EQ(three->position(-1), std::nullopt);
  EXPECT_EQ(AgentQuestion::claudeCode("AskUserQuestion", entries(1))->position(0), std::nullopt);
  EXPECT_FALSE(AgentQuestion::make(AgentQuestion::Kind::permission, {}).has_value());
}

// The readers clip a question to 2000 characters, but decoding brings 3000 back whole, so a stored
// question is not altered by reading it.
TEST(AgentQuestionJSON, DecodingDoesNotReapplyCaps) {
  Json long_ = {{"kind", "permission"},
                {"parts", {{{"text", std::string(3000, 'x')}, {"options", Json::array()},
                            {"allowsMultiple", false}, {"allowsFreeText", false}}}}};
  const auto decoded = json::decode<AgentQuestion>(long_);
  ASSERT_TRUE(decoded.hasValue());
  EXPECT_EQ(decoded->parts[0].text.size(), 3000u);
  EXPECT_EQ(json::encode(*decoded), long_);
  long_["parts"][0].erase("allowsFreeText");
  EXPECT_FALSE(json::decode<AgentQuestion>(long_).hasValue());
}

}  // namespace agentQuestionTests
}  // namespace
}  // namespace vessamire
