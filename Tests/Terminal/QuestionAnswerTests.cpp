// Which questions keys can answer, the steps for an option or a typed
// reply, cleaning a reply, and the island's keys on a question card.
#include <gtest/gtest.h>

#include "Terminal/QuestionAnswer.h"
#include "Terminal/QuestionKeys.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace questionAnswerTests {

// Builds a question with a single part, the shape that can be answered by keys. Tests copy it and
// change one property, so a refusal can be put down to that property.
AgentQuestion questionWith(size_t options, bool freeText = true) {
  AgentQuestion::Part part;
  part.text = "Which one?";
  for (size_t i = 0; i < options; ++i) part.options.push_back({"option " + std::to_string(i + 1), std::nullopt});
  part.allowsFreeText = freeText;
  return AgentQuestion{AgentQuestion::Kind::question, {part}};
}

TEST(QuestionAnswerTest, OnlySingleChoiceClaudeQuestionsOfOneToEightOptions) {
  AgentQuestion twoParts = questionWith(3);
  // Pushing a vector's own element is allowed even when the storage grows, so this yields two
  // equal parts.
  twoParts.parts.push_back(twoParts.parts.front());
  AgentQuestion multiple = questionWith(3);
  multiple.parts.front().allowsMultiple = true;
  AgentQuestion plan = questionWith(3);
  plan.kind = AgentQuestion::Kind::plan;
  AgentQuestion permission = questionWith(3);
  permission.kind = AgentQuestion::Kind::permission;
  struct Case {
    const char* label;
    AgentQuestion question;
    AgentKind agent;
    bool answerable;
  };
  // The range ends are tested from both sides: 0 and 9 options fail, 1 and 8 pass. A typed reply
  // uses the digit after the last option, so eight options put it on 9, and a ninth option would
  // leave no single digit for it.
  const std::vector<Case> cases = {
      {"three options", questionWith(3), AgentKind::claudeCode, true},
      {"one option", questionWith(1), AgentKind::claudeCode, true},
      {"eight options", questionWith(8), AgentKind::claudeCode, true},
      {"no options", questionWith(0), AgentKind::claudeCode, false},
      {"nine options", questionWith(9), AgentKind::claudeCode, false},
      {"two parts", twoParts, AgentKind::claudeCode, false},
      {"multiple choice", multiple, AgentKind::claudeCode, false},
      {"plan", plan, AgentKind::claudeCode, false},
      {"permission", permission, AgentKind::claudeCode, false},
      {"Codex", questionWith(3), AgentKind::codex, false},
  };
  // The yes-or-no check and both step builders have to agree for every row. Free text is allowed
  // in all of them and the reply is not empty, so a missing result for text comes from the
  // question or the agent, not from the reply.
  for (const auto& c : cases) {
    EXPECT_EQ(QuestionAnswer::isAnswerable(c.question, c.agent), c.answerable) << c.label;
    EXPECT_EQ(QuestionAnswer::stepsForOption(0, c.question, c.agent).has_value(), c.answerable) << c.label;
    EXPECT_EQ(QuestionAnswer::stepsForText("x", c.question, c.agent).has_value(), c.answerable) << c.label;
  }
}

TEST(QuestionAnswerTest, StepsForAnOption) {
  const AgentQuestion question = questionWith(3);
  // Option indexes start at 0 and digits at 1, so index 2 presses 3. The digit alone makes the
  // choice: no Enter follows it.
  EXPECT_EQ(QuestionAnswer::stepsForOption(2, question, AgentKind::claudeCode),
            (std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(3)})}));
  EXPECT_EQ(QuestionAnswer::stepsForOption(0, question, AgentKind::claudeCode),
            (std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(1)})}));
  // With three options the valid indexes are 0 to 2. Index 3 would map to digit 4, which is the
  // slot for a typed reply, so it has to be refused rather than pressed.
  EXPECT_EQ(QuestionAnswer::stepsForOption(3, question, AgentKind::claudeCode), std::nullopt);
  EXPECT_EQ(QuestionAnswer::stepsForOption(-1, question, AgentKind::claudeCode), std::nullopt);
}

