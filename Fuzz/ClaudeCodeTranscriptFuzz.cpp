// The Claude Code transcript parser over a whole transcript (the input's
// lines, in order, sharing one file state), and the sub-agent side file
// read from the first line.
#include "FuzzSupport.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "TranscriptChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  static ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  const auto lines = fuzz::lines(fuzz::text(data, size));
  TranscriptState state;
  if (!lines.empty()) parser.apply(lines.front(), state);
  fuzz::checkEachLine(parser, lines, state);
  return 0;
}
