// The shell-command scanner and the milestone detector on one command line:
// the whole scan and the streaming scan give the same commands, and the
// milestones come without repeats in declaration order, the same through a
// shell tool use as through the line itself.
#include <algorithm>

#include "FuzzSupport.h"
#include "Sessions/MilestoneDetector.h"
#include "Sessions/ShellCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto line = fuzz::text(data, size);
  const auto commands = ShellCommandLine::Scanner(line).run();
  std::vector<ShellCommandLine::Command> streamed;
  ShellCommandLine::Scanner(line).forEachCommand([&](const ShellCommandLine::Command& command) {
    streamed.push_back(command);
  });
  fuzz::check(commands == streamed, "the whole and the streaming scan agree");
  for (const auto& command : commands) fuzz::check(!command.empty(), "a command has words");

  const auto milestones = MilestoneDetector::milestonesInShellCommand(line);
  fuzz::check(std::adjacent_find(milestones.begin(), milestones.end(),
                                 [](Milestone a, Milestone b) { return !(a < b); }) == milestones.end(),
              "milestones are in declaration order without repeats");
  const ToolInvocation invocation{AgentKind::claudeCode, "Bash", std::string(line)};
  fuzz::check(MilestoneDetector::milestones(invocation, ToolCatalog::standard()) == milestones,
              "a shell tool use has its line's milestones");
  return 0;
}
