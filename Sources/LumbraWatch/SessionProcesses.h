// Which process runs each session's agent, as lumbra-watch knows it, and
// which sessions' agents have gone. A session's process is the one its
// latest lifecycle report names (for the agents whose hooks are
// installed); else the one AgentProcessMatcher tied it to over the
// machine's process table, kept once found, so an agent without hooks
// that later quits still has a process to miss. A session whose process
// no longer runs is gone; a process found gone stays gone (a pid and start
// time never come back), until the session names another.
//
// Matching reads every process there is, so it runs only when the shown
// sessions change (another session, another folder) and at the room's
// heartbeat; liveness reads one /proc/<pid>/stat for each process a shown
// session names, every couple of seconds, and for every recently reported
// session at the first check, so that a restart never shows an agent that
// is gone as waiting or working. What is read from outside comes in
// through `Probes`, so tests hand in tables and verdicts of their own.
//
//   SessionProcesses processes(SessionProcesses::Probes::machine(environment, home));
//   changed = processes.check(reports, enabled, now) || changed;   // before a pass
//   host.pass({..., .gone = processes.gone(), ...});
//   roomChanged = processes.match(shownSessions, now);              // after it
//   picture.snapshot(panel, processes.ties(), ...);
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Awareness/AgentProcessMatcher.h"
#include "Awareness/ProcessReference.h"
#include "Awareness/RoomSnapshotFile.h"
#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Jump/RunningProcess.h"
#include "Lifecycle/LifecycleReport.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

class SessionProcesses {
 public:
  struct Probes {
    // The machine's processes now.
    std::function<ProcessTable()> processes;
    // The sessions Claude Code's own records name for the table's agents.
    std::function<AgentProcessMatcher::SessionOfAgent(const ProcessTable&)> known;
    // Whether a process still runs.
    std::function<bool(const ProcessReference&)> runs;

    // /proc, and Claude Code's records where `environment` and `home` put them.
    static Probes machine(const Environment& environment, const std::string& home);
  };

  struct Timing {
    double checkEvery = 2;    // seconds between two looks at the named processes
    double matchEvery = RoomSnapshotFile::heartbeat;  // sessions are matched again this often
    // A report this old names a session too quiet to be shown: the first
    // check passes over it rather than bring the session back as ended.
    double reportsShownFor = AgentPanelModel::Thresholds::standard.expiresAfter;
    static const Timing standard;
  };

  explicit SessionProcesses(Probes probes, Timing timing = Timing::standard)
      : probes_(std::move(probes)), timing_(timing) {}

  // Looks, when due, at whether the processes the sessions name still run:
  // those of the shown sessions, and the first time those of every session
  // reported within `reportsShownFor`. Reports of agents outside `enabled`
  // name nothing. True when the gone sessions changed.
  bool check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled, Time now);
  // The sessions whose agent process has gone.
  const std::set<std::string>& gone() const { return gone_; }

  // Ties the shown sessions to processes when they changed (another
  // session, another folder) or the last match is `matchEvery` old. True
  // when what `ties` gives changed.
  bool match(const std::vector<AgentSession>& shown, Time now);
  // Each shown session's process for the room, keyed by session id: the
  // reported one, else the match (a process, or that several could be);
  // no entry when none is known.
  std::map<std::string, AgentProcessMatcher::Match> ties() const;

 private:
  std::optional<ProcessReference> named(const std::string& id) const;

  Probes probes_;
  Timing timing_;
  std::map<std::string, ProcessReference> reported_;  // the latest report's process, by session
  std::map<std::string, Time> reportedAt_;            // when that report was observed
  std::map<std::string, ProcessReference> matched_;   // the process matched once, by session
  std::map<std::string, ProcessReference> missing_;   // processes found gone, by session
  std::map<std::string, AgentProcessMatcher::Match> matches_;  // the last match
  // The shown sessions' ids and folders, sorted, as last matched.
  std::vector<std::pair<std::string, std::optional<std::string>>> shown_;
  std::map<std::string, AgentProcessMatcher::Match> tied_;  // what `ties` gave at the last match
  std::set<std::string> gone_;
  std::optional<Time> checkedAt_;
  std::optional<Time> matchedAt_;
};

}  // namespace vessamire::watch
