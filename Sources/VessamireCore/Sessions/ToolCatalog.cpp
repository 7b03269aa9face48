/*
 * Sorts agent events into kinds of work. An event enters through activityKind::of, which settles
 * everything except a tool use by the event's type alone; a tool use is looked up by agent and
 * exact name, first in the catalogue passed in, then in the edit table. The standard catalogue and
 * the edit table are function-local statics, so references to them stay valid between calls.
 * Extending a catalogue works on a copy, and only the returned value holds the new names.
 */
#include "Sessions/ToolCatalog.h"

#include <utility>

#include "Foundation/Overloaded.h"

namespace vessamire {

ToolCatalog::ToolCatalog(Categories categories) : categories_(std::move(categories)) {}

const ToolCatalog& ToolCatalog::standard() {
  // The spelling is part of the key: "Bash" is listed for claudeCode but "bash" for openCode and
  // pi, so "bash" asked under claudeCode gives `other`. Editing tools are not listed here; they
  // come out as `other` and are then found in editTools().
  static const ToolCatalog catalog(Categories{
      {AgentKind::claudeCode,
       {{"Bash", ToolCategory::shellCommand},
        {"WebSearch", ToolCategory::webResearch},
        {"WebFetch", ToolCategory::webResearch}}},
      {AgentKind::codex,
       {{"CommandExecution", ToolCategory::shellCommand}, {"web.search", ToolCategory::webResearch}}},
      {AgentKind::openCode,
       {{"bash", ToolCategory::shellCommand},
        {"webfetch", ToolCategory::webResearch},
        {"websearch", ToolCategory::webResearch},
        {"codesearch", ToolCategory::webResearch}}},
      {AgentKind::cursor,
       {{"Shell", ToolCategory::shellCommand},
        {"Bash", ToolCategory::shellCommand},
        {"WebSearch", ToolCategory::webResearch},
        {"WebFetch", ToolCategory::webResearch}}},
      {AgentKind::pi, {{"bash", ToolCategory::shellCommand}}},
  });
  return catalog;
}

ToolCategory ToolCatalog::category(std::string_view toolName, AgentKind agent) const {
  const auto names = categories_.find(agent);
  if (names == categories_.end()) return ToolCategory::other;
  // An agent's few names are compared, cheaper than hashing the one asked
  // about: every tool call of every session asks.
  constexpr size_t fewNames = 8;
  // Both paths give the same answer, so the limit affects only speed. No agent in the standard
  // catalogue has more than four names, so its lookups take the scan; only an agent with nine or
  // more names reaches the find below.
  if (names->second.size() <= fewNames) {
    for (const auto& [name, category] : names->second) {
      if (name == toolName) return category;
    }
    return ToolCategory::other;
  }
  const auto found = names->second.find(toolName);
  return found == names->second.end() ? ToolCategory::other : found->second;
}

ToolCatalog ToolCatalog::registering(const std::vector<std::string>& names, ToolCategory category,
                                     AgentKind agent) const {
  ToolCatalog result = *this;
  // Returning before operator[] matters: it would create an empty entry for an agent that has
  // none, and the copy would no longer compare equal to the receiver.
  if (names.empty()) return result;
  Names& entry = result.categories_[agent];
  // A name already present is overwritten, so registering "Bash" as webResearch replaces its
  // shellCommand entry, and a name repeated in the list does no harm.
  for (const auto& name : names) entry.insert_or_assign(name, category);
  return result;
}

namespace activityKind {

const std::map<AgentKind, std::set<std::string, std::less<>>>& editTools() {
  static const std::map<AgentKind, std::set<std::string, std::less<>>> table = {
      {AgentKind::claudeCode, {"Edit", "Write", "MultiEdit", "NotebookEdit"}},
      {AgentKind::codex, {"FileChange"}},
      {AgentKind::openCode, {"edit", "write", "patch", "multiedit", "apply_patch"}},
      {AgentKind::cursor, {"Edit", "Write", "StrReplace", "MultiEdit", "EditNotebook", "ApplyPatch"}},
      {AgentKind::pi, {"edit", "write"}},
  };
  return table;
}

namespace {

std::optional<ActivityKind> ofToolUse(std::string_view name, AgentKind agent, const ToolCatalog& catalog) {
  // The catalogue comes first: a shell or research tool is never an edit.
  switch (catalog.category(name, agent)) {
    case ToolCategory::shellCommand: return ActivityKind::shellCommand;
    case ToolCategory::webResearch: return ActivityKind::research;
    case ToolCategory::other: break;
  }
  const auto& table = editTools();
  const auto tools = table.find(agent);
  // Reached only for `other`, so the catalogue can override this table: with "Edit" registered as
  // webResearch for claudeCode, the tool counts as research.
  if (tools != table.end() && tools->second.contains(name)) return ActivityKind::edit;
  return std::nullopt;
}

}  // namespace

std::optional<ActivityKind> of(const AgentEvent& event, AgentKind agent, const ToolCatalog& catalog) {
  using Result = std::optional<ActivityKind>;
  // There is no catch-all handler, so a new event type has to be given its kind here before this
  // compiles. The spelled-out Result keeps the return types identical, as std::visit requires; a
  // bare nullopt and a bare ActivityKind would differ.
  return std::visit(
      Overloaded{
          [&](const events::ToolUsed& e) -> Result { return ofToolUse(e.name, agent, catalog); },
          [](const events::CodePushed&) -> Result { return ActivityKind::push; },
          [](const events::PullRequestOpened&) -> Result { return ActivityKind::pullRequest; },
          [](const events::ResearchPerformed&) -> Result { return ActivityKind::research; },
          [](const events::SessionStarted&) -> Result { return std::nullopt; },
          [](const events::SessionEnded&) -> Result { return std::nullopt; },
          [](const events::PromptSubmitted&) -> Result { return std::nullopt; },
          [](const events::WaitingForUser&) -> Result { return std::nullopt; },
          [](const events::TurnCompleted&) -> Result { return std::nullopt; },
          [](const events::QuestionAnswered&) -> Result { return std::nullopt; },
          [](const events::SubAgentUpdated&) -> Result { return std::nullopt; },
      },
      event);
}

}  // namespace activityKind

}  // namespace vessamire
