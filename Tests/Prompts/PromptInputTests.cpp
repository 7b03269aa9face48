// Odd input that reaches the prompt types from outside the hook: requests
// that any process of the user can send over the socket, text the app hands
// in as a typed answer, and transcript paths as the agent wrote them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Prompts/PermissionPrompt.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptResolution.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace promptInputTests {

using testing::TemporaryDirectory;

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A request whose whole text nests `depth` levels: the request object, its
// tool input, and arrays inside that.
std::string requestNested(size_t depth) {
  return R"({"hook_event_name":"PermissionRequest","session_id":"s","transcript_path":"/t.jsonl",)"
         R"("tool_name":"Bash","tool_input":{"command":"make","deep":)" +
         nested(depth - 2) + "}}";
}

struct NestingCase {
  const char* name;
  size_t depth;
  bool taken;
  friend void PrintTo(const NestingCase& c, std::ostream* out) { *out << c.name; }
};

class PromptRequestNesting : public ::testing::TestWithParam<NestingCase> {};

// The hook never sends a request deeper than it takes itself; a deeper one
// from another sender is refused instead of exhausting the stack.
TEST_P(PromptRequestNesting, IsBoundLikeTheHooksOwnRequests) {
  const auto& c = GetParam();
  const std::string request = requestNested(c.depth);
  ASSERT_EQ(PermissionRelay::nestingDepth(request, 1'000'000), c.depth);
  EXPECT_EQ(PermissionPrompt::make(request, 0).has_value(), c.taken);
  EXPECT_EQ(PromptResolution::make(request).has_value(), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptRequestNesting,
    ::testing::ValuesIn(std::vector<NestingCase>{
        NestingCase{"deepestTaken", PermissionRelay::Limits::standard.nestingDepth, true},
        NestingCase{"oneLevelDeeper", PermissionRelay::Limits::standard.nestingDepth + 1, false},
        NestingCase{"farDeeper", 1'000'000, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionPromptAnswers, TypedTextWithInvalidUTF8IsRepairedInTheDecision) {
  const auto prompt = PermissionPrompt::make(
      R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"AskUserQuestion","tool_input":{)"
      R"("questions":[{"question":"Why?","header":"Why","multiSelect":false,"options":[{"label":"A"},{"label":"B"}]}]}})",
      0);
  ASSERT_TRUE(prompt.has_value());
  const auto line = prompt->reply({PermissionPrompt::Text{" x\xff\xfey "}});
  EXPECT_EQ(line, R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{"Why?":")"
                  "x\xef\xbf\xbd\xef\xbf\xbdy"
                  R"("},"questions":[{"header":"Why","multiSelect":false,"options":[{"label":"A"},{"label":"B"}],)"
                  R"("question":"Why?"}]}},"hookEventName":"PermissionRequest"}})");
}

// A path holding a NUL names no file: the system would read only the part
// before it, another file than the one named.
TEST(PromptResolutionPath, WithANulCharacterIsNeverRead) {
  TemporaryDirectory directory;
  const std::string before = directory / "t.jsonl";
  auto resolution = PromptResolution::make(R"({"transcript_path":")" + before +
                                           R"(\u0000.other","tool_name":"Bash"})");
  ASSERT_TRUE(resolution.has_value());
  directory.append("t.jsonl", R"({"message":{"content":[{"type":"tool_use","id":"u1","name":"Bash","input":{}}]}})"
                              "\n");
  EXPECT_FALSE(resolution->isResolved());
  directory.append("t.jsonl", R"({"message":{"content":[{"type":"tool_result","tool_use_id":"u1"}]}})"
                              "\n");
  EXPECT_FALSE(resolution->isResolved());
}

}  // namespace promptInputTests
}  // namespace
}  // namespace vessamire
