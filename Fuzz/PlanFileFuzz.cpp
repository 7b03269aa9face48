// The search of a Claude Code transcript for the plan file it names last:
// the input is the transcript's text. Whatever it holds, a path found is
// absolute; lines that are no plan-mode attachment change nothing, and a
// plan-mode line added at the end names the path found next.
#include "FuzzSupport.h"
#include "Prompts/PlanFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string input(fuzz::text(data, size));
  const auto path = PlanFile::latestPath(input);
  if (path) fuzz::check(path->starts_with('/'), "a plan file's path is absolute");

  // The checks below add whole lines after the input's last one.
  const std::string closed = input + "\n";
  const auto found = PlanFile::latestPath(closed);
  if (found) fuzz::check(found->starts_with('/'), "a plan file's path is absolute");
  fuzz::check(PlanFile::latestPath(closed + "{\"type\":\"user\",\"planFilePath\":\"/x\"}\n" + "not json\n") == found,
              "lines that are no plan-mode attachment change nothing");
  const auto added = PlanFile::latestPath(
      closed + R"({"type":"attachment","attachment":{"type":"plan_mode","planFilePath":"/p/plan.md"}})" "\n");
  fuzz::check(added == std::optional<std::string>("/p/plan.md"), "the latest plan-mode line names the plan file");
  return 0;
}
