#include "SessionProcesses.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "Foundation/StringKeyed.h"
#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"
#include "MachineProcesses.h"
#include "MatchedProcesses.h"
#include "Platform/Processes.h"
#include "ProcessLiveness.h"
#include "RunPlacement.h"

namespace vessamire::watch {

const SessionProcesses::Timing SessionProcesses::Timing::standard{};

namespace {

// The home as written and as the kernel gives a process's folder inside
// it, its links resolved.
std::vector<std::string> homeFolders(const std::string& home) {
  std::vector<std::string> homes = {home};
  std::error_code error;
  if (const auto real = std::filesystem::canonical(home, error); !error && real != home) homes.push_back(real);
  return homes;
}

}  // namespace

SessionProcesses::Probes SessionProcesses::Probes::machine(const Environment& environment, const std::string& home,
                                                           const std::string& dataDirectory) {
  return Probes{.processes = [] { return MachineProcesses::agents(); },
                .known = [records = ClaudeSessionRecord::directory(environment, home)](
                             const ProcessTable& table) { return ClaudeSessionRecords::sessionOfAgent(table, records); },
                .held = [](int32_t pid) { return platform::processOpenFiles(pid, ""); },
                .runs = [](const ProcessReference& process) { return ProcessLiveness::runs(process); },
                .recall = [dataDirectory] { return MatchedProcesses::read(dataDirectory); },
                .keep = [dataDirectory](const MatchedProcesses::Known& known) {
                  (void)MatchedProcesses::write(dataDirectory, known);
                },
                .homes = homeFolders(home)};
}

namespace {

bool due(const std::optional<Time>& last, double every, Time now) {
  return !last || now - *last >= every || now < *last;
}

bool midTurn(const AgentSession& session) {
  return session.status == SessionStatus::working || session.status == SessionStatus::waitingForUser;
}

}  // namespace

SessionProcesses::SessionProcesses(Probes probes, Timing timing) : probes_(std::move(probes)), timing_(timing) {
  if (!probes_.recall) return;
  kept_ = probes_.recall();
  for (const auto& [id, kept] : kept_) {
    Run& run = runs_[id];
    run.keptWritten = kept.written;
    // A run the earlier watch found gone stays gone, as it would have.
    if (kept.gone) {
      run.state = State::gone;
      if (kept.process.pid != 0) run.process = kept.process;
      continue;
    }
    // It found none: it knew only when the session was written.
    if (kept.process.pid == 0) continue;
    run.state = State::recalled;
    run.process = kept.process;
    run.sure = !kept.guess;
  }
}

// When a session's last line, stamped `lastLineAt`, was written at the
// latest, by the watch's clock: when this watch read it (heard); else,
// where an earlier watch knew that same line last, when that one did (and
// whether it heard it); else before this watch started. None before the
// first check.
std::optional<MatchedProcesses::Written> SessionProcesses::lastLine(const Run& run, Time lastLineAt) const {
  if (run.readAt) return MatchedProcesses::Written{*run.readAt, lastLineAt, true};
  if (run.keptWritten && run.keptWritten->lastLineAt == lastLineAt) return run.keptWritten;
  if (firstCheckAt_) return MatchedProcesses::Written{*firstCheckAt_, lastLineAt, false};
  return std::nullopt;
}

// Whether the session's report names its run: it has one, and its process
// was not found gone.
bool SessionProcesses::reportStands(const Run& run) { return run.reported && run.reported != run.outlived; }

// The session a run stands for, as far as its agent and folder go: what a
// session not shown now is held against.
AgentSession SessionProcesses::sessionOf(const std::string& id, const Run& run) {
  AgentSession session;
  session.id = id;
  session.kind = run.kind.value_or(AgentKind::claudeCode);
  session.workingDirectory = run.folder;
  return session;
}

RunPlacement::Look SessionProcesses::look(const std::vector<AgentSession>& sessions,
                                          std::optional<SessionAgents>& agents) const {
  RunPlacement::Look look;
  look.table = probes_.processes();
  look.known = probes_.known(look.table);
  agents.emplace(look.table, probes_.homes);
  look.held = RunPlacement::heldFiles(sessions, *agents, probes_.held);
  return look;
}

// What is known of a session besides the look: its report, the verdict it
// holds, the runs that went, when its last line was written.
RunPlacement::Claim SessionProcesses::claim(const AgentSession& session, const Run& run, bool recalledLives) const {
  RunPlacement::Claim claim;
  claim.session = session;
  // A report names the run it came from; once that process no longer runs
  // (its successor's report may come only after its first line), it says
  // nothing of which run is the session's now.
  if (reportStands(run) && !(run.state == State::gone && run.reported == run.process) && probes_.runs(*run.reported)) {
    claim.reported = run.reported;
    claim.reportedAt = run.reportedAt;
  }
  if (run.state == State::tied && run.sure) claim.kept = run.process;
  // A guess made before stays a candidate, whatever the stamps.
  if (run.state == State::tied && !run.sure) claim.guessed = run.process;
  // What an earlier watch kept stands as a verdict where it was sure and
  // runs hold what they work on; a guess, and anything where runs hold
  // nothing, is a guess made again now. Its process gone, the run went.
  if (run.state == State::recalled && recalledLives) {
    if (run.sure && RunPlacement::runsHoldTheirTranscript(session.kind)) {
      claim.kept = run.process;
    } else {
      claim.guessed = run.process;
    }
  }
  if (run.state == State::gone && run.process) claim.excluded.push_back(*run.process);
  if (run.outlived) claim.excluded.push_back(*run.outlived);
  // A line read while watched was written then, and one read in the
  // listeners' first pass before the watch started (or before an earlier
  // watch knew it), whatever its stamp says: an agent's clock is not ours.
  const auto line = lastLine(run, session.lastActivityAt);
  claim.writtenAt = line ? line->by : session.lastActivityAt;
  claim.continues = run.state == State::gone || (run.state == State::recalled && !recalledLives);
  return claim;
}

bool SessionProcesses::next(Run& run, const RunPlacement::Placement& placed, const Moment& moment) {
  using RunPlacement::Evidence;
  // (A process is tied only as the look lists it: it runs.)
  const auto tie = [&](const ProcessReference& process, bool sure) {
    run.state = State::tied;
    run.process = process;
    run.sure = sure;
    run.among.clear();
    run.sawRun = true;
    run.awaitedSince.reset();
  };
  const auto seek = [&](State state) {
    run.state = state;
    run.process.reset();
    run.sure = false;
    run.among = placed.among;
    run.awaitedSince.reset();
  };
  // A run that went, and a line read since: a new run continues the
  // session where the look placed one (RunPlacement never places another
  // by folder where runs hold what they work on); else it stays gone.
  const auto continues = [&](const std::optional<ProcessReference>& went) {
    if (placed.evidence == Evidence::none) {
      if (run.state != State::gone) goneWith(run, went, moment.now);
      return false;
    }
    run.outlived = went;
    run.sawRun = false;
    if (placed.sure()) {
      tie(*placed.process, true);
    } else {
      seek(State::seeking);
    }
    rematch_ = true;
    return true;
  };
  switch (run.state) {
    case State::seeking:
    case State::ambiguous: break;
    case State::recalled:
      // While the process an earlier watch kept is still that agent, the
      // session is placed as any; else that run went, and only evidence of
      // a new one (as a line read while watched since is) keeps the
      // session from showing it.
      if (moment.recalledLives || placed.sure()) break;
      if (moment.heard) return continues(run.process);
      goneWith(run, run.process, moment.now);
      return false;
    case State::tied:
      if (moment.runs) break;
      if (placed.sure() && placed.process != run.process) break;
      if (moment.line && moment.holdsNothing && placed.evidence != Evidence::none) {
        // A line since, where runs hold nothing to say whose: the run
        // that wrote it is one of those there.
        run.outlived = run.process;
        break;
      }
      // An agent started there a moment ago may be its new run, not holding
      // it yet: whether it takes hold is seen at the next match (a check
      // passes over a process its report already named as gone).
      if (!moment.holdsNothing && placed.arrivedAt && moment.now - *placed.arrivedAt < timing_.takesHold) {
        if (!run.awaitedSince) run.awaitedSince = moment.now;
        if (moment.now - *run.awaitedSince < timing_.takesHold) {
          rematch_ = true;
          return false;
        }
      }
      goneWith(run, run.process, moment.now);
      return false;
    case State::gone:
      if (!moment.line) return false;
      return continues(run.process);
  }
  // Placed as any session that may have a run.
  switch (placed.evidence) {
    case Evidence::reported:
    case Evidence::holds:
    case Evidence::records:
    case Evidence::commandLine:
    case Evidence::kept: tie(*placed.process, true); return false;
    case Evidence::folder: tie(*placed.process, false); return false;
    case Evidence::several: seek(State::ambiguous); return false;
    case Evidence::possible:
    case Evidence::none:
      // Seeking, its loss due; or several could be its run, and none that
      // could have written it is left; or the agent it was tied to (by this
      // watch or an earlier one, surely or by a guess) is surely another's
      // now, and no other is there: its run went. A guess proved wrong is
      // one way; Claude Code's `/clear` another, going on in a new session
      // in the same process. (Else a session the watch never read a line of
      // would wait for a loss never due, shown idle with no run.)
      const bool takenByAnother =
          (run.state == State::tied || run.state == State::recalled) && placed.evidence == Evidence::none;
      if ((run.state == State::seeking && moment.lossDue && placed.evidence == Evidence::none) || takenByAnother ||
          run.state == State::ambiguous) {
        goneWith(run, std::nullopt, moment.now);
      } else {
        seek(State::seeking);
      }
      return false;
  }
  return false;
}

void SessionProcesses::goneWith(Run& run, std::optional<ProcessReference> process, Time now) {
  run.among.clear();
  run.awaitedSince.reset();
  run.state = State::gone;
  run.process = std::move(process);
  run.sure = false;
  run.goneAt = now;
}

bool SessionProcesses::check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled,
                             Time now) {
  // Reports come oldest first: the last one of a session names its process.
  for (auto& entry : runs_) entry.second.reported.reset();
  for (const LifecycleReport& report : reports) {
    if (!enabled.contains(report.agent)) continue;
    Run& run = runs_[report.sessionID()];
    // A report observed while watched is its agent heard from then, as a
    // line read would be: a session the hooks show before its transcript's
    // line is read did not go unseen.
    if (firstCheckAt_ && report.observedAt >= *firstCheckAt_ && report.observedAt > run.heardReportAt) {
      run.heardReportAt = report.observedAt;
      run.readAt = std::max(run.readAt.value_or(now), now);
    }
    // A session's end names no run: its process goes on without it, or
    // (after Claude Code's `/clear`) in another session.
    if (report.process && report.event != LifecycleEvent::sessionEnd) {
      run.reported = *report.process;
      run.reportedAt = report.observedAt;
    }
  }
  const bool looks = due(checkedAt_, timing_.checkEvery, now);
  const bool first = !checkedAt_;
  if (looks) checkedAt_ = now;
  if (looks && first) firstCheckAt_ = now;
  std::vector<std::pair<std::string, ProcessReference>> died;
  for (auto& [id, run] : runs_) {
    // What went is forgotten once the report, or else the tie, names another.
    const auto given = run.reported ? run.reported : run.state == State::tied ? run.process : std::nullopt;
    if (given != run.outlived) run.outlived.reset();
    // A report that outlived its process names nothing: the session's
    // run, if any, is the one it is tied to.
    const auto named = reportStands(run) ? run.reported : run.state == State::tied ? run.process : std::nullopt;
    // A report naming another process than the one that went: its agent
    // resumed the session, and the host starts it again. Unless that one
    // went too (its report outlived it), asked once.
    if (run.state == State::gone && reportStands(run) && run.reported != run.process) {
      if (!probes_.runs(*run.reported)) {
        run.outlived = run.reported;
      } else if (next(run, {RunPlacement::Evidence::reported, run.reported}, Moment{.now = now, .line = true})) {
        continued_.insert(id);
      }
    }
    // The first pass shows no session yet: every recently reported one is
    // looked at. What an earlier watch matched is judged once its session shows.
    const bool recent = first && run.reported && now - run.reportedAt < timing_.reportsShownFor;
    if (!looks || !(run.shown || recent) || run.state == State::gone) continue;
    // One of the agents it could be went: which is left is worth a look.
    if ((run.state == State::ambiguous || run.state == State::seeking) &&
        std::ranges::any_of(run.among, [&](const ProcessReference& agent) { return !probes_.runs(agent); })) {
      run.among.clear();
      rematch_ = true;
    }
    if (!named || named == run.outlived) continue;
    if (probes_.runs(*named)) {
      run.sawRun = true;
      continue;
    }
    died.emplace_back(id, *named);
  }
  succeed(died, now);
  return settleGone();
}

