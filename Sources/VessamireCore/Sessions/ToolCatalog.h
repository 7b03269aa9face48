// Which tool names of which agent run shell commands and which do web
// research, and the kind of work an activity stands for. Lookups are exact
// and case-sensitive: no server prefix is stripped, no alias is tried.
//
//   const auto& catalog = ToolCatalog::standard();
//   catalog.category("Bash", AgentKind::claudeCode);  // ToolCategory::shellCommand
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/StringKeyed.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

enum class ToolCategory { shellCommand, webResearch, other };
template <>
struct EnumNames<ToolCategory> {
  static constexpr std::array<std::string_view, 3> names = {"shellCommand", "webResearch", "other"};
};

class ToolCatalog {
 public:
  using Names = StringKeyedMap<ToolCategory>;
  using Categories = std::map<AgentKind, Names>;

  ToolCatalog() = default;
  explicit ToolCatalog(Categories categories);

  // The catalogue of the tools every watched agent is known to have; built
  // once on first use (thread-safe) and immutable afterwards.
  static const ToolCatalog& standard();

  const Categories& categories() const { return categories_; }

  // `other` when the agent has no entry or the name is not in it.
  ToolCategory category(std::string_view toolName, AgentKind agent) const;

  // A new catalogue in which each name maps to `category` for `agent`; the
  // receiver is unchanged. An empty list adds no entry for the agent.
  [[nodiscard]] ToolCatalog registering(const std::vector<std::string>& names, ToolCategory category,
                                        AgentKind agent) const;

  bool operator==(const ToolCatalog&) const = default;

 private:
  Categories categories_;
};

namespace activityKind {

// Tool names that edit files, per agent; Grok Bot and Warp have none.
const std::map<AgentKind, std::set<std::string, std::less<>>>& editTools();

// The kind of work an event stands for: a tool use by its catalogue
// category (shell, research), else by the edit table; the three milestones
// as push, pull request and research; none for every other event.
std::optional<ActivityKind> of(const AgentEvent& event, AgentKind agent, const ToolCatalog& catalog);

}  // namespace activityKind

}  // namespace vessamire
