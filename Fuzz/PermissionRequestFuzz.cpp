// The hook's input in relay mode: the request line handed to the app, the
// permission prompt made of it and the decision lines its answers become.
// A request line is one line of JSON that reads back to itself and makes
// the same prompt as the hook's input (the app reads the line, not the
// input); a decision line is one line of JSON holding the hook's output.
// What the "always" option grants is told in full or not at all.
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "GrantChecks.h"
#include "Prompts/PermissionPrompt.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptResolution.h"

namespace {
namespace permissionRequestFuzz {

using namespace vessamire;

void checkDecision(const std::optional<std::string>& line) {
  if (!line) return;
  fuzz::check(line->find('\n') == std::string::npos, "a decision line is one line");
  const auto parsed = json::parse(*line);
  fuzz::check(parsed && parsed->is_object() && parsed->contains("hookSpecificOutput"),
              "a decision line holds the hook's output");
}

// Equal prompts, their JSON texts compared as values.
bool sameRequest(std::optional<PermissionPrompt> a, std::optional<PermissionPrompt> b) {
  if (!a || !b) return a.has_value() == b.has_value();
  if (json::parse(a->toolInput) != json::parse(b->toolInput)) return false;
  if (a->suggestions.has_value() != b->suggestions.has_value()) return false;
  if (a->suggestions && json::parse(*a->suggestions) != json::parse(*b->suggestions)) return false;
  a->toolInput = b->toolInput;
  a->suggestions = b->suggestions;
  return *a == *b;
}

}  // namespace permissionRequestFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace permissionRequestFuzz;
  const auto input = fuzz::text(data, size);
  const size_t depth = PermissionRelay::nestingDepth(input, 512);
  fuzz::check(depth <= 513, "nesting is counted no further than past the limit");
  const auto line = PermissionRelay::requestLine(input);
  if (line) {
    fuzz::check(line->find('\n') == std::string::npos, "a request line is one line");
    // As values: the writer prints -0.0 as -0, which reads back as the integer 0.
    const auto again = PermissionRelay::requestLine(*line);
    fuzz::check(again && json::parse(*again) == json::parse(*line), "a request line reads back to itself");
  }
  (void)PromptResolution::make(input);

  const auto prompt = PermissionPrompt::make(input, 0);
  if (line) fuzz::check(sameRequest(PermissionPrompt::make(*line, 0), prompt), "the request line makes the input's prompt");
  if (!prompt) return 0;
  (void)prompt->summary();
  if (prompt->suggestions) fuzz::checkGrant(*prompt->suggestions);
  const size_t parts = prompt->question.parts.size();
  using Selection = PermissionPrompt::Selection;
  const std::vector<std::vector<Selection>> choices = {
      std::vector<Selection>(parts, PermissionPrompt::Options{{0}}),
      std::vector<Selection>(parts, PermissionPrompt::Options{{0, 1}}),
      std::vector<Selection>(parts, PermissionPrompt::Options{{1}}),
      std::vector<Selection>(parts, PermissionPrompt::Options{{2}}),
      std::vector<Selection>(parts, PermissionPrompt::Text{"because"}),
      std::vector<Selection>(parts, PermissionPrompt::Options{{-1}}),
      {},
  };
  for (const auto& selections : choices) checkDecision(prompt->reply(selections));
  for (long option = -1; option < 4; ++option) (void)prompt->answersAtOnce(option);
  return 0;
}
