// One Grok Bot transcript replica document: the entries come sorted by
// sequence, each id once, each id an identifier, each time finite.
#include <cmath>
#include <set>

#include "FuzzSupport.h"
#include "Listeners/GrokBotReplica.h"
#include "Listeners/GrokBotRoster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto entries = GrokBotReplica::entries(fuzz::text(data, size));
  if (!entries) return 0;
  std::set<std::string> ids;
  for (size_t index = 0; index < entries->size(); ++index) {
    const auto& entry = (*entries)[index];
    fuzz::check(GrokBotRoster::isIdentifier(entry.id), "an entry id is an identifier");
    fuzz::check(ids.insert(entry.id).second, "entry ids are unique");
    fuzz::check(std::isfinite(entry.timestamp), "an entry time is finite");
    if (index > 0) fuzz::check((*entries)[index - 1].seq <= entry.seq, "entries are sorted by seq");
  }
  return 0;
}
