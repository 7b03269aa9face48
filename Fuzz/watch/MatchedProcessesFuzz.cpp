// The matched agent processes lumbra-watch keeps in its data directory, as
// a later watch reads them: any text reads without crashing, and what it
// reads is written and read back the same.
#include <cstddef>
#include <cstdint>

#include "../FuzzSupport.h"
#include "MatchedProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto known = watch::MatchedProcesses::parse(fuzz::text(data, size));
  fuzz::check(watch::MatchedProcesses::parse(watch::MatchedProcesses::encode(known)) == known,
              "what was read reads back the same once written");
  return 0;
}
