// The editor's randomised round trip driven by the fuzzer. The first byte
// chooses what the rest is: a document text edited as it stands (odd bit
// clear), or the choices that generate a document in a random style (odd bit
// set). Either way the rest also supplies the choices of the edits. Any
// broken promise (a result that does not parse, or parses as something else,
// a change outside the target span, an insert and removal that do not give
// the same bytes back, a refusal that changed the text) aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../Tests/Support/JSONTextEditorRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vessamire::testing::ByteChoices choices(data + 1, size - 1);
  const std::string document = (data[0] & 1) != 0 ? vessamire::testing::generatedDocument(choices)
                                                  : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  if (const auto violation = vessamire::testing::roundTripViolation(document, choices)) {
    std::fprintf(stderr, "%s\n--- document ---\n%s\n", violation->c_str(), document.c_str());
    std::abort();
  }
  return 0;
}
