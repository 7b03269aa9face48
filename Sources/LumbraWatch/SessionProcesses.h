// Which process runs each session's agent, as lumbra-watch knows it, and
// which sessions' runs have gone. One record per session holds all of it
// (`Run`); `check` (liveness, every couple of seconds), `read` (the lines
// the listeners read) and `match` (the process table) move it, through
// `settle`:
//
//   state     its process                          leaves it when
//   none      none known (seeking one while its    a report or a match names one: tied;
//             agent writes or it is mid-turn)      several fit: ambiguous; lost (below)
//   recalled  an earlier watch's match, not yet    its session shows: still that agent,
//             held against the table               tied; else the match places another
//                                                  agent where it works: tied to that
//                                                  one (several: ambiguous); else one
//                                                  that could be its run is there:
//                                                  none; else gone
//   tied      the latest report's, else the match  the process no longer runs: gone, unless
//                                                  another already holds what says it
//                                                  is its run: tied to that; a match
//                                                  finds several: ambiguous; it finds
//                                                  another process: tied to that; what
//                                                  made it sure lets go: none
//   ambiguous several could be its agent           the next match
//   gone      exited (its process went) or lost    a line is read with another agent there
//             (no run of its own where it works)   that can be its run (a run continues
//                                                  it): tied to it, or none; a report
//                                                  names another process: tied
//
// What ties a session is what its run holds before where it works: a
// report naming its process, a process holding its transcript (or another
// file named by its id) open, Claude Code's records of it, a command line
// naming it (SureRuns). Those are sure, and a
// process surely tied to one session is no other's run. A placement by
// folder is a guess: where another shown session with no run of its own
// could equally be that agent's, both are ambiguous, so a guess neither
// ends one session nor keeps another.
//
// Lost: tied to nothing, with no agent that could be its run (SessionAgents)
// when it is judged: at its first match if it was mid-turn with no line
// read after the listeners' first pass (nobody saw its agent go), else
// `lostAfter` after the watch read a line of it. What counts is when a
// line was read, never how an agent stamped it: its clock is not ours.
// A gone session stays gone until a run continues it; the host shows it
// ended until then (`takeContinued` says which to start again). Agents
// inside an application are left to it.
//
// Matching reads every process, so it runs when the shown sessions change,
// at the room's heartbeat, at every check while a shown session seeks its
// process, and at once for a line of a session that seeks, of one tied to
// a process that no longer runs, and when a session reaches the moment it
// would be lost: a run that continues a session is tied in the pass that
// reads its first line. The matches are kept (`Probes::keep`, the data
// directory's MatchedProcesses, those of gone sessions too, for as long as
// their session could show) for a watch started later. What is read from
// outside comes in through `Probes`.
//
//   SessionProcesses processes(SessionProcesses::Probes::machine(environment, home, data));
//   changed = processes.check(reports, enabled, now) || changed;   // before a pass
//   changed = processes.read(batch, 0, firstPass, true, now) || changed;
//   changed = processes.read(batch, firstPass, batch.size(), false, now) || changed;
//   host.pass({..., .gone = processes.gone(), .continued = processes.takeContinued(), ...});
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
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"
#include "SessionAgents.h"
#include "SureRuns.h"

namespace vessamire::watch {

class SessionProcesses {
 public:
  struct Probes {
    // The machine's processes now.
    std::function<ProcessTable()> processes;
    // The sessions Claude Code's own records name for the table's agents.
    std::function<AgentProcessMatcher::SessionOfAgent(const ProcessTable&)> known;
    // The files a process holds open; none known where this is empty.
    SureRuns::Holds held;
    // Whether a process still runs.
    std::function<bool(const ProcessReference&)> runs;
    // The matches an earlier watch kept, and keeping the current ones; none
    // keeps nothing.
    std::function<std::map<std::string, ProcessReference>()> recall;
    std::function<void(const std::map<std::string, ProcessReference>&)> keep;
    // The user's home folder, as written and as its real path: an agent
    // working there (or above) is no project's run. None: none.
    std::vector<std::string> homes;

    // /proc (the agents' open files among it), Claude Code's records where
    // `environment` and `home` put them, and the matches kept in
    // `dataDirectory`.
    static Probes machine(const Environment& environment, const std::string& home, const std::string& dataDirectory);
  };

