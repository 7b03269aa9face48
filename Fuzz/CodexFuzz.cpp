// The Codex rollout parser over a whole file: the input's lines in order,
// sharing one file state.
#include "FuzzSupport.h"
#include "Listeners/CodexSessionParser.h"
#include "TranscriptChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  static CodexSessionParser parser(ToolCatalog::standard());
  TranscriptState state;
  fuzz::checkEachLine(parser, fuzz::lines(fuzz::text(data, size)), state);
  return 0;
}
