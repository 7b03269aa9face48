// Which process runs each session's agent, as lumbra-watch knows it, and
// which sessions' runs have gone. `check` (liveness, every couple of
// seconds), `read` (the lines the listeners read) and `match` (the process
// table) each take one look at the machine where they need one, place the
// sessions it concerns at once (RunPlacement: a report, a file held open,
// Claude Code's records, a command line, a verdict kept, a guess by
// folder, several, none), and move each session's state once, in `next`,
// by this table and nothing else:
//
//   state      placed                    moves to
//   seeking    sure p, folder p          tied p
//              several                   ambiguous
//              possible                  seeking
//              none                      gone (lost) once its loss is due, else seeking
//   ambiguous  as seeking, but possible,  gone (lost): none of those that could have
//              none                      written it is left
//   recalled   while the kept process is still that agent:
//              kept, sure p, folder p    tied (to it, or to p)
//              several                   ambiguous
//              possible                  seeking
//              none                      as tied q while q runs, q the kept one
//              once it went:
//              sure p                    tied p
//              anything else             gone (exited: the kept process went), and
//                                        continued as below if a line was read since
//   tied q     while q runs:
//              sure p, folder p          tied p
//              several                   ambiguous
//              possible                  seeking
//              none                      gone (lost): q can be its run no more
//                                        (it is surely another's), nor can any
//                                        other agent
//              once q went:
//              sure p                    tied p
//              after a line, where the agent's runs hold nothing:
//              folder p                  tied p
//              several, possible         ambiguous, seeking
//              where they hold what they work on, an agent there started
//              a moment ago:
//              any                       tied q still, while that agent may
//                                        yet take hold, `takesHold` at most
//              anything else             gone (exited: q went)
//   gone       only at a line or a report, never by a look alone:
//              sure p                    tied p, continued
//              folder p, several,        seeking, continued (where the agent's runs
//              possible                  hold nothing: RunPlacement places no
//                                        other run that went by folder)
//              none                      gone
//
// Sure: by what the run holds or was told; such a verdict is kept while
// its process runs (a run that lets go of its transcript at the end of its
// turn is still its session's run), and a session tied to a process that
// went is gone, whichever of a check or a match finds it first. A report
// names its run while that process runs: a new run's report may come only
// after its first line, and the old one says nothing meanwhile (the
// session is judged as one with no report, by the run it is tied to); a
// report of the session's end names none (after Claude Code's `/clear` its
// process goes on in the next session, whose report then names it), and
// one whose process Claude Code's records have since named for a session
// heard from after it names none from then on (that end read late). Every
// placement holds the gone sessions' evidence against the others.
//
// An ambiguous session, and one seeking while agents started after its
// last line could yet be its run, is matched again as soon as a check
// finds one of them gone. Its loss is due `lostAfter` after the watch read
// its last line; for a session mid-turn with no line read after the
// listeners' first pass (nobody saw its agent go), at once. What counts is
// when a line was read, never how an agent stamped it: its clock is not
// ours. A gone session stays gone until a run continues it; the host shows
// it ended until then (`takeContinued` says which to start again). Agents
// inside an application are left to it.
//
// Matching reads every process, so it runs when the shown sessions change,
// at the room's heartbeat, at every check while a shown session seeks its
// process, and at once for a line of a session that seeks, of one tied to
// a process that no longer runs, of one tied by a guess or among several
// where runs hold what they work on (the run that wrote holds it now, and
// may let go of it before the next look), and when a session reaches the
// moment it would be lost: a run that continues a session is tied in the
// pass that reads its first line. What each session's run was is kept
// (`Probes::keep`, the data directory's MatchedProcesses: the process of a
// tied session and whether it was a guess, and the one that went, or none,
// of a gone one, for as long as its session could show; with each shown
// session, when its last line was written) for a watch started later,
// which starts a gone session gone, holds a guess as no more than a guess,
// and counts a session whose last line is still the one kept as written
// then, not as it started: it shows nothing this one would not. What is
// read from outside comes in through `Probes`.
//
//   SessionProcesses processes(SessionProcesses::Probes::machine(environment, home, data));
//   changed = processes.check(reports, enabled, now) || changed;   // before a pass
//   changed = processes.read(batch, 0, firstPass, true, now) || changed;
//   changed = processes.read(batch, firstPass, batch.size(), false, now) || changed;
//   host.pass({..., .gone = processes.gone(), .continued = processes.takeContinued(), ...,
//              .seenGoing = processes.seenGoing()});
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
#include "MatchedProcesses.h"
#include "RunPlacement.h"
#include "SessionAgents.h"

namespace vessamire::watch {

class SessionProcesses {
 public:
  struct Probes {
    // The machine's processes now; its agents are all that is asked of
    // them (a process tied to a session and not listed is looked up by
    // `runs`).
    std::function<ProcessTable()> processes;
    // The sessions Claude Code's own records name for the table's agents.
    std::function<AgentProcessMatcher::SessionOfAgent(const ProcessTable&)> known;
    // The files a process holds open; none known where this is empty.
    RunPlacement::Holds held;
    // Whether a process still runs.
    std::function<bool(const ProcessReference&)> runs;
    // The matches an earlier watch kept, and keeping the current ones; none
    // keeps nothing.
    std::function<MatchedProcesses::Known()> recall;
    std::function<void(const MatchedProcesses::Known&)> keep;
    // The user's home folder, as written and as its real path: an agent
    // working there (or above) is no project's run. None: none.
    std::vector<std::string> homes;

