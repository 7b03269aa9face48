// Prompt resolution over a transcript tail: the input's first byte picks the
// awaited tool ('B' a Bash command "make test", 'A' a question, 'P' a plan,
// anything else Bash with other input), its second byte where the
// transcript is cut; the rest is the transcript, written in two appends
// around the looks, the second ending in the middle of a line at times.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "Prompts/PromptResolution.h"

namespace {
namespace promptResolutionFuzz {

using namespace vessamire;

const std::string& transcriptPath() {
  static const fuzz::ScratchDirectory directory("vessamire-fuzz-resolution");
  static const std::string path = (directory.path() / "t.jsonl").string();
  return path;
}

void append(std::string_view bytes) {
  std::ofstream out(transcriptPath(), std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string hookInput(char tool) {
  const std::string head =
      R"({"hook_event_name":"PermissionRequest","session_id":"s","transcript_path":")" + transcriptPath() + R"(",)";
  switch (tool) {
    case 'B': return head + R"("tool_name":"Bash","tool_input":{"command":"make test","timeout":1}})";
    case 'A': return head + R"("tool_name":"AskUserQuestion","tool_input":{"questions":[]}})";
    case 'P': return head + R"("tool_name":"ExitPlanMode","tool_input":{"plan":"a"}})";
    default: return head + R"("tool_name":"Bash","tool_input":{"command":"x","n":[1,2.5,null,{"a":"b"}]}})";
  }
}

}  // namespace promptResolutionFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace promptResolutionFuzz;
  if (size < 2) return 0;
  const auto transcript = fuzz::text(data + 2, size - 2);
  const size_t cut = transcript.size() * data[1] / 255;
  std::filesystem::remove(transcriptPath());
  append(transcript.substr(0, cut));
  auto resolution = PromptResolution::make(hookInput(static_cast<char>(data[0])));
  fuzz::check(resolution.has_value(), "the hook input makes a resolution");
  fuzz::check(!resolution->isResolved(), "the first look never resolves");
  append(transcript.substr(cut));
  (void)resolution->isResolved();
  append("\n");
  (void)resolution->isResolved();
  return 0;
}
