// The pi session parser over a whole file: the input's lines in order,
// sharing one file state. The calls waiting for their results stay within
// their bound whatever the lines.
#include "FuzzSupport.h"
#include "Listeners/PiTranscriptParser.h"
#include "TranscriptChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  static PiTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  fuzz::checkEachLine(parser, fuzz::lines(fuzz::text(data, size)), state);
  fuzz::check(state.pendingMilestones.size() <= PiTranscriptParser::Limits::standard.pendingCalls,
              "calls waiting for results stay within their bound");
  return 0;
}
