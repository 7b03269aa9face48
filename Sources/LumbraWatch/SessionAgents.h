// Which agent processes of one process table could be a session's run,
// sorted out once per table for every session a match judges (a table
// holds hundreds of processes, a first match as many sessions).
//
// An agent counts for a session where it can be that session's run: its
// command line names the session (its own id among the arguments, as a
// `--session <file>` path holds it) or names the session's folder as the
// one it works in (`-C <folder>`, `--cd <folder>`, relative to the
// process's own folder); else where it works, the session's folder itself
// or a folder sharing at least three leading components with it (a
// project's folder, one inside it, or one above it inside the project),
// the home folder and those above it excepted (as written and as its real
// path, which is what the kernel gives as an agent's folder). So a
// bystander in `/` or in the home folder is no session's run. Of an agent
// and its child of the same kind only the parent counts. An agent's
// background server (`codex app-server`, `codex mcp-server`) is no
// session's run: one serves every Codex window, outlives the window that
// started it and holds the rollouts of all, so nothing it holds tells
// which window is whose. Which of the candidates is the run, and that one
// surely another session's is none of this one's, RunPlacement decides.
//
//   SessionAgents agents(table, {home, realHome});
//   if (auto run = agents.naming(session)) ...;        // its command line names it
//   for (const auto& candidate : agents.candidates(session)) ...;  // by where it works
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Awareness/ProcessReference.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

class SessionAgents {
 public:
  // `homes`, the user's home folder as written and as its real path; none
  // or empty ones for none.
  SessionAgents(const ProcessTable& table, const std::vector<std::string>& homes);

  // Whether the kind's agents run as processes of their own where their
  // sessions work (Claude Code, Codex, OpenCode, pi), rather than inside an
  // application (Cursor, Grok Bot, Warp).
  [[nodiscard]] static bool runsInItsFolder(AgentKind kind);

  // An agent that could be a session's run, and how it is placed there.
  struct Candidate {
    ProcessReference process;
    std::optional<Time> startedAt;
    // It works in the session's folder itself, or its command line names
    // the session or that folder; else it works above or below it.
    bool exact = false;
  };
  // Every agent of the session's kind that could be its run, in table order.
  [[nodiscard]] std::vector<Candidate> candidates(const AgentSession& session);

  // Whether `process` is an agent's background server (`codex app-server`,
  // its updater, `codex mcp-server`) or a helper of a moment (Codex setting
  // up a command) rather than a run.
  [[nodiscard]] static bool isServer(const RunningProcess& process);

  // The one agent of the session's kind whose command line names the
  // session itself (its id, its transcript): that session's run, whatever
  // else works in its folder. None when none or several do.
  [[nodiscard]] std::optional<ProcessReference> naming(const AgentSession& session);
  // Every process that is an agent of `kind`, an agent's own child of its
  // kind among them (Codex's program under its launcher), in table order.
  [[nodiscard]] const std::vector<int32_t>& processesOf(AgentKind kind);
  // The agent of `kind` that `pid` belongs to: itself, or the agent of that
  // kind it runs under (Codex's launcher runs the program that writes);
  // none when it is no agent of that kind, or a server (Codex's app-server
  // holds the rollouts of every window, whichever window started it).
  [[nodiscard]] std::optional<ProcessReference> runOf(int32_t pid, AgentKind kind);

  // The folder a command line names as the one the agent works in (`-C
  // <folder>`, `-C<folder>`, `--cd <folder>`, `--cd=<folder>`), made
  // absolute against `workingDirectory` and with "." and ".." taken out,
  // as components; none when it names none, or a relative one without a
  // working directory.
  [[nodiscard]] static std::optional<std::vector<std::string>> namedFolder(
      const std::vector<std::string>& arguments, const std::optional<std::string>& workingDirectory);

 private:
  struct Agent {
    const RunningProcess* process;
    std::vector<std::string> folder;  // where it works, as components; none known: empty
    bool folderKnown = false;
    bool folderNamed = false;  // by its command line
  };
  enum class Place { none, byFolder, inItsFolder, byCommandLine };

  const std::vector<Agent>& of(AgentKind kind);
  // The table's processes by pid (the first of a pid listed twice), made
  // once for every question asked of this table.
  const std::unordered_map<int32_t, const RunningProcess*>& byPid();

  Place place(const Agent& agent, const AgentSession& session) const;

  const ProcessTable& table_;
  std::vector<std::vector<std::string>> homes_;
  std::unordered_map<int32_t, const RunningProcess*> byPid_;
  std::map<AgentKind, std::vector<Agent>> byKind_;
  std::map<AgentKind, std::vector<int32_t>> processes_;  // with the children `byKind_` leaves out
};

}  // namespace vessamire::watch
