#include "RunPlacement.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"

namespace vessamire::watch::RunPlacement {

bool Placement::sure() const {
  switch (evidence) {
    case Evidence::reported:
    case Evidence::holds:
    case Evidence::records:
    case Evidence::commandLine:
    case Evidence::kept: return true;
    case Evidence::folder:
    case Evidence::several:
    case Evidence::possible:
    case Evidence::none: return false;
  }
  return false;
}

bool runsHoldTheirTranscript(AgentKind kind) { return kind == AgentKind::codex; }

bool listedAsRun(const ProcessReference& process, AgentKind kind, const ProcessTable& table) {
  return std::ranges::any_of(table.processes, [&](const RunningProcess& listed) {
    return listed.pid == process.pid && process.startedAt && listed.startedAt && process.is(listed) &&
           JumpResolver::isAgent(listed, kind) && !SessionAgents::isServer(listed);
  });
}

std::map<int32_t, std::vector<std::string>> heldFiles(const std::vector<AgentSession>& sessions,
                                                     SessionAgents& agents, const Holds& holds) {
  std::map<int32_t, std::vector<std::string>> held;
  if (!holds) return held;
  std::set<AgentKind> kinds;
  for (const AgentSession& session : sessions) {
    if (SessionAgents::runsInItsFolder(session.kind)) kinds.insert(session.kind);
  }
  for (const AgentKind kind : kinds) {
    for (const int32_t pid : agents.processesOf(kind)) {
      if (held.contains(pid)) continue;
      if (auto files = holds(pid); !files.empty()) held.emplace(pid, std::move(files));
    }
  }
  return held;
}

namespace {

// The same process: one pid, started at the same moment (a reference read
// back from a file may have lost a little of its start's precision).
bool same(const ProcessReference& a, const ProcessReference& b) {
  if (a.pid != b.pid) return false;
  if (!a.startedAt || !b.startedAt) return !a.startedAt && !b.startedAt;
  return std::fabs(*a.startedAt - *b.startedAt) < ProcessReference::sameStartTolerance;
}

bool excluded(const Claim& claim, const ProcessReference& process) {
  return std::ranges::any_of(claim.excluded, [&](const ProcessReference& went) { return same(went, process); });
}

// Whether a file is a Codex rollout: a run holding one works on that
// session, and is no other's, whether or not its session shows yet.
bool isRollout(std::string_view file) {
  const auto slash = file.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
  return name.starts_with("rollout-") && name.ends_with(".jsonl");
}

// Whether Claude Code's records say the process runs another session than
// the one of `native`, shown or not: the agent's own word on what it runs
// now, over a command line, a verdict kept and a guess by folder.
bool recordedForAnother(const ProcessReference& process, const std::string& native, const Look& look) {
  const auto found = look.known.find(process.pid);
  return found != look.known.end() && found->second != native;
}

// Whether the process a claim's report names has gone on in another session
// since the report: Claude Code's records name it for another session, one
// heard from after the report was made.
bool wentOnSinceItsReport(size_t index, const std::vector<Claim>& claims, const std::vector<std::string>& natives,
                          const Look& look) {
  const Claim& claim = claims[index];
  if (!claim.reported || !claim.reportedAt) return false;
  const auto found = look.known.find(claim.reported->pid);
  if (found == look.known.end() || found->second == natives[index]) return false;
  for (size_t i = 0; i < claims.size(); ++i) {
    if (i != index && natives[i] == found->second && claims[i].writtenAt && *claims[i].writtenAt > *claim.reportedAt) {
      return true;
    }
  }
  return false;
}

// The claims whose sessions each holder's files name, by pid.
std::map<int32_t, std::vector<size_t>> holdings(const std::vector<Claim>& claims,
                                                const std::vector<std::string>& natives, const Look& look) {
  std::map<int32_t, std::vector<size_t>> holding;
  for (const auto& [pid, files] : look.held) {
    for (size_t i = 0; i < claims.size(); ++i) {
      if (!SessionAgents::runsInItsFolder(claims[i].session.kind)) continue;
      if (std::ranges::any_of(files, [&](const std::string& file) { return pathNamesSession(file, natives[i]); })) {
        holding[pid].push_back(i);
      }
    }
  }
  return holding;
}

// The one run holding files of the claim's session alone; none when none
// does, `several` set when more than one does.
std::optional<ProcessReference> holder(size_t index, const Claim& claim,
                                       const std::map<int32_t, std::vector<size_t>>& holding, SessionAgents& agents,
                                       bool& several) {
  std::optional<ProcessReference> found;
  for (const auto& [pid, claims] : holding) {
    // A process holding several sessions' files is the run of none.
    if (claims.size() != 1 || claims.front() != index) continue;
    const auto run = agents.runOf(pid, claim.session.kind);
    if (!run || excluded(claim, *run)) continue;
    several = several || (found && *found != *run);
    found = run;
  }
  return several ? std::nullopt : found;
}

// The sure placement of one claim, strongest evidence first; none when
// nothing it holds or was told says so.
std::optional<Placement> sureOf(size_t index, const Claim& claim, const std::string& native, const Look& look,
                                const std::map<int32_t, std::vector<size_t>>& holding, SessionAgents& agents,
                                bool reportStands) {
  if (claim.reported && reportStands) return Placement{Evidence::reported, claim.reported};
  if (!SessionAgents::runsInItsFolder(claim.session.kind)) return std::nullopt;
  bool several = false;
  if (auto run = holder(index, claim, holding, agents, several)) return Placement{Evidence::holds, run};
  // Two runs holding one session's files: neither is sure.
  if (several) return std::nullopt;
  for (const auto& [pid, named] : look.known) {
    if (named != native) continue;
    if (auto run = agents.runOf(pid, claim.session.kind); run && !excluded(claim, *run)) {
      return Placement{Evidence::records, run};
    }
  }
  if (auto run = agents.naming(claim.session);
      run && !excluded(claim, *run) && !recordedForAnother(*run, native, look)) {
    return Placement{Evidence::commandLine, run};
  }
  if (claim.kept && !excluded(claim, *claim.kept) && !recordedForAnother(*claim.kept, native, look) &&
      listedAsRun(*claim.kept, claim.session.kind, look.table)) {
    return Placement{Evidence::kept, claim.kept};
  }
  return std::nullopt;
}

// A process sure for several claims goes to the strongest evidence, and
// to none of them at equal strength; reports stand as the hooks gave them,
// and the process a report names is no other claim's by weaker evidence
// (Claude Code's `/clear` goes on in a new session in the same process).
void settleConflicts(std::vector<std::optional<Placement>>& sure) {
  std::map<int32_t, std::vector<size_t>> byPid;
  for (size_t i = 0; i < sure.size(); ++i) {
    if (sure[i]) byPid[sure[i]->process->pid].push_back(i);
  }
  for (const auto& [pid, claims] : byPid) {
    if (claims.size() < 2) continue;
    const auto strongest = std::ranges::min(claims, {}, [&](size_t i) { return sure[i]->evidence; });
    const Evidence best = sure[strongest]->evidence;
    const bool alone = std::ranges::count_if(claims, [&](size_t i) { return sure[i]->evidence == best; }) == 1;
    for (const size_t i : claims) {
      if (sure[i]->evidence == Evidence::reported) continue;
      if (!alone || i != strongest) sure[i].reset();
    }
  }
}

}  // namespace

std::map<std::string, Placement> place(const std::vector<Claim>& claims, const Look& look, SessionAgents& agents) {
  std::vector<std::string> natives;
  natives.reserve(claims.size());
  for (const Claim& claim : claims) natives.push_back(nativeSessionID(claim.session.id));
  const auto holding = holdings(claims, natives, look);

  // Evidence first, for every claim.
  std::vector<std::optional<Placement>> sure(claims.size());
  for (size_t i = 0; i < claims.size(); ++i) {
    sure[i] = sureOf(i, claims[i], natives[i], look, holding, agents, !wentOnSinceItsReport(i, claims, natives, look));
  }
  settleConflicts(sure);
  const auto tiedElsewhere = [&](const ProcessReference& process, size_t claim) {
    for (size_t i = 0; i < sure.size(); ++i) {
      if (i != claim && sure[i] && same(*sure[i]->process, process)) return true;
    }
    return false;
  };

  // The rollouts each run holds, through the program its launcher runs: a run
  // working on another session is none of this one's.
  std::map<int32_t, std::vector<const std::string*>> rollouts;
  for (const auto& [pid, files] : look.held) {
    const auto run = agents.runOf(pid, AgentKind::codex);
    if (!run) continue;
    for (const std::string& file : files) {
      if (isRollout(file)) rollouts[run->pid].push_back(&file);
    }
  }
  const auto worksOnAnother = [&](const ProcessReference& process, size_t claim) {
    if (!runsHoldTheirTranscript(claims[claim].session.kind)) return false;
    const auto found = rollouts.find(process.pid);
    return found != rollouts.end() && std::ranges::none_of(found->second, [&](const std::string* file) {
             return pathNamesSession(*file, natives[claim]);
           });
  };

  // A run that went, where runs hold what they work on, is continued only
  // by evidence: a session gone, or surely tied to a run no longer there,
  // has no agent in its folder for its run, and so wants none of them from
  // another session (a `codex exec` exiting beside an idle window leaves
  // that window's guess).
  const auto byEvidenceOnly = [&](size_t i) {
    const Claim& claim = claims[i];
    return runsHoldTheirTranscript(claim.session.kind) &&
           (claim.continues || (claim.kept && !listedAsRun(*claim.kept, claim.session.kind, look.table)));
  };

  // Then what evidence left open, by where the agents work.
  std::vector<std::vector<SessionAgents::Candidate>> candidates(claims.size());
  // The start of the newest of them: a new run may not hold what it works
  // on yet.
  std::vector<std::optional<Time>> arrivals(claims.size());
  for (size_t i = 0; i < claims.size(); ++i) {
    const Claim& claim = claims[i];
    if (sure[i] || claim.standsBy) continue;
    for (auto& candidate : agents.candidates(claim.session)) {
      if (!excluded(claim, candidate.process) && !tiedElsewhere(candidate.process, i) &&
          !worksOnAnother(candidate.process, i) && !recordedForAnother(candidate.process, natives[i], look)) {
        candidates[i].push_back(std::move(candidate));
      }
    }
    for (const auto& candidate : candidates[i]) {
      if (candidate.startedAt) arrivals[i] = std::max(arrivals[i].value_or(*candidate.startedAt), *candidate.startedAt);
    }
    if (byEvidenceOnly(i)) candidates[i].clear();
  }
  // Of those, the ones each claim's own pick is made from: an agent started
  // after the session's last line did not write it (unless it is the guess
  // made before); of the rest, those in its very folder, else all.
  std::vector<std::vector<const SessionAgents::Candidate*>> pools(claims.size());
  for (size_t i = 0; i < claims.size(); ++i) {
    const Claim& claim = claims[i];
    std::vector<const SessionAgents::Candidate*> eligible;
    for (const auto& candidate : candidates[i]) {
      if (!claim.writtenAt || !candidate.startedAt || *candidate.startedAt <= *claim.writtenAt ||
          (claim.guessed && same(*claim.guessed, candidate.process))) {
        eligible.push_back(&candidate);
      }
    }
    for (const auto* candidate : eligible) {
      if (candidate->exact) pools[i].push_back(candidate);
    }
    if (pools[i].empty()) pools[i] = std::move(eligible);
  }
  // Another session with no run of its own whose pick the agent could
  // equally be: one a run may continue by folder is one too, ended as it
  // shows. A session the agent cannot have written, or one with an agent
  // in its very folder where this agent works below or above it, is none.
  const auto wanted = [&](const ProcessReference& process, size_t claim) {
    for (size_t i = 0; i < claims.size(); ++i) {
      const Claim& other = claims[i];
      if (i == claim || sure[i] || other.session.kind != claims[claim].session.kind ||
          (!other.continues && other.session.status == SessionStatus::ended)) {
        continue;
      }
      if (std::ranges::any_of(pools[i], [&](const auto* candidate) { return same(candidate->process, process); })) {
        return true;
      }
    }
    return false;
  };

  std::map<std::string, Placement> placed;
  for (size_t i = 0; i < claims.size(); ++i) {
    const Claim& claim = claims[i];
    if (claim.standsBy) continue;
    if (sure[i]) {
      placed.emplace(claim.session.id, *sure[i]);
      continue;
    }
    const auto& pool = pools[i];
    Placement placement;
    if (candidates[i].empty()) {
      placement.evidence = Evidence::none;
    } else if (pool.empty()) {
      placement.evidence = Evidence::possible;
      for (const auto& candidate : candidates[i]) placement.among.push_back(candidate.process);
    } else if (pool.size() > 1 || wanted(pool.front()->process, i)) {
      placement.evidence = Evidence::several;
      for (const auto* candidate : pool) placement.among.push_back(candidate->process);
    } else {
      placement = Placement{Evidence::folder, pool.front()->process};
    }
    placement.arrivedAt = arrivals[i];
    placed.emplace(claim.session.id, placement);
  }
  return placed;
}

}  // namespace vessamire::watch::RunPlacement
