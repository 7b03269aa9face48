// The pi session parser over a whole file: the input's lines in order,
// sharing one file state.
#include "FuzzSupport.h"
#include "Listeners/PiTranscriptParser.h"
#include "TranscriptChecks.h"

using namespace vessamire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PiTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  std::uint64_t offset = 0;
  for (const auto line : fuzz::lines(fuzz::text(data, size))) {
    fuzz::checkActivities(parser.activities(std::string(line), offset, state));
    offset += line.size() + 1;
  }
  return 0;
}
