// Which process runs each session's agent, as lumbra-watch knows it, and
// which sessions' agents have gone. A session's process is the one its
// latest lifecycle report names (for the agents whose hooks are
// installed); else the one AgentProcessMatcher tied it to over the
// machine's process table, kept once found, so an agent without hooks
// that later quits still has a process to miss. A session whose process
// no longer runs is gone; a process found gone stays gone (a pid and start
// time never come back), until the session names another, or its agent
// writes to it again (`revived`: a second run continues it) and it is
// matched anew.
//
// A run need not be tied to be seen going: a session its agent wrote to
// while the watch watched, tied to no process, with no process of its
// agent in its folder (or above or below it) a few seconds after its last
// line, has lost its run and is gone as well, until a later line brings
// it back. Agents that live inside an application are left to it.
//
// A watch started later knows what an earlier one matched (`Probes::recall`
// and `keep`, the data directory's MatchedProcesses). Such a match counts
// once the session shows and its process is still a program of that
// agent, started when the match says; else the session is matched to the
// agent that runs in its folder now, and with none there its agent is
// gone. A session that was mid-turn before the watch started, with no
// process of its agent in its folder at its first match, has lost its
// agent unseen: it is gone too.
//
// Matching reads every process there is, so it runs when the shown
// sessions change (another session, another folder), at the room's
// heartbeat, and at every liveness check while a shown session that runs
// as a process of its own is tied to none and its agent writes to it or it
// is mid-turn; and at once for a line such a session's agent wrote since
// the last match, or one of a session tied to a run that no longer runs:
// a run that continues a session (whether lumbra-watch tied its earlier
// run or not) is tied in the pass that reads its first line. Liveness
// reads one /proc/<pid>/stat for each process a shown session names,
// every couple of seconds, and for every recently reported session at the
// first check, so that a restart never shows an agent that is gone as
// waiting or working. What is read from outside comes in through `Probes`,
// so tests hand in tables and verdicts of their own.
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
    // The matches an earlier watch kept, and keeping the current ones; none
    // keeps nothing.
    std::function<std::map<std::string, ProcessReference>()> recall;
    std::function<void(const std::map<std::string, ProcessReference>&)> keep;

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
    // A session whose agent wrote this shortly before the first check may
    // have a process that is still starting or not listed yet: only one
    // quiet for longer is judged to have lost its agent unseen.
    double unseenAfter = 10;
    // A session its agent wrote to this recently, tied to no process, is
    // matched again at every check: the run that wrote may be listed a
    // moment after its line.
    double seekAfterWriting = 10;
    // A session written to while watched, tied to no process, whose agent
    // runs nowhere in its folder this long after the watch read its last
    // line, has lost the run that wrote it: long enough for a run to be
    // listed, and counted from the reading so that a listener running late
    // on a busy machine does not hasten it. Infinite
    // where no process writes the sessions (a recording played).
    double lostAfter = 5;
    static const Timing standard;
  };

  explicit SessionProcesses(Probes probes, Timing timing = Timing::standard);

  // Looks, when due, at whether the processes the sessions name still run:
  // those of the shown sessions, and the first time those of every session
  // reported within `reportsShownFor` and every match an earlier watch
  // kept. Reports of agents outside `enabled` name nothing. True when the
  // gone sessions changed.
  bool check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled, Time now);
  // The sessions whose agent process has gone.
  const std::set<std::string>& gone() const { return gone_; }

  // Sessions whose agent wrote again after they were gone: the process
  // found gone no longer counts against them, and they are matched anew at
  // the next `match`. True when the gone sessions changed.
  bool revived(const std::vector<std::string>& ids);

  // Ties the shown sessions to processes when they changed (another
  // session, another folder), one was revived, the last match is
  // `matchEvery` old, or it is `checkEvery` old and a shown session seeks
  // its process (tied to none, and written to since the last match or
  // within `seekAfterWriting`, or mid-turn and not ambiguous); at once
  // when a session that seeks and is not ambiguous was written to since
  // the last match, when the process a written session was tied to no
  // longer runs, and when a session written to while watched and tied to
  // none reaches `lostAfter` since its last line: with no agent of its
  // kind in its folder then, it is gone (see `gone`). A session shown for
  // the first time that was working or waiting since `unseenAfter` before
  // the first check, has no process, and has no process of its agent in
  // its folder is gone from then on; so is one whose recalled match fails
  // and whose agent runs nowhere in its folder. True when what `ties`
  // gives changed.
  bool match(const std::vector<AgentSession>& shown, Time now);
  // Each shown session's process for the room, keyed by session id: the
  // reported one, else the match (a process, or that several could be);
  // no entry when none is known.
  std::map<std::string, AgentProcessMatcher::Match> ties() const;

 private:
  std::optional<ProcessReference> named(const std::string& id) const;
  bool seeks(const AgentSession& session, Time now) const;
  bool wroteSinceMatch(const AgentSession& session) const;
  std::optional<Time> runLostAt(const AgentSession& session) const;
  bool untieLeftSessions(const std::vector<AgentSession>& shown);
  class AgentsInTable;
  void judgeRecalled(const std::vector<AgentSession>& shown, const ProcessTable& table, AgentsInTable& agents);
  void judgeUnseen(const std::vector<AgentSession>& shown, AgentsInTable& agents);
  void judgeLost(const std::vector<AgentSession>& shown, Time now, AgentsInTable& agents);
  bool settleGone();
  void keepMatches();

  Probes probes_;
  Timing timing_;
  std::map<std::string, ProcessReference> reported_;  // the latest report's process, by session
  std::map<std::string, Time> reportedAt_;            // when that report was observed
  std::map<std::string, ProcessReference> matched_;   // the process matched once, by session
  std::map<std::string, ProcessReference> missing_;   // processes found gone, by session
  // Processes found gone that no longer count against their session: its
  // agent wrote again since, from another process.
  std::map<std::string, ProcessReference> outlived_;
  // Gone with no process to name: no run of their agent is left in their
  // folder, since before the watch (`judgeUnseen`) or since their agent
  // wrote to them while watched (`judgeLost`).
  std::set<std::string> lost_;
  // Each shown session's latest line: its stamp, and when the watch read it
  // if its agent wrote it while watched (none for one written before).
  struct LastLine {
    Time stamped = 0;
    std::optional<Time> readAt;
  };
  std::map<std::string, LastLine> lastLines_;
  // Processes of written sessions found gone as the line came: missed at
  // the match unless another run is tied in their place.
  std::map<std::string, ProcessReference> stale_;
  std::set<std::string> judged_;  // shown sessions already looked at for that
  std::map<std::string, ProcessReference> kept_;  // what `keep` was last given
  std::set<std::string> recalled_;  // matched by an earlier watch, not shown yet
  // Recalled matches not yet held against the process table: they name
  // nothing until their session shows and its process is found to be its agent.
  std::set<std::string> unverified_;
  // Each shown session's last activity as of the last match: one written
  // since seeks its process again.
  std::map<std::string, Time> sought_;
  std::optional<Time> firstCheckAt_;
  bool rematch_ = false;
  std::map<std::string, AgentProcessMatcher::Match> matches_;  // the last match
  // The shown sessions' ids and folders, sorted, as last matched.
  std::vector<std::pair<std::string, std::optional<std::string>>> shown_;
  std::map<std::string, AgentProcessMatcher::Match> tied_;  // what `ties` gave at the last match
  std::set<std::string> gone_;
  std::optional<Time> checkedAt_;
  std::optional<Time> matchedAt_;
};

}  // namespace vessamire::watch