// Sessions whose process was just found gone: where another process
// already holds what says it is that session's run (`codex exec resume`
// started the moment the run before it exited holds its rollout), the
// session is that one's, never ended in between; else it is gone.
void SessionProcesses::succeed(const std::vector<std::pair<std::string, ProcessReference>>& died, Time now) {
  std::vector<RunPlacement::Claim> claims;
  for (const auto& [id, process] : died) {
    Run& run = runs_.at(id);
    run.state = State::tied;
    run.process = process;
    // Its report names the run that went, whatever the session's run is now.
    if (run.reported == process) run.outlived = process;
    if (!run.shown || !run.kind || !SessionAgents::runsInItsFolder(*run.kind)) continue;
    RunPlacement::Claim claim = this->claim(sessionOf(id, run), run, false);
    claim.reported.reset();  // the process that went is no successor, whatever its report says
    claim.kept.reset();
    claim.guessed.reset();
    claim.excluded.push_back(process);
    claims.push_back(std::move(claim));
  }
  std::map<std::string, RunPlacement::Placement> placed;
  if (!claims.empty()) {
    // The other shown sessions' own runs are theirs.
    for (const auto& [id, run] : runs_) {
      const bool went = std::ranges::any_of(died, [&](const auto& entry) { return entry.first == id; });
      if (went || !run.kind || (!run.shown && run.state != State::gone)) continue;
      AgentSession session = sessionOf(id, run);
      session.status = SessionStatus::idle;
      claims.push_back(claim(session, run, run.state == State::recalled));
      claims.back().standsBy = run.state == State::gone;
    }
    std::vector<AgentSession> sessions;
    for (const auto& claim : claims) sessions.push_back(claim.session);
    std::optional<SessionAgents> agents;
    const RunPlacement::Look looked = look(sessions, agents);
    placed = RunPlacement::place(claims, looked, *agents);
  }
  for (const auto& [id, process] : died) {
    Run& run = runs_.at(id);
    const auto found = placed.find(id);
    // A line read since the last match may be the new run's, where runs
    // hold nothing to say so.
    (void)next(run, found == placed.end() ? RunPlacement::Placement{} : found->second,
               Moment{.now = now,
                      .line = run.readSinceMatch,
                      .runs = false,
                      .holdsNothing = run.kind && !RunPlacement::runsHoldTheirTranscript(*run.kind)});
    if (run.state == State::tied) rematch_ = true;
  }
}

