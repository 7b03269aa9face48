/*
 * Checks a quick look at a JSON line that finds its kind, whether it has a given container object,
 * and the kind nested inside. The first test compares looks, written as short strings, with a
 * table of odd lines. The second sends lines with repeated, escaped or oversized parts through the
 * Codex and pi parsers and expects what the last value of each key demands, since a line judged by
 * an earlier value would be dropped or reported wrongly.
 */
#include "Listeners/JsonLineScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Listeners/CodexSessionParser.h"
#include "Listeners/PiTranscriptParser.h"
#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonLineScreenTests {

// "kind|container|nested", "-" for none, or "unreadable".
std::string render(const std::optional<JsonLineScreen::Look>& look) {
  if (!look) return "unreadable";
  // A missing value becomes a dash and an empty string stays empty, so the line with an empty type
  // renders as |object|- and the two cases remain distinct.
  return look->kind.value_or("-") + "|" + (look->hasContainer ? "object" : "-") + "|" + look->nested.value_or("-");
}

TEST(JsonLineScreen, ReadsTheLastOccurrenceOfEachKey) {
  // A later value replaces an earlier one even when it is of the wrong type: type "a" followed by
  // 7 leaves no kind, and a payload that ends as a string takes the nested kind of the earlier
  // object with it. A very long number does not make a line unreadable, but a root that is no
  // object and a line cut short do.
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {R"({"type":"event_msg","payload":{"type":"token_count","info":{"type":"x"}}})", "event_msg|object|token_count"},
      {R"({"payload":{"output":"big","type":"reasoning"},"type":"response_item"})", "response_item|object|reasoning"},
      {R"({"type":"a","type":"b"})", "b|-|-"},
      {R"({"type":"a","type":7})", "-|-|-"},
      {R"({"typ\u0065":"event_msg"})", "event_msg|-|-"},
      {R"({"payload":{"type":"x"},"payload":"y"})", "-|-|-"},
      {R"({"payload":"y","payload":{"type":"x"}})", "-|object|x"},
      {R"({"payload":{"type":"x","type":null}})", "-|object|-"},
      {R"({"payload":{},"type":""})", "|object|-"},
      {R"({"other":[1,{"type":"x"}],"n":123456789012345678901234567890})", "-|-|-"},
      {R"({})", "-|-|-"},
      {R"([{"type":"x"}])", "unreadable"},
      {R"("type")", "unreadable"},
      {"", "unreadable"},
      {R"({"type":"x",)", "unreadable"},
  };
  // The arguments are the key of the kind, the key of the container and the key looked up inside
  // the container. One screen serves all cases, so a value left over from an earlier line would
  // show up here.
  JsonLineScreen screen("type", "payload", "type");
  for (const auto& test : cases) {
    // Once copied (no readable bytes behind the text) and once in place.
    EXPECT_EQ(render(screen.look(test.line, 0)), test.expected) << test.line;
    std::string padded(test.line);
    // Reserving leaves at least 64 bytes allocated behind the text, and capacity minus size tells
    // the screen how many there are.
    padded.reserve(padded.size() + 64);
    EXPECT_EQ(render(screen.look(padded, padded.capacity() - padded.size())), test.expected) << test.line;
  }
}

// Lines the screen could misjudge give what a full parse of them gives.
TEST(JsonLineScreen, ParsersAgreeWithAFullParse) {
  CodexSessionParser codex(ToolCatalog::standard());
  TranscriptState state;
  // The session must be known before other lines count; its id T appears in the expected ids.
  codex.activities(R"({"type":"session_meta","timestamp":"2025-03-01T12:00:00Z","payload":{"id":"T"}})", 0, state);
  const struct {
    const char* line;
    std::vector<std::string> expected;
  } codexCases[] = {
      {R"({"type":"response_item","type":"event_msg","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"task_complete"}})",
       {R"(codex:T:@9 codex:T {"turnCompleted":{}})"}},
      {R"({"type":"event_msg","type":"response_item","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"task_complete"}})", {}},
      {R"({"typ\u0065":"event_msg","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"reasoning","type":"turn_aborted"}})",
       {R"(codex:T:@9 codex:T {"turnCompleted":{}})"}},
      {R"({"type":"event_msg","timestamp":"2025-03-01T12:00:00Z","ordinal":123456789012345678901234567890,"payload":{"type":"task_complete"}})",
       {R"(codex:T:@9 codex:T {"turnCompleted":{}})"}},
      {R"({"type":"event_msg","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"task_complete"}} trailing)", {}},
      {R"({"type":"event_msg","timestamp":"2025-03-01T12:00:00Z","payload":{"type":"token_count"}})", {}},
  };
  // The state is shared on purpose: these lines follow one another in one session, and each is
  // given offset 9, hence the same id @9.
  for (const auto& test : codexCases) {
    EXPECT_EQ(testing::describe(codex.activities(test.line, 9, state)), test.expected) << test.line;
  }

  PiTranscriptParser pi(ToolCatalog::standard());
  // The Codex session has to be cleared, or the pi header would meet a state that already has one.
  state = {};
  pi.activities(R"({"type":"session","id":"S","timestamp":"2025-03-01T12:00:00Z"})", 0, state);
  const struct {
    const char* line;
    std::vector<std::string> expected;
  } piCases[] = {
      {R"({"type":"message","id":"E","timestamp":"2025-03-01T12:00:00Z","message":{"role":"toolResult","role":"user","content":"hi"}})",
       {R"(pi:S:E pi:S {"promptSubmitted":{"summary":"hi"}})"}},
      {R"({"type":"message","id":"E","timestamp":"2025-03-01T12:00:00Z","message":{"role":"user","role":"toolResult","content":"hi"}})", {}},
      {R"({"type":"message","id":"E","timestamp":"2025-03-01T12:00:00Z","message":{"r\u006fle":"user","content":"hi"}})",
       {R"(pi:S:E pi:S {"promptSubmitted":{"summary":"hi"}})"}},
  };
  // The last role decides: toolResult followed by user is a prompt, and the reverse is a result
  // that reports nothing.
  for (const auto& test : piCases) {
    EXPECT_EQ(testing::describe(pi.activities(test.line, 9, state)), test.expected) << test.line;
  }
}

}  // namespace jsonLineScreenTests
}  // namespace
}  // namespace vessamire
