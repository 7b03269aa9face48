// pi's settings.json as the listeners read it for the folder of pi's
// sessions: a folder found is never empty and never left starting with "~".
#include "FuzzSupport.h"
#include "Listeners/AgentListeners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto folder = AgentListeners::piSessionDirectory(fuzz::text(data, size), "/home/u");
  if (folder) {
    fuzz::check(!folder->empty(), "a session folder is not empty");
    fuzz::check(*folder != "~" && !folder->starts_with("~/"), "the home folder is expanded");
  }
  return 0;
}