bool SessionProcesses::read(const std::vector<AgentActivity>& batch, size_t from, size_t to, bool firstPass,
                            Time now) {
  std::set<std::string> ids;
  // A first pass holds every line of every recent transcript in time order,
  // its sessions interleaved: nearly every line is another session's than
  // the one before. Only those known here (what an earlier watch kept, the
  // reported) are looked up, in a table made for the pass.
  std::unordered_map<std::string_view, Run*, SessionIDHash> table;
  if (firstPass) {
    if (runs_.empty()) return read(ids, true, now);
    table.reserve(runs_.size());
    for (auto& [id, run] : runs_) table.emplace(id, &run);
  }
  const auto find = [&](const std::string& id) -> Run* {
    if (firstPass) {
      const auto found = table.find(id);
      return found == table.end() ? nullptr : found->second;
    }
    const auto found = runs_.find(id);
    return found == runs_.end() ? nullptr : &found->second;
  };
  const std::string* looked = nullptr;  // the session of the activity before, and its run if known
  Run* known = nullptr;
  for (size_t i = from; i < std::min(to, batch.size()); ++i) {
    const std::string& id = batch[i].sessionID;
    const bool again = looked && *looked == id;
    if (!again) {
      looked = &id;
      known = find(id);
    }
    // The first pass says how long ago a session an earlier watch kept last
    // wrote, and so how long what was kept of it is worth keeping.
    if (firstPass && known) known->stamped = std::max(known->stamped, batch[i].timestamp);
    // A session an earlier watch found gone may never show in this one (its
    // ended row over before it started): where it works is learnt from what
    // its agent wrote, so that a new run there can continue it.
    if (const auto* started = std::get_if<events::SessionStarted>(&batch[i].event); started && known) {
      if (!known->kind) known->kind = started->agent;
      if (!known->folder) known->folder = started->workingDirectory;
    }
    if (again || (firstPass && !known)) continue;
    if (firstPass) {
      known->readSinceMatch = true;  // all `read` notes of a first pass
      continue;
    }
    ids.insert(id);
  }
  return read(ids, firstPass, now);
}

