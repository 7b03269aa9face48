/*
 * Turns hook input into a bounded, compact JSON line and decides whether its answer is still worth
 * waiting for. requestLine checks size and nesting before it parses. Wait compares the current
 * parent, process start and clock with stored values on each isWanted call, while the transcript
 * follower it owns carries its position between calls.
 */
#include "Prompts/PermissionRelay.h"

#include <utility>

#include "Foundation/JsonCoding.h"

namespace vessamire::PermissionRelay {

const Limits Limits::standard{};
const Wait::Timing Wait::Timing::standard{};

// A byte scan without recursion, so depth costs no stack. For [{}] the depth runs 1, 2, 1, 0 and
// the result is 2; with limit 1 the brace ends the scan.
size_t nestingDepth(std::string_view text, size_t limit) {
  size_t depth = 0;
  size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char byte : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (byte == '\\') escaped = true;
      else if (byte == '"') inString = false;
      continue;
    }
    switch (byte) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return limit + 1;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::optional<std::string> requestLine(std::string_view input, const Limits& limits) {
  // The parser and the writer both descend once per level: a bound on the
  // nesting keeps a hostile input from exhausting the stack.
  if (input.size() > limits.inputBytes || nestingDepth(input, limits.nestingDepth) > limits.nestingDepth) {
    return std::nullopt;
  }
  const auto parsed = json::parse(input);
  if (!parsed || !(parsed->is_object() || parsed->is_array())) return std::nullopt;
  return json::write(*parsed);
}

Wait::Wait(int32_t parent, double startedAt, std::optional<PromptResolution> resolution, Timing timing)
    : parent_(parent), startedAt_(startedAt), resolution_(std::move(resolution)), timing_(timing) {}

void Wait::watch(Process agent, StartTimes startTimes) {
  agent_ = agent;
  startTimes_ = std::move(startTimes);
}

bool Wait::isWanted(int32_t currentParent, double now) {
  if (currentParent != parent_) return false;
  if (agent_) {
    const auto startedAt = startTimes_ ? startTimes_(agent_->pid) : std::nullopt;
    if (!startedAt || *startedAt != agent_->startedAt) return false;
  }
  // Negated because a comparison with NaN is false, which then ends the wait; elapsed time equal
  // to the ceiling ends it too.
  if (!(now - startedAt_ < timing_.ceiling)) return false;
  if (!resolution_) return true;
  return !resolution_->isResolved();
}

}  // namespace vessamire::PermissionRelay
