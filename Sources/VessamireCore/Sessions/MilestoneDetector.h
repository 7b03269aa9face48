// Which milestones one tool use achieved, and the activities a parser emits
// for it. A web-research tool use is a research run; a shell tool use is
// read as a command line whose simple commands are tested for git push,
// stacked submits (gh stack submit, gt submit) and pull-request creation
// (gh pr create/new), looking through environment assignments, wrappers
// (env, sudo, timeout, ...), eval and nested shells started with a -c
// option, at most four levels below the tool's own line. Pure functions.
//
//   MilestoneDetector::milestonesInShellCommand("cd r && git push");  // {codePushed}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentKind.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

// One tool use as the detector sees it; for a shell tool `input` is the command line.
struct ToolInvocation {
  AgentKind agent = AgentKind::claudeCode;
  std::string toolName;
  std::optional<std::string> input;
  bool operator==(const ToolInvocation&) const = default;
};

template <>
struct JsonCoding<ToolInvocation> {
  static Json encode(const ToolInvocation& value);
  static ToolInvocation decode(const Json& value);
};

struct MilestoneDetector {
  // Nesting through eval and shells is followed this many levels below the tool's line.
  static constexpr int maximumDepth = 4;

  // By the tool's catalogue category: webResearch gives researchPerformed
  // alone; shellCommand the milestones of its input (absent reads as empty);
  // anything else nothing. Without repeats, in Milestone declaration order.
  static std::vector<Milestone> milestones(const ToolInvocation& invocation, const ToolCatalog& catalog);

  // The milestones of one command line, without repeats, in declaration order.
  static std::vector<Milestone> milestonesInShellCommand(std::string_view commandLine);
};

// One activity per milestone, with the id "<id>#<milestone raw value>",
// appended to `out`: a tool use's milestones, also where they are emitted
// only once its outcome is known.
void appendMilestoneActivities(const std::vector<Milestone>& milestones, const std::string& id,
                               const std::string& sessionID, Time timestamp, std::vector<AgentActivity>& out);

// The activities of one tool use: `toolUsed` (the summary, else the input,
// else "", shortened to 120 characters) with the given id, then one activity
// per milestone of the input with the id "<id>#<milestone raw value>".
std::vector<AgentActivity> activitiesForToolUse(const ToolInvocation& invocation, const std::string& id,
                                                const std::string& sessionID, Time timestamp,
                                                const std::optional<std::string>& summary,
                                                const ToolCatalog& catalog);
// The same activities, appended to `out` after what it already holds. The
// invocation and the id are taken by value, so a caller done with them can
// move them in instead of having them copied.
void activitiesForToolUse(ToolInvocation invocation, std::string id, const std::string& sessionID, Time timestamp,
                          const std::optional<std::string>& summary, const ToolCatalog& catalog,
                          std::vector<AgentActivity>& out);

}  // namespace vessamire