TEST(QuestionAnswerTest, StepsForATypedReply) {
  const AgentQuestion question = questionWith(3);
  // Three options put the typed reply on digit 3 + 1 = 4. The order matters: the digit opens the
  // reply, the text fills it, and Enter comes as a step of its own at the end.
  EXPECT_EQ(QuestionAnswer::stepsForText("use Redis", question, AgentKind::claudeCode),
            (std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(4)}), ReplyStep::text("use Redis"),
                                    ReplyStep::keys({TerminalKey::enter()})}));
  EXPECT_EQ(QuestionAnswer::stepsForText("", question, AgentKind::claudeCode), std::nullopt);
  // Without free text there is no slot after the options, so the digit must not be sent at all.
  EXPECT_EQ(QuestionAnswer::stepsForText("x", questionWith(3, false), AgentKind::claudeCode), std::nullopt);
}

// A reply that skipped ReplyText must still not press Enter or Escape
// between the option digit and the final Enter.
TEST(QuestionAnswerTest, ATypedReplyIsMadeTypable) {
  const AgentQuestion question = questionWith(2);
  // Carriage return and newline each become a space, hence the two spaces after "yes". The escape
  // character is removed without a replacement.
  EXPECT_EQ(QuestionAnswer::stepsForText("yes\r\nrm -rf\x1b:q", question, AgentKind::claudeCode),
            (std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(3)}), ReplyStep::text("yes  rm -rf:q"),
                                    ReplyStep::keys({TerminalKey::enter()})}));
  // Cleaning leaves nothing here, and that counts as an empty reply: no steps at all, rather than
  // a digit and an Enter with no text between them.
  EXPECT_EQ(QuestionAnswer::stepsForText("\x1b\x1b", question, AgentKind::claudeCode), std::nullopt);
}

TEST(ReplyTextTest, CleansAndBounds) {
  using R = ReplyText::Refusal;
  struct Case {
    std::string text;
    Expected<std::string, R> prepared;
  };
  // The length limit counts bytes: 500 of these two-byte characters make exactly 1000 and pass,
  // and one more makes 1002 and is refused.
  const std::string twoByte = "\xC3\xA9";
  std::string fiveHundred;
  for (int i = 0; i < 500; ++i) fiveHundred += twoByte;
  // Tabs, line breaks and U+2028 turn into one space each, while other controls vanish. Inner
  // spaces are not collapsed, so "a", two spaces, three controls, a space and "b" keep all three
  // spaces. Trimming also covers U+00A0 and U+3000 and comes before the length check: 1000 letters
  // with spaces around them still pass.
  const std::vector<Case> cases = {
      {"  yes  ", std::string("yes")},
      {"  \n \n  ", R::empty},
      {"", R::empty},
      {"\t\x1b\t", R::empty},
      {"stop\x1bnow", std::string("stopnow")},
      {"a\tb\nc\rd\xE2\x80\xA8" "e", std::string("a b c d e")},
      {"a  \x0b\x0c\x7f b", std::string("a   b")},
      {"\xC2\xA0 padded \xE3\x80\x80", std::string("padded")},
      {std::string(1000, 'a'), std::string(1000, 'a')},
      {std::string(1001, 'a'), R::tooLong},
      {"  " + std::string(1000, 'a') + "\n", std::string(1000, 'a')},
      {fiveHundred, fiveHundred},
      {fiveHundred + twoByte, R::tooLong},
  };
  for (const auto& c : cases) {
    const auto prepared = ReplyText::prepared(c.text);
    // Both sides must agree on success before the value or the error is read. A mismatch ends the
    // test here, so the rows after it do not run.
    ASSERT_EQ(prepared.hasValue(), c.prepared.hasValue()) << c.text;
    if (prepared.hasValue()) {
      EXPECT_EQ(*prepared, *c.prepared) << c.text;
    } else {
      EXPECT_EQ(prepared.error(), c.prepared.error()) << c.text;
    }
  }
  EXPECT_EQ(hint(R::empty), "Nothing to send");
  EXPECT_EQ(hint(R::tooLong), "Too long to send");
}

