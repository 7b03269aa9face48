// A home directory in a temporary folder where every agent keeps its files
// at its default place, with builders that write what each agent would:
// Claude Code and Codex transcripts (with sub-agent transcripts and child
// rollouts), pi session files, Cursor transcripts with the project's
// directory under a file-system root of the test's own, Grok Bot's Base32
// blob files, and real OpenCode and Warp SQLite databases.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "GrokBotFiles.h"  // also: readable failure messages for activities
#include "Listeners/ListeningLoop.h"
#include "Sessions/AgentActivity.h"
#include "TemporaryDirectory.h"

namespace vessamire::testing {

class AgentHome {
 public:
  AgentHome();

  const std::string& home() const { return home_; }
  std::string filesystemRoot() const { return tree_ / "fs"; }
  std::string path(std::string_view relativeToHome) const { return home_ + "/" + std::string(relativeToHome); }

  // The agents' defaults for this home; the Warp database is asked of `warp`
  // (by default the one this home holds, once written).
  AgentListeners::Configuration configuration(double pollInterval = 30) const;
  AgentListeners::Surroundings surroundings(std::function<Time()> wallClock = nullptr) const;

  // Times of the fixtures: seconds after a base ten minutes before the
  // home was made, so every file and row is recent but settled.
  Time at(double seconds) const;
  std::string iso(double seconds) const;

  // Claude Code: a line of session `session` in project "p" (the main
  // transcript, or with `agent` that sub-agent's transcript).
  std::string claudeCode(const std::string& session, const Json& line,
                         const std::optional<std::string>& agent = std::nullopt) const;
  Json claudeCodeLine(const std::string& type, const std::string& session, double seconds, const std::string& uuid,
                      const Json& message, const std::optional<std::string>& agent = std::nullopt) const;
  // Codex: a line of the rollout file `name` (without "rollout-" and ".jsonl").
  std::string codex(const std::string& name, const Json& line) const;
  Json codexLine(const std::string& type, double seconds, const Json& payload) const;
  // pi: a line of session file `name`.
  std::string pi(const std::string& name, const Json& line) const;
  // Cursor: a user's prompt in conversation `conversation` of the project
  // whose working directory is <file-system root>/work/app.
  std::string cursorPrompt(const std::string& conversation, const std::string& query) const;
  // Grok Bot: a roster holding one agent, last active at `seconds`.
  std::string grokBotRoster(const std::string& agent, const std::string& name, double seconds) const;
  // OpenCode: a session with one prompt.
  void openCodeSession(const std::string& session, const std::string& directory, double seconds,
                       const std::string& prompt);
  // Warp: one conversation with one query, in the database at `relative`
  // (the default database when empty).
  void warpConversation(const std::string& conversation, double seconds, const std::string& prompt,
                        const std::string& relative = "");
  std::string warpDatabase() const;

  // Gives a file a modification time `age` seconds in the past, as for a
  // file its agent is done writing.
  void settle(const std::string& file, double age = 60) const;

 private:
  TemporaryDirectory tree_;
  std::string home_;
  double baseUnixSeconds_;
};

// The agents of a batch in order, each agent once per run of its activities.
std::vector<AgentKind> agentRuns(const std::vector<AgentActivity>& activities);
// "<id> <event name>" per activity.
std::vector<std::string> names(const std::vector<AgentActivity>& activities);

}  // namespace vessamire::testing
