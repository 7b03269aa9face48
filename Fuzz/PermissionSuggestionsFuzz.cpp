// Claude Code's "permission_suggestions" as the relayed prompt keeps them:
// the words of the "always" key are told as the option's answer and name
// no more than the suggestions hold, or are not told at all.
#include "FuzzSupport.h"
#include "GrantChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  fuzz::checkGrant(fuzz::text(data, size));
  return 0;
}