bool SessionProcesses::read(const std::set<std::string>& ids, bool firstPass, Time now) {
  if (firstPass) firstPassRead_ = true;
  std::vector<std::string> gone;
  for (const std::string& id : ids) {
    // The first pass reads every recent session: only those known so far
    // (gone, recalled) are noted; the others are met at their first match.
    if (firstPass && !runs_.contains(id)) continue;
    Run& run = runs_[id];
    run.readSinceMatch = true;
    if (!firstPass) {
      run.readAt = now;
      run.heardSinceMatch = true;
    }
    // What the first pass read was written before the watch: it continues nothing.
    if (!firstPass && run.state == State::gone && run.kind && SessionAgents::runsInItsFolder(*run.kind)) {
      gone.push_back(id);
    }
  }
  if (gone.empty()) return settleGone();
  // A gone session read again, held against the agents there: the shown
  // sessions' own runs are theirs, and so are the runs the other gone
  // ones surely name.
  std::vector<RunPlacement::Claim> claims;
  std::vector<AgentSession> sessions;
  for (const auto& [id, run] : runs_) {
    if (!run.kind || (!run.shown && run.state != State::gone)) continue;
    const bool reading = std::ranges::find(gone, id) != gone.end();
    AgentSession session = sessionOf(id, run);
    if (!reading) session.status = SessionStatus::idle;
    claims.push_back(claim(session, run, false));
    claims.back().standsBy = run.state == State::gone && !reading;
    sessions.push_back(std::move(session));
  }
  std::optional<SessionAgents> agents;
  const RunPlacement::Look looked = look(sessions, agents);
  const auto placed = RunPlacement::place(claims, looked, *agents);
  for (const std::string& id : gone) {
    Run& run = runs_.at(id);
    if (next(run, placed.at(id), Moment{.now = now, .line = true})) continued_.insert(id);
  }
  return settleGone();
}