TEST(QuestionKeysTest, Actions) {
  using QuestionKeys::Action;
  using QuestionKeys::Card;
  using QuestionKeys::Press;
  // The flag on a held card decides which keys work: when true, Enter submits and digits do
  // nothing, and when false, digits pick an option and Enter does nothing.
  const Card heldSubmitting = Card::held(3, true);
  const Card heldOptions = Card::held(3, false);
  const Card answerable = Card::typed(questionWith(4), AgentKind::claudeCode, true);
  // The same four options as above, but for an agent whose questions cannot be answered by steps,
  // so its keys pass through to the terminal unchanged.
  const Card notAnswerable = Card::typed(questionWith(4), AgentKind::codex, true);
  const Card noQuestion = Card::typed(std::nullopt, AgentKind::claudeCode, true);
  // The last argument tells whether there is a route to the terminal. Without one, Escape still
  // dismisses the card, but digits and Enter do nothing.
  const Card notDelivering = Card::typed(questionWith(4), AgentKind::claudeCode, false);
  struct Case {
    const char* label;
    Press press;
    Card card;
    std::optional<Action> action;
  };
  // A digit maps to the option index one below it, so 4 gives option 3. On the answerable card, 5
  // is the digit that opens a typed reply, and it must give no action instead of passing through.
  // Passing through is limited to single digits from 1: 0 and 10 give nothing.
  const std::vector<Case> cases = {
      {"escape on a held card", Press::escape(), heldSubmitting, Action::dismiss()},
      {"escape without a route", Press::escape(), notDelivering, Action::dismiss()},
      {"enter submits", Press::enter(), heldSubmitting, Action::submit()},
      {"digits on a submitting card", Press::digit(1), heldSubmitting, std::nullopt},
      {"digit picks a held option", Press::digit(3), heldOptions, Action::option(2)},
      {"digit past the held options", Press::digit(4), heldOptions, std::nullopt},
      {"digit 0 on held options", Press::digit(0), heldOptions, std::nullopt},
      {"enter on held options", Press::enter(), heldOptions, std::nullopt},
      {"no route", Press::digit(1), notDelivering, std::nullopt},
      {"no route, enter", Press::enter(), notDelivering, std::nullopt},
      {"answerable option", Press::digit(4), answerable, Action::option(3)},
      {"answerable, digit past the options", Press::digit(5), answerable, std::nullopt},
      {"answerable, enter", Press::enter(), answerable, std::nullopt},
      {"not answerable, digit passes through", Press::digit(9), notAnswerable, Action::key(TerminalKey::digit(9))},
      {"no question, enter passes through", Press::enter(), noQuestion, Action::key(TerminalKey::enter())},
      {"no question, digit 0", Press::digit(0), noQuestion, std::nullopt},
      {"no question, digit 10", Press::digit(10), noQuestion, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(QuestionKeys::action(c.press, c.card), c.action) << c.label;
}

TEST(QuestionKeysTest, TakesKeys) {
  using QuestionKeys::Card;
  // A held card without options still takes keys if Enter can submit it; with neither options nor
  // submitting there is nothing to press. For a typed card the route alone decides here, even when
  // no question is known.
  EXPECT_TRUE(QuestionKeys::takesKeys(Card::held(0, true)));
  EXPECT_TRUE(QuestionKeys::takesKeys(Card::held(1, false)));
  EXPECT_FALSE(QuestionKeys::takesKeys(Card::held(0, false)));
  EXPECT_TRUE(QuestionKeys::takesKeys(Card::typed(std::nullopt, AgentKind::codex, true)));
  EXPECT_FALSE(QuestionKeys::takesKeys(Card::typed(questionWith(2), AgentKind::claudeCode, false)));
}

}  // namespace questionAnswerTests
}  // namespace
}  // namespace vessamire
