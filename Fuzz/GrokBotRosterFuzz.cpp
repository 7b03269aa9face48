// Grok Bot's roster documents and blob file names: the document reader and
// its tolerant twin must agree, every agent must be well formed, and a file
// name is read both as a key and as a roster's replica.
#include <cmath>
#include <set>

#include "FuzzSupport.h"
#include "Listeners/GrokBotRoster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto bytes = fuzz::text(data, size);
  const auto document = GrokBotRoster::document(bytes);
  const auto agents = GrokBotRoster::agents(bytes);
  fuzz::check(agents == document.value_or(std::vector<GrokBotAgent>{}), "agents is document or empty");
  std::set<std::string> ids;
  for (const auto& agent : agents) {
    fuzz::check(!agent.name.empty(), "an agent has a name");
    fuzz::check(std::isfinite(agent.lastActivityAt), "an agent's last activity is finite");
    fuzz::check(ids.insert(agent.id).second, "agent ids are unique");
  }

  if (size <= 512) {
    if (const auto key = GrokBotRoster::key(bytes)) fuzz::check(!key->empty(), "a key is never empty");
    (void)GrokBotRoster::isRosterFileName(bytes);
    (void)GrokBotRoster::replicaAgentID(bytes, "MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43UOV3HO6DZPI======.blob");
    if (const auto decoded = Base32::decode(bytes)) fuzz::check(decoded->size() <= bytes.size(), "decoding shrinks");
    if (const auto url = GrokBotRoster::agentURL(bytes)) fuzz::check(GrokBotRoster::isIdentifier(bytes), "only identifiers get a URL");
  }
  return 0;
}
