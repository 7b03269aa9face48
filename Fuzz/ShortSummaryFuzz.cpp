// A summary of any bytes, at a limit the first byte picks: it must be, byte
// for byte, what collapsing the whole text with the break iterator and
// cutting it anew gives, however little of the text the summary read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Text.h"
#include "FuzzSupport.h"
#include "Sessions/AgentActivity.h"
#include "../Tests/Support/ShortSummaryReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using vessamire::testing::wholeTextSummary;
  if (size == 0) return 0;
  // Small limits, where a head is read, most of the time; now and then none.
  const long limit = static_cast<long>(data[0] % 64) - 2;
  const std::string_view input = fuzz::text(data + 1, size - 1);
  if (AgentActivity::shortSummary(input, limit) != wholeTextSummary(input, limit)) {
    fuzz::fail("the summary differs from the whole text's");
  }
  return 0;
}