std::set<std::string> SessionProcesses::seenGoing() const {
  std::set<std::string> seen;
  for (const auto& [id, run] : runs_) {
    if (run.state == State::gone && run.sawRun) seen.insert(id);
  }
  return seen;
}

bool SessionProcesses::settleGone() {
  std::set<std::string> gone;
  for (const auto& [id, run] : runs_) {
    if (run.state == State::gone) gone.insert(id);
  }
  if (gone == gone_) return false;
  gone_ = std::move(gone);
  // A watch started before the next match knows it too.
  keepMatches();
  return true;
}

bool SessionProcesses::revived(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    Run& run = runs_[id];
    if (run.state == State::gone || run.state == State::tied) run.outlived = run.process;
    run.state = State::seeking;
    run.process.reset();
    run.sure = false;
    rematch_ = true;
  }
  return settleGone();
}

// Whether a shown session looks for its agent's process at every check: it
// runs as a process of its own, is tied to none and not ended, and its
// agent wrote to it since the last match or a moment ago, or it is
// mid-turn (unless several processes could be its agent: then only what
// it writes asks again).
bool SessionProcesses::seeks(const AgentSession& session, const Run& run, Time now) const {
  if (!SessionAgents::runsInItsFolder(session.kind) || session.status == SessionStatus::ended) return false;
  if (run.state == State::gone || run.state == State::tied || reportStands(run)) return false;
  if (!run.sought || run.readSinceMatch) return true;
  if (run.readAt && now - *run.readAt < timing_.seekAfterWriting) return true;
  return midTurn(session) && run.state != State::ambiguous;
}

