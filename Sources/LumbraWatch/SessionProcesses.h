// Which process runs each session's agent, as lumbra-watch knows it, and
// which sessions' runs have gone. One record per session holds all of it
// (`Run`); `check` (liveness, every couple of seconds) and `match` (the
// process table) move it, each through `settle`:
//
//   state     its process                          leaves it when
//   none      none known (seeking one while its    a report or a match names one: tied;
//             agent writes or it is mid-turn)      several fit: ambiguous; lost (below)
//   recalled  an earlier watch's match, not yet    its session shows: still that agent,
//             held against the table               tied; else another agent where it
//                                                  works, none; else gone
//   tied      the latest report's, else the match  the process no longer runs: gone
//   ambiguous several could be its agent           the next match
//   gone      exited (its process went) or lost    `revived` (a later run wrote to it),
//             (no run of its own where it works)   or a report names another process
//
// Lost: tied to nothing, with no agent that could be its run (SessionAgents)
// when it is judged: at its first match if it was mid-turn since before the
// watch (`unseenAfter`), else `lostAfter` after the watch read a line its
// agent wrote. A gone session stays gone until its agent writes again: the
// host shows it ended until then, and brings back only a session still
// gone. Agents inside an application are left to it.
//
// Matching reads every process, so it runs when the shown sessions change,
// at the room's heartbeat, at every check while a shown session seeks its
// process, and at once for a line of a session that seeks, of one tied to
// a process that no longer runs, and when a session reaches the moment it
// would be lost: a run that continues a session is tied in the pass that
// reads its first line. The matches are kept (`Probes::keep`, the data
// directory's MatchedProcesses, gone ones too) for a watch started later.
// What is read from outside comes in through `Probes`.
//
//   SessionProcesses processes(SessionProcesses::Probes::machine(environment, home, data));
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
#include "SessionAgents.h"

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
    // The matches an earlier watch kept, and keeping the current ones; none
    // keeps nothing.
    std::function<std::map<std::string, ProcessReference>()> recall;
    std::function<void(const std::map<std::string, ProcessReference>&)> keep;
    // The user's home folder: an agent working there (or above) is no
    // project's run. Empty: none.
    std::string home;

    // /proc, Claude Code's records where `environment` and `home` put them,
    // and the matches kept in `dataDirectory`.
    static Probes machine(const Environment& environment, const std::string& home, const std::string& dataDirectory);
  };

  struct Timing {
    double checkEvery = 2;    // seconds between two looks at the named processes, and two
                              // matches while a session looks for its process
    double matchEvery = RoomSnapshotFile::heartbeat;  // sessions are matched again this often
    // A report this old names a session too quiet to be shown: the first
    // check passes over it rather than bring the session back as ended.
    double reportsShownFor = AgentPanelModel::Thresholds::standard.expiresAfter;
    // A session mid-turn since this long before the first check, with no
    // run of its own anywhere, lost its agent while nobody watched: judged
    // at its first match, before anyone sees it working. A session written
    // later is given `lostAfter` from the first check, as one read then.
    // Infinite where no process writes the sessions (a recording played).
    double unseenAfter = 0;
    // A session its agent wrote to this recently, tied to no process, is
    // matched again at every check: the run that wrote may be listed a
    // moment after its line.
    double seekAfterWriting = 10;
    // A session written to while watched, tied to no process, with no agent
    // that could be its run this long after the watch read its last line,
    // has lost the run that wrote it: long enough for a run to be
    // listed, and counted from the reading so that a listener running late
    // on a busy machine does not hasten it. Infinite
    // where no process writes the sessions (a recording played).
    double lostAfter = 5;
    static const Timing standard;
  };

  explicit SessionProcesses(Probes probes, Timing timing = Timing::standard);

  // Looks, when due, at whether the processes the sessions name still run:
  // those of the shown sessions, and the first time those of every session
  // reported within `reportsShownFor`. Reports of agents outside `enabled`
  // name nothing. True when the gone sessions changed.
  bool check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled, Time now);
  // The sessions whose run has gone.
  const std::set<std::string>& gone() const { return gone_; }

  // Sessions whose agent wrote again after they were gone: the process
  // found gone no longer counts against them, and they are matched anew at
  // the next `match`. True when the gone sessions changed.
  bool revived(const std::vector<std::string>& ids);

  // Ties the shown sessions to processes when due (see above) and judges
  // those that could have lost their run. True when what `ties` gives
  // changed.
  bool match(const std::vector<AgentSession>& shown, Time now);
  // Each shown session's process for the room, keyed by session id: the
  // reported one, else the match (a process, or that several could be);
  // no entry when none is known.
  std::map<std::string, AgentProcessMatcher::Match> ties() const;

 private:
  enum class Gone { no, exited, lost };

  // Everything known of one session's run.
  struct Run {
    // Its process: the latest report's (agents whose hooks report), else
    // the match's; a recalled match names nothing until its session shows
    // and it is held against the table.
    std::optional<ProcessReference> reported;
    Time reportedAt = 0;
    std::optional<ProcessReference> matched;
    bool recalled = false;
    // What the last match found for it: a process, several, or nothing.
    std::optional<AgentProcessMatcher::Match> placed;
    // Its last line: the stamp, when the watch read it if its agent wrote
    // it while watched, and its last activity as of the last match (none
    // until matched while shown: it seeks its process from then on).
    Time stamped = 0;
    std::optional<Time> readAt;
    std::optional<Time> sought;
    bool shown = false;
    bool judged = false;  // looked at once for a run lost before the watch
    // Gone, why, and the process that went; a process that went before
    // a later run wrote to it no longer counts against it.
    Gone gone = Gone::no;
    std::optional<ProcessReference> went;
    std::optional<ProcessReference> outlived;

    std::optional<ProcessReference> named() const;
  };

  // What one check or match found of a session, for `settle`.
  struct Sight {
    Time now = 0;
    bool look = false;  // a check looks at whether its process still runs
    // A match: the session as shown, what the match found, whether the
    // process it was tied to had left when its agent wrote, and the agents
    // that could be its run.
    const AgentSession* session = nullptr;
    std::optional<AgentProcessMatcher::Match> placed;
    bool left = false;
    const ProcessTable* table = nullptr;
    SessionAgents* agents = nullptr;
    const SessionAgents::Tied* tied = nullptr;
  };

  void settle(Run& run, const Sight& sight);
  void lose(Run& run, Gone why, std::optional<ProcessReference> process);
  bool seeks(const AgentSession& session, const Run& run, Time now) const;
  std::optional<Time> lostAt(const AgentSession& session, const Run& run) const;
  bool dueAtOnce(const AgentSession& session, const Run& run, Time now) const;
  void noteLine(Run& run, const AgentSession& session, bool fresh, Time now) const;
  void place(const std::vector<AgentSession>& shown, const std::vector<bool>& left, Time now);
  void forget(Time now);
  bool settleGone();
  void keepMatches();

  Probes probes_;
  Timing timing_;
  std::map<std::string, Run> runs_;
  std::optional<Time> firstCheckAt_;
  std::optional<Time> checkedAt_;
  std::optional<Time> matchedAt_;
  bool rematch_ = false;
  // The shown sessions' ids and folders, sorted, as last matched.
  std::vector<std::pair<std::string, std::optional<std::string>>> shown_;
  std::map<std::string, AgentProcessMatcher::Match> tied_;  // what `ties` gave at the last match
  std::map<std::string, ProcessReference> kept_;             // what `keep` was last given
  std::set<std::string> gone_;
};

}  // namespace vessamire::watch