  struct Timing {
    double checkEvery = 2;    // seconds between two looks at the named processes, and two
                              // matches while a session looks for its process
    double matchEvery = RoomSnapshotFile::heartbeat;  // sessions are matched again this often
    // A session this quiet is too old to be shown: a report this old is
    // passed over by the first check rather than bring its session back
    // as ended, and a gone session's match is kept this long after its
    // last line, for a watch started later to show it ended.
    double reportsShownFor = AgentPanelModel::Thresholds::standard.expiresAfter;
    // A session mid-turn with no line read after the listeners' first
    // pass, and no run of its own anywhere, lost its agent while nobody
    // watched: judged at its first match, before anyone sees it working.
    // Off where no process writes the sessions (a recording played).
    bool judgesUnseen = true;
    // A session whose line the watch read this recently, tied to no
    // process, is matched again at every check: the run that wrote may be
    // listed a moment after its line.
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

  // The sessions whose lines the listeners read in this pass; `firstPass`
  // when it is their first pass, over what the agents wrote before the
  // watch. A gone session read again, with an agent there that can be its
  // run other than the process that went, is continued by it: gone no
  // more, and tied to it where it is sure. True when the gone sessions
  // changed.
  bool read(const std::set<std::string>& ids, bool firstPass, Time now);
  // The same for the sessions of activities `from` to `to` (not included)
  // of a batch. A first pass holds every line of every recent transcript,
  // in time order: only the sessions known here are looked up.
  bool read(const std::vector<AgentActivity>& batch, size_t from, size_t to, bool firstPass, Time now);
  // The sessions continued since the last call (by a line read or a
  // report naming another process): the host starts them again.
  [[nodiscard]] std::set<std::string> takeContinued() { return std::exchange(continued_, {}); }

  // Sessions another run continues: the process found gone no longer
  // counts against them, and they are matched anew at the next `match`.
  // True when the gone sessions changed.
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
    bool sure = false;  // `matched` by what the run holds, not where it works
    // What the last match found for it: a process, several, or nothing.
    std::optional<AgentProcessMatcher::Match> placed;
    // Its lines: when the watch last read one after the listeners' first
    // pass, whether it read one since the last match, its last activity
    // as shown at the last match, and whether it was matched since (none
    // until matched while shown: it seeks its process from then on).
    std::optional<Time> readAt;
    bool readSinceMatch = false;
    Time stamped = 0;
    bool sought = false;
    bool shown = false;
    // The session's agent and folder as last shown: a line read while it
    // is gone is held against the agents that could continue it.
    std::optional<AgentKind> kind;
    std::optional<std::string> folder;
    // When it was looked at once for a run lost before the watch.
    std::optional<Time> judgedAt;
    // Gone, why, and the process that went; a process that went before
    // a later run wrote to it no longer counts against it.
    Gone gone = Gone::no;
    std::optional<ProcessReference> went;
    std::optional<ProcessReference> outlived;
    Time goneAt = 0;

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
    bool sure = false;  // the process placed is surely its run
    bool left = false;
    const ProcessTable* table = nullptr;
    SessionAgents* agents = nullptr;
    const SessionAgents::Tied* tied = nullptr;
  };

  // One look at the machine's agents: the table and Claude Code's records,
  // then (`lookAtHeld`, once the agents are sorted out) what the agents of
  // the sessions' kinds hold; and the sessions' runs by what the runs hold
  // (SureRuns), a report first.
  SureRuns::Look look() const;
  void lookAtHeld(SureRuns::Look& look, const std::vector<AgentSession>& sessions, SessionAgents& agents) const;
  std::map<std::string, ProcessReference> sureRuns(const std::vector<AgentSession>& sessions,
                                                   const SureRuns::Look& look, SessionAgents& agents) const;
  // Whether a run continues a gone session, and which when it is sure.
  struct Continuation {
    bool continues = false;
    std::optional<ProcessReference> run;
  };
  Continuation continuing(const std::string& id, const Run& run, const SureRuns::Look& look,
                          SessionAgents& agents) const;
  void succeed(const std::vector<std::string>& exited);
  void settle(Run& run, const Sight& sight);
  void lose(Run& run, Gone why, std::optional<ProcessReference> process, Time now);
  bool seeks(const AgentSession& session, const Run& run, Time now) const;
  std::optional<Time> lostAt(const AgentSession& session, const Run& run) const;
  bool dueAtOnce(const AgentSession& session, const Run& run, Time now) const;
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
  std::set<std::string> continued_;
};

}  // namespace vessamire::watch