// When a shown session seeking its run has lost it unless an agent that
// could be its run is there: `lostAfter` after the watch read its last
// line (or an earlier watch did, that line still its last); for one
// mid-turn with no line read since the listeners' first pass, at once.
// None for a session that cannot lose it: one of an agent inside an
// application, one ended, one idle its agent has not written to while
// watched, and one tied to a process (or to several) or gone already.
std::optional<Time> SessionProcesses::lostAt(const AgentSession& session, const Run& run) const {
  if (!SessionAgents::runsInItsFolder(session.kind) || session.status == SessionStatus::ended ||
      !session.workingDirectory || (run.state != State::seeking && run.state != State::ambiguous) || reportStands(run)) {
    return std::nullopt;
  }
  const auto line = lastLine(run, session.lastActivityAt);
  if (line && line->heard) return line->by + timing_.lostAfter;
  if (timing_.judgesUnseen && midTurn(session)) return run.judgedAt.value_or(-TimeBase::distantFuture);
  return std::nullopt;
}

// A line of a session tied to nothing is looked for at once: the run that
// wrote it is listed by now. Where several processes could be its agent, a
// line says nothing new about which, so it waits for the next check (unless
// its runs hold what they work on: `match` then looks for the writer). A
// session that may have lost its run is judged as soon as it would have.
bool SessionProcesses::dueAtOnce(const AgentSession& session, const Run& run, Time now) const {
  const auto at = lostAt(session, run);
  return (run.readSinceMatch && run.state != State::ambiguous && seeks(session, run, now)) ||
         (at && now >= *at && (!matchedAt_ || *matchedAt_ < *at));
}

