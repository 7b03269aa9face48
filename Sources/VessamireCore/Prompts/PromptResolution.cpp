/*
 * Detects that a tool use got its result by reading a growing transcript in steps. make takes the
 * path, the tool name and, except for two tools, the input to match. Each isResolved call opens
 * the file anew, reads from the remembered offset and hands complete lines to read, which tracks
 * the ids of matching uses still open. This state persists between calls, so one object must serve
 * the whole wait.
 */
#include "Prompts/PromptResolution.h"

#include <filesystem>
#include <system_error>

#include "Foundation/JsonCoding.h"
#include "Platform/RegularFileReader.h"
#include "Prompts/PermissionRelay.h"

namespace vessamire {

const PromptResolution::Limits PromptResolution::Limits::standard{};

namespace {

using json::member;
using json::stringMember;

// Resolving the path once keeps later opens independent of the current directory; if that fails,
// the path stays as given.
std::string absolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

}  // namespace

std::optional<PromptResolution> PromptResolution::make(std::string_view hookInput) {
  // Deeper than the hook takes its input: copying and comparing the tool
  // input would exhaust the stack.
  const size_t deepest = PermissionRelay::Limits::standard.nestingDepth;
  if (PermissionRelay::nestingDepth(hookInput, deepest) > deepest) return std::nullopt;
  const auto parsed = json::parse(hookInput);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::string* transcript = stringMember(*parsed, "transcript_path");
  const std::string* toolName = stringMember(*parsed, "tool_name");
  if (!transcript || transcript->empty() || !toolName) return std::nullopt;

  PromptResolution resolution;
  resolution.transcript_ = absolutePath(*transcript);
  resolution.toolName_ = *toolName;
  if (*toolName != "AskUserQuestion" && *toolName != "ExitPlanMode") {
    if (const Json* input = member(*parsed, "tool_input"); input && input->is_object()) {
      resolution.toolInput_ = std::make_shared<const Json>(*input);
    }
  }
  return resolution;
}

bool PromptResolution::isResolved() {
  auto file = platform::RegularFileReader::open(transcript_);
  if (!file) return false;
  const auto size = file->size();
  if (!size) return false;

  // The offset is set only after bytes were read, so after a failed open or an empty file the next
  // call is still the first look.
  const bool firstLook = !offset_;
  const uint64_t firstLookLimit = Limits::standard.firstLook;
  // With 5,000,000 bytes the window starts at 805,696; a file within the limit is read from 0.
  const uint64_t window = *size > firstLookLimit ? *size - firstLookLimit : 0;
  uint64_t start = offset_ ? *offset_ : window;
  bool startsInsideALine = firstLook && start != 0;
  if (*size < start) {
    // Truncated or replaced (only after a first look): read the new file
    // again, its results counting, but like a first look only its last
    // 4 MiB, so a large replacement is never read whole into memory.
    partial_.clear();
    start = window;
    startsInsideALine = start != 0;
  }
  if (start >= *size) return false;

  const auto bytes = file->read(start, static_cast<size_t>(*size - start));
  if (!bytes || bytes->empty()) return false;
  // Advances by the bytes received, not the size asked for, so a short read is continued by the
  // next call.
  offset_ = start + bytes->size();

  std::string text = std::move(partial_);
  partial_.clear();
  text += *bytes;
  size_t from = 0;
  if (startsInsideALine) {
    // The window may begin inside a line.
    if (const size_t lineFeed = text.find('\n'); lineFeed != std::string::npos) from = lineFeed + 1;
  }

  bool resolved = false;
  // Goes on after a match, because later lines may open or close further ids.
  for (size_t lineFeed = text.find('\n', from); lineFeed != std::string::npos; lineFeed = text.find('\n', from)) {
    if (read(std::string_view(text).substr(from, lineFeed - from))) resolved = true;
    from = lineFeed + 1;
  }
  partial_ = text.substr(from);
  return resolved && !firstLook;
}

bool PromptResolution::read(std::string_view line) {
  const auto parsed = json::parse(line);
  if (!parsed || !parsed->is_object()) return false;
  if (const Json* sidechain = member(*parsed, "isSidechain"); sidechain && sidechain->is_boolean() && sidechain->get<bool>()) {
    return false;
  }
  const Json* message = member(*parsed, "message");
  if (!message || !message->is_object()) return false;
  const Json* content = member(*message, "content");
  if (!content || !content->is_array()) return false;

  bool closed = false;
  for (const Json& element : *content) {
    if (!element.is_object()) continue;
    const std::string* type = stringMember(element, "type");
    if (!type) continue;
    if (*type == "tool_use") {
      const std::string* id = stringMember(element, "id");
      const std::string* name = stringMember(element, "name");
      if (!id || !name || *name != toolName_) continue;
      // Without a stored input, also when the hook input held no object there, the name alone
      // decides.
      if (toolInput_) {
        const Json* input = member(element, "input");
        if (!input || !input->is_object() || *input != *toolInput_) continue;
      }
      open_.insert(*id);
    } else if (*type == "tool_result") {
      const std::string* id = stringMember(element, "tool_use_id");
      // Only a recorded id counts: a use with id t1 inserts it and its result erases it and
      // reports true, while results of other tools erase nothing.
      if (id && open_.erase(*id) > 0) closed = true;
    }
  }
  return closed;
}

}  // namespace vessamire
