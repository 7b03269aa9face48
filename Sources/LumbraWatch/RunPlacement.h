// Which process runs each session, from one look at the machine, for all
// the sessions asked about at once. Each gets one placement with the
// strength of what it rests on, strongest first:
//
//   reported     its hook report names the process, while it runs
//   holds        the process holds a file named by the session's id open
//                (`codex exec` its rollout and lock; Claude Code its tasks'
//                folder), through the agent it runs under (Codex's launcher)
//   records      Claude Code's own records name the session for the process
//   commandLine  a whole argument names the session: its id, its
//                transcript's path, an option's value holding either
//   kept         a verdict reached before (a sure tie, a match an earlier
//                watch kept) whose process is still that agent
//   folder       a guess: the one agent that works where the session does,
//                wanted by no other session that has no run of its own
//                (wanted: one the other would pick by the same rules, so
//                neither one it cannot have written, started after its
//                last line, nor one nested where the other has an agent
//                in its very folder)
//   several      several could be it (a guess among sessions or agents)
//   possible     an agent could be it, but started after its last line
//   none         no agent could be it
//
// The first five are sure: such a process is that session's run and no
// other's. A process sure for two sessions goes to the stronger evidence,
// and to neither at equal strength. Reports are the hooks' word and are
// taken as they are, also two naming one process, until Claude Code's
// records name the process for another session heard from since the
// report (its `/clear` goes on in a new session in the same process, and
// the old one's end may be read later); a process a report names
// goes to no claim of weaker evidence; a process Claude Code's records name
// for another session, shown or not, is no claim's by its command line, a
// verdict kept or its folder. Evidence comes before guesses; the
// folder only decides what evidence left open. A gone session with no line
// since is not placed, but stands by: the run its evidence names (its
// resumed run's command line) is its own, no guess for another.
//
// What is never a run: an agent's background server (`codex app-server`,
// which holds the rollouts of every Codex window, whichever window started
// it, and lives on after them): what it holds says nothing of which window
// is whose, and it keeps nothing alive. A process holding the files of
// several sessions is the sure run of none of them.
//
// A session that continues (gone, or recalled from an earlier watch with
// its process gone), and one whose sure run has gone, is placed by evidence
// only where its agent's runs hold their transcript while they work
// (Codex): a guess by folder never brings it back, and it is no other
// session's rival for the agents there. Where runs hold nothing (pi,
// OpenCode, Claude Code between its tools), the folder stays the only sign.
//
//   auto placed = RunPlacement::place(claims, look, agents);
//   if (placed.at(id).sure()) tie(id, *placed.at(id).process);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/AgentProcessMatcher.h"
#include "Awareness/ProcessReference.h"
#include "Foundation/Time.h"
#include "Jump/RunningProcess.h"
#include "SessionAgents.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch::RunPlacement {

// One look at the machine's agents: the table, the sessions Claude Code's
// records name by pid, and the files each agent holds open by pid.
struct Look {
  ProcessTable table;
  AgentProcessMatcher::SessionOfAgent known;
  std::map<int32_t, std::vector<std::string>> held;
};

enum class Evidence { reported, holds, records, commandLine, kept, folder, several, possible, none };

struct Placement {
  Evidence evidence = Evidence::none;
  std::optional<ProcessReference> process;  // for the evidence that names one
  // several: the agents it could be; possible: those that could yet be it
  std::vector<ProcessReference> among;
  // Where it is not sure: the start of the newest agent there that holds
  // nothing of another session's. A new run may not hold what it works on
  // yet (`codex exec resume` opens its rollout half a second in), so one
  // started a moment ago may yet be this session's.
  std::optional<Time> arrivedAt;

  // Rests on what the run holds or was told, not on where it works.
  [[nodiscard]] bool sure() const;
  bool operator==(const Placement&) const = default;
};

// One session to place, with what is known of it besides the look.
struct Claim {
  AgentSession session;                      // its id, agent, folder and status
  std::optional<ProcessReference> reported;  // its hook report's process
  std::optional<Time> reportedAt;            // when that report was made
  std::optional<ProcessReference> kept;      // a verdict reached before, to hold against the table
  // A guess made before (by this watch or an earlier one): a candidate
  // whatever the session's stamps say of when it was written.
  std::optional<ProcessReference> guessed;
  std::vector<ProcessReference> excluded;    // runs that went: none of them is its run
  // When its last line was written, by the watch's clock where it read it
  // while watching: an agent started later did not write it. None: unknown.
  std::optional<Time> writtenAt;
  bool continues = false;  // gone (or recalled), to be placed only by what continues it
  // Gone, with no line since: not placed now, but a run it surely names
  // (its new run's report, what it holds, its command line) is no guess
  // for the others.
  bool standsBy = false;
};

// What one process holds open.
using Holds = std::function<std::vector<std::string>(int32_t pid)>;

// The files the agents of the claims' kinds hold open, by pid (agents
// holding none left out), for `Look::held`: only agents are asked, and only
// of the kinds that run where their sessions work.
[[nodiscard]] std::map<int32_t, std::vector<std::string>> heldFiles(const std::vector<AgentSession>& sessions,
                                                                  SessionAgents& agents, const Holds& holds);

// One placement per claim that does not stand by, keyed by session id.
[[nodiscard]] std::map<std::string, Placement> place(const std::vector<Claim>& claims, const Look& look,
                                                     SessionAgents& agents);

// Whether the table lists `process`, with its start, as an agent of `kind`
// that can be a run (no server).
[[nodiscard]] bool listedAsRun(const ProcessReference& process, AgentKind kind, const ProcessTable& table);

// Whether the kind's runs hold their transcript while they work, so that
// only what they hold (or a report, or a command line) says a new run
// continues a session.
[[nodiscard]] bool runsHoldTheirTranscript(AgentKind kind);

}  // namespace vessamire::watch::RunPlacement
