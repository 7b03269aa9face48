// Folds a few activities of two agents into a SessionRegistry through the
// installed headers and library, and prints each outcome, the sessions and the
// registry's JSON. The install test compares the output word for word; the
// exit status is 1 when the registry does not read back what it wrote.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Sessions/SessionRegistry.h"

using namespace vessamire;

int main() {
  const std::string claude = "claude-code:garden";
  const std::string codex = "codex:ledger";
  const std::vector<AgentActivity> activities = {
      {claude + ":start", claude, 100, events::SessionStarted{AgentKind::claudeCode, "/home/ada/garden", std::nullopt}},
      {claude + ":p1", claude, 101, events::PromptSubmitted{"Water the roses"}},
      {claude + ":t1", claude, 102, events::ToolUsed{"Bash", "ls -la"}},
      {claude + ":t1", claude, 102, events::ToolUsed{"Bash", "ls -la"}},
      {codex + ":start", codex, 90, events::SessionStarted{AgentKind::codex, std::nullopt, "Balance the books"}},
      {codex + ":w1", codex, 110, events::WaitingForUser{"Approve the plan", std::nullopt}},
      {codex + ":t0", codex, 95, events::ToolUsed{"Read", ""}},
      {"pi:nobody:x", "pi:nobody", 120, events::TurnCompleted{}},
      {claude + ":d1", claude, 103, events::TurnCompleted{}},
  };

  SessionRegistry registry;
  for (const auto& activity : activities) {
    const auto outcome = registry.apply(activity);
    std::cout << activity.id << ' ';
    if (const auto reason = ignoredReason(outcome)) {
      std::cout << "ignored " << rawValue(*reason) << '\n';
    } else {
      std::cout << "applied\n";
    }
  }

  for (const auto& session : registry.sessions()) {
    std::cout << session.id << ": " << rawValue(session.status) << ", \"" << session.displayTitle() << "\", "
              << session.lastActivitySummary.value_or("-") << '\n';
  }
  std::cout << "waiting " << registry.count(SessionStatus::waitingForUser) << ", idle "
            << registry.count(SessionStatus::idle) << '\n';

  const Json encoded = JsonCoding<SessionRegistry>::encode(registry);
  std::cout << json::write(encoded) << '\n';
  const auto decoded = json::decode<SessionRegistry>(encoded);
  if (!decoded || *decoded != registry) {
    std::cerr << "the registry did not read back what it wrote\n";
    return 1;
  }
  return 0;
}