bool SessionProcesses::match(const std::vector<AgentSession>& shown, Time now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> sessions;
  std::set<std::string> ids;
  for (const AgentSession& session : shown) {
    sessions.emplace_back(session.id, session.workingDirectory);
    ids.insert(session.id);
  }
  std::sort(sessions.begin(), sessions.end());
  for (auto& [id, run] : runs_) {
    if (!ids.contains(id)) run.shown = false;
  }
  bool atOnce = false;
  bool seeking = false;
  for (const AgentSession& session : shown) {
    Run& run = runs_[session.id];
    run.shown = true;
    run.stamped = session.lastActivityAt;
    if (run.kind != session.kind) run.kind = session.kind;
    if (run.folder != session.workingDirectory) run.folder = session.workingDirectory;
    // Written while the process it was tied to no longer runs: another run
    // wrote, to be tied at once, or it is gone with none found. So too
    // where the hooks reported that process: the new run's report may come
    // only after its first line.
    const bool left = run.readSinceMatch && run.state == State::tied && run.process && !probes_.runs(*run.process);
    // Written while its run is a guess or one of several, where the run
    // that wrote holds the transcript now and may let go of it before the
    // next look.
    const bool guessed = run.readSinceMatch && !reportStands(run) && RunPlacement::runsHoldTheirTranscript(session.kind) &&
                         ((run.state == State::tied && !run.sure) || run.state == State::ambiguous);
    atOnce = atOnce || left || guessed || dueAtOnce(session, run, now);
    seeking = seeking || seeks(session, run, now);
  }
  if (sessions != shown_ || rematch_ || atOnce || due(matchedAt_, timing_.matchEvery, now) ||
      (seeking && due(matchedAt_, timing_.checkEvery, now))) {
    shown_ = std::move(sessions);
    matchedAt_ = now;
    rematch_ = false;
    // Nothing shown, nothing to match: an idle watch reads no process.
    if (!shown.empty()) place(shown, now);
    for (auto& [id, run] : runs_) {
      run.sought = run.shown;
      run.readSinceMatch = false;
      run.heardSinceMatch = false;
    }
    forget(now);
    keepMatches();
  }
  (void)settleGone();
  auto tied = ties();
  if (tied == tied_) return false;
  tied_ = std::move(tied);
  return true;
}

// Whether a process a session is tied to still runs: listed in the table,
// else as the liveness probe finds it.
bool SessionProcesses::runs(const ProcessReference& process, const ProcessTable& table) const {
  const bool listed = std::ranges::any_of(table.processes, [&](const RunningProcess& listed) {
    return listed.pid == process.pid && process.is(listed);
  });
  return listed || probes_.runs(process);
}

// One look at the table, one placement of every shown session that is not
// gone or was written to while watched since the last match (a gone one
// read before it showed, after a restart, is placed once its agent and
// folder are known), and one move of each.
void SessionProcesses::place(const std::vector<AgentSession>& shown, Time now) {
  std::vector<RunPlacement::Claim> claims;
  std::vector<AgentSession> placing;
  for (const AgentSession& session : shown) {
    const Run& run = runs_.at(session.id);
    if (run.state != State::gone || run.heardSinceMatch) placing.push_back(session);
  }
  if (placing.empty()) return;
  std::optional<SessionAgents> agents;
  RunPlacement::Look looked = look(placing, agents);
  std::vector<bool> recalledLives;
  for (const AgentSession& session : placing) {
    const Run& run = runs_.at(session.id);
    recalledLives.push_back(run.state == State::recalled && run.process &&
                            RunPlacement::listedAsRun(*run.process, session.kind, looked.table));
    claims.push_back(claim(session, run, recalledLives.back()));
  }
  // The gone sessions not placed stand by: what surely names their runs
  // keeps those from the others.
  for (const auto& [id, run] : runs_) {
    if (run.state != State::gone || !run.kind ||
        std::ranges::any_of(placing, [&](const AgentSession& session) { return session.id == id; })) {
      continue;
    }
    claims.push_back(claim(sessionOf(id, run), run, false));
    claims.back().standsBy = true;
  }
  const auto placed = RunPlacement::place(claims, looked, *agents);
  for (size_t i = 0; i < placing.size(); ++i) {
    const AgentSession& session = placing[i];
    Run& run = runs_.at(session.id);
    const auto at = lostAt(session, run);
    const bool gone = run.state == State::gone;
    // A gone session comes back only at a line read while watched.
    const Moment moment{.now = now,
                        .line = gone ? run.heardSinceMatch : run.readSinceMatch,
                        .runs = run.state != State::tied || !run.process || runs(*run.process, looked.table),
                        .lossDue = at && now >= *at,
                        .holdsNothing = !RunPlacement::runsHoldTheirTranscript(session.kind),
                        .recalledLives = recalledLives[i],
                        .heard = run.heardSinceMatch};
    const RunPlacement::Placement& placement = placed.at(session.id);
    if (next(run, placement, moment) && gone) continued_.insert(session.id);
    // A report the placement passed over (left out of the claim, or not
    // taken) names a run that went, or one that has gone on in another
    // session since: the session's run is no longer the one it names.
    if (run.reported && placement.evidence != RunPlacement::Evidence::reported) run.outlived = run.reported;
    if (!run.judgedAt) run.judgedAt = now;
  }
}