    // /proc (its agents, and their open files), Claude Code's records where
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
    // A run this young may not hold what it works on yet: `codex exec
    // resume --last`, started as the run before it exits, opens the rollout
    // half a second in. A session whose run went while such a one started
    // in its folder waits this long at most for it to take hold.
    double takesHold = 3;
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
  // Those of them whose run this watch saw running (tied to it, or the
  // process of its report found running), and so saw go: they end as of
  // then, not as of their last line.
  std::set<std::string> seenGoing() const;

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
  enum class State { seeking, recalled, tied, ambiguous, gone };

  // Everything known of one session's run.
  struct Run {
    State state = State::seeking;
    // tied: its process; recalled: the one an earlier watch kept; gone:
    // the one that went (none: lost, with no process of its own).
    std::optional<ProcessReference> process;
    // tied, recalled: by what the run holds or was told, not by where it works
    bool sure = false;
    // ambiguous: the agents it could be; seeking: those that could yet be
    // it, started after its last line
    std::vector<ProcessReference> among;
    // A run that went before a later one continued the session: no
    // successor, and no reason to end it again while its report names it.
    std::optional<ProcessReference> outlived;
    // Its latest report's process (agents whose hooks report).
    std::optional<ProcessReference> reported;
    Time reportedAt = 0;
    Time heardReportAt = 0;  // the latest report observed while watched
    Time goneAt = 0;
    // Its lines: when the watch last read one after the listeners' first
    // pass, whether it read one since the last match, its last activity
    // as shown at the last match, and whether it was matched since (none
    // until matched while shown: it seeks its process from then on).
    std::optional<Time> readAt;
    // What an earlier watch knew of when its last line was written.
    std::optional<MatchedProcesses::Written> keptWritten;
    bool readSinceMatch = false;
    bool heardSinceMatch = false;  // read after the listeners' first pass
    Time stamped = 0;
    bool sought = false;
    bool sawRun = false;  // its run was seen running while watched
    bool shown = false;
    // The session's agent and folder as last shown: a line read while it
    // is gone is held against the agents that could continue it.
    std::optional<AgentKind> kind;
    std::optional<std::string> folder;
    // When it was first matched while shown.
    std::optional<Time> judgedAt;
    // tied: since when its process is known gone, while a new agent in its
    // folder may yet take hold of it
    std::optional<Time> awaitedSince;
  };

  // What else than the placement decides a move.
  struct Moment {
    Time now = 0;
    bool line = false;     // a line of it was read: since the last match, or a gone one's now
    bool runs = true;      // the process it is tied to still runs
    bool lossDue = false;  // with nothing placed, it has lost its run
    bool holdsNothing = false;  // its agent's runs hold nothing of it while they work
    bool recalledLives = false;  // the process an earlier watch kept is still that agent
    bool heard = false;          // a line of it was read while watched since the last match
  };

  // The one place a session's state moves (the table above). True when it
  // was gone and a run continues it.
  bool next(Run& run, const RunPlacement::Placement& placed, const Moment& moment);
  void goneWith(Run& run, std::optional<ProcessReference> process, Time now);

  // One look at the machine's agents: the table and Claude Code's records,
  // then what the agents of the sessions' kinds hold.
  RunPlacement::Look look(const std::vector<AgentSession>& sessions, std::optional<SessionAgents>& agents) const;
  RunPlacement::Claim claim(const AgentSession& session, const Run& run, bool recalledLives) const;
  static AgentSession sessionOf(const std::string& id, const Run& run);
  std::optional<MatchedProcesses::Written> lastLine(const Run& run, Time lastLineAt) const;
  static bool reportStands(const Run& run);
  void succeed(const std::vector<std::pair<std::string, ProcessReference>>& died, Time now);
  bool runs(const ProcessReference& process, const ProcessTable& table) const;
  bool seeks(const AgentSession& session, const Run& run, Time now) const;
  std::optional<Time> lostAt(const AgentSession& session, const Run& run) const;
  bool dueAtOnce(const AgentSession& session, const Run& run, Time now) const;
  void place(const std::vector<AgentSession>& shown, Time now);
  void forget(Time now);
  bool settleGone();
  void keepMatches();

  Probes probes_;
  Timing timing_;
  std::map<std::string, Run> runs_;
  std::optional<Time> firstCheckAt_;
  bool firstPassRead_ = false;  // the listeners' first pass has been read
  std::optional<Time> checkedAt_;
  std::optional<Time> matchedAt_;
  bool rematch_ = false;
  // The shown sessions' ids and folders, sorted, as last matched.
  std::vector<std::pair<std::string, std::optional<std::string>>> shown_;
  std::map<std::string, AgentProcessMatcher::Match> tied_;  // what `ties` gave at the last match
  MatchedProcesses::Known kept_;                             // what `keep` was last given
  std::set<std::string> gone_;
  std::set<std::string> continued_;
};

}  // namespace vessamire::watch