// Drops what no longer needs knowing: sessions not shown, unless gone (a
// later line must still find them gone, and a later watch show them ended,
// for as long as they could show) or matched by an earlier watch and not
// shown yet (the listeners' first batch may come later). Once that batch
// is read, what an earlier watch kept of a session too old to show goes at
// once: kept on by every watch started within the hour, it would never go.
void SessionProcesses::forget(Time now) {
  const bool recalling = firstCheckAt_ && now - *firstCheckAt_ < timing_.reportsShownFor;
  std::erase_if(runs_, [&](const auto& entry) {
    const Run& run = entry.second;
    if (run.shown) return false;
    const bool tooOld = now - std::max(run.stamped, run.goneAt) > timing_.reportsShownFor;
    const bool recalled = run.state == State::recalled || (run.state == State::seeking && run.keptWritten);
    if ((recalled || run.state == State::gone) && recalling && !(firstPassRead_ && tooOld)) return false;
    return run.state != State::gone || tooOld;
  });
}

// What a watch started later needs: the process of each session tied or
// still to show, marked where it was a guess, and of each gone one, marked
// gone, the process that went, or none (a run lost with no process of its
// own): it is no run of anything. With each, and alone for a session with
// no run found, when its last line was written. That changes with every
// line read, and is written only with a change of runs: a later watch
// finding a later line than the one kept knows no more than before.
void SessionProcesses::keepMatches() {
  using MatchedProcesses::Kept;
  MatchedProcesses::Known known;
  for (const auto& [id, run] : runs_) {
    std::optional<MatchedProcesses::Written> written = run.keptWritten;
    if (const auto line = run.shown ? lastLine(run, run.stamped) : std::nullopt) written = line;
    switch (run.state) {
      case State::tied:
        if (run.shown && run.process) known.emplace(id, Kept{*run.process, !run.sure, false, written});
        break;
      case State::recalled:
        if (run.process) known.emplace(id, Kept{*run.process, !run.sure, false, written});
        break;
      case State::gone:
        known.emplace(id, Kept{run.process.value_or(ProcessReference{}), false, true, written});
        break;
      case State::seeking:
      case State::ambiguous:
        if (written && (run.shown || run.keptWritten)) {
          known.emplace(id, Kept{ProcessReference{}, false, false, written});
        }
        break;
    }
  }
  const bool sameRuns = std::ranges::equal(known, kept_, [](const auto& a, const auto& b) {
    return a.first == b.first && a.second.sameRun(b.second);
  });
  if (sameRuns || !probes_.keep) return;
  probes_.keep(known);
  kept_ = std::move(known);
}

std::map<std::string, AgentProcessMatcher::Match> SessionProcesses::ties() const {
  std::map<std::string, AgentProcessMatcher::Match> ties;
  for (const auto& entry : shown_) {
    const auto found = runs_.find(entry.first);
    if (found == runs_.end()) continue;
    const Run& run = found->second;
    if (reportStands(run)) {
      ties.emplace(entry.first, AgentProcessMatcher::Match{run.reported, false});
    } else if (run.state == State::tied) {
      ties.emplace(entry.first, AgentProcessMatcher::Match{run.process, false});
    } else if (run.state == State::ambiguous) {
      ties.emplace(entry.first, AgentProcessMatcher::Match{std::nullopt, true});
    }
  }
  return ties;
}

}  // namespace vessamire::watch
