// A small machine of agents to drive lumbra-watch's judgement of which
// process is which session's run with random sequences of what happens to
// agents, checking its promises after every step: runs start, write
// (their lines read a moment later, stamped by clocks that may run off
// the watch's), hold their transcript while they work and let go of it at
// the end of a turn, exit or are killed; other agents work in the same
// folder, at home or in the root; a Codex window's background server
// holds the rollouts of several sessions; the watch checks, matches and is
// restarted. Where the agents tell more, a run continuing a session may
// name it on its command line (`codex resume <id>`), other agents' prompts
// mention sessions in longer texts, and the hooks of some Codex sessions
// report the run that wrote a line, read before or after it; Claude Code's
// records name the session each of its processes runs, and its `/clear`
// goes on in a new session in the same process; where its hooks are
// installed too, they report the process of every line, the end of the
// session `/clear` left and the start of the one it began.
// Header-only, for a test that runs a few seeds and a soak that runs many.
//
//   if (auto fault = RunJudgementWorld::explore(seed, 400, Telling::namesAndReports)) FAIL() << *fault;
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Jump/SessionIdentifiers.h"
#include "Lifecycle/LifecycleReport.h"
#include "ProcessTables.h"
#include "SessionProcesses.h"

namespace vessamire::testing::RunJudgementWorld {

constexpr Time start = 800'000'000;
// How long the watch may take to see a run go: a check, the time a
// session's run is sought after its last line, and a check more.
constexpr double grace = 10;

// Whether the agents tell more than the files they hold: command lines
// that name sessions, and hooks' reports; and, with them, whether some
// sessions are Claude Code's, whose records name each process's session;
// and, with those, whether some Claude Code sessions' hooks report too.
// The world's other choices are the same either way: a seed found telling
// nothing shows the same steps, and one found with names and reports the
// same steps with them, and so on.
enum class Telling { nothing, namesAndReports, namesReportsAndRecords, namesReportsRecordsAndHooks };

struct Process {
  int32_t pid = 0;
  int32_t parent = 1;
  AgentKind kind = AgentKind::codex;
  std::string folder;
  Time startedAt = 0;
  std::string session;  // whose run; empty for a bystander
  bool holds = false;   // its session's transcript, open
  bool server = false;  // a window's background server, holding `serves`' transcripts
  std::vector<std::string> serves;
  std::vector<std::string> arguments;  // after the program's name
  bool alive = true;
  Time diedAt = 0;
};

struct Session {
  std::string id;
  AgentKind kind = AgentKind::codex;
  std::string folder;
  double skew = 0;  // its agent's clock against the watch's
  SessionStatus status = SessionStatus::idle;
  Time stamped = 0;
  std::optional<Time> readAt;  // the watch read its last line
  std::optional<int32_t> run;  // its current run, live or not
  std::set<int32_t> runs;      // every run it had
  std::set<int32_t> readRuns;  // runs whose line the watch read while they surely ran it
  bool tiedToRun = false;      // the watch named its current run as its own
  bool seen = false;           // a line read by the watch
  bool hooked = false;         // its hooks report its runs
  // Restarted after its run went, before the watch concluded so, while it
  // could not name one run of it: a watch started later cannot know.
  bool forgotten = false;
  std::optional<Time> firstReadAt;  // the watch read its first line
  std::optional<Time> movedOnAt;    // its run went on in another session (Claude Code's `/clear`)
};

struct Line {
  std::string session;
  SessionStatus status;
  Time stamped;
  int32_t by;
};

class World {
 public:
  World(uint64_t seed, Telling telling)
      : random_(seed), asides_(~seed), claude_(seed ^ 0x5c1ea7), claudeHooks_(seed ^ 0x400c5), telling_(telling) {}

  std::optional<std::string> run(int steps) {
    watch_.emplace(probes());
    for (int step = 0; step < steps; ++step) {
      act();
      if (auto fault = look()) return log_.str() + "FAULT: " + *fault;
    }
    return std::nullopt;
  }

 private:
  // --- the machine -------------------------------------------------------

  watch::SessionProcesses::Probes probes() {
    return {.processes = [this] { return table(); },
            .known = [this](const ProcessTable&) { return records(); },
            .held = [this](int32_t pid) { return held(pid); },
            .runs = [this](const ProcessReference& process) {
              const Process* found = find(process.pid);
              return found && found->alive &&
                     process.is(runningProcess(found->pid, found->parent, "agent", {}, std::nullopt, found->startedAt));
            },
            .recall = [this] { return kept_; },
            .keep = [this](const watch::MatchedProcesses::Known& known) { kept_ = known; },
            .homes = {"/home/u"}};
  }

  ProcessTable table() const {
    ProcessTable table;
    for (const Process& process : processes_) {
      if (!process.alive) continue;
      const char* program = process.kind == AgentKind::codex ? "codex"
                            : process.kind == AgentKind::pi  ? "pi"
                                                             : "claude";
      std::vector<std::string> arguments = {program};
      arguments.insert(arguments.end(), process.arguments.begin(), process.arguments.end());
      if (process.server) arguments.push_back("app-server");
      table.processes.push_back(
          runningProcess(process.pid, process.parent, program, arguments, process.folder, process.startedAt));
    }
    return table;
  }

  // Claude Code's records: the session each of its live processes runs.
  AgentProcessMatcher::SessionOfAgent records() const {
    AgentProcessMatcher::SessionOfAgent records;
    for (const Process& process : processes_) {
      if (process.alive && process.kind == AgentKind::claudeCode && !process.session.empty()) {
        records.emplace(process.pid, nativeSessionID(process.session));
      }
    }
    return records;
  }

  std::vector<std::string> held(int32_t pid) const {
    const Process* process = find(pid);
    std::vector<std::string> files;
    if (!process || !process->alive) return files;
    if (process->holds) files.push_back(rollout(process->session));
    for (const std::string& id : process->serves) files.push_back(rollout(id));
    return files;
  }

  static std::string rollout(const std::string& id) {
    return "/home/u/.codex/sessions/2026/12/15/rollout-2026-12-15T06-00-00-" + nativeSessionID(id) + ".jsonl";
  }

  Process* find(int32_t pid) {
    for (Process& process : processes_) {
      if (process.pid == pid) return &process;
    }
    return nullptr;
  }
  const Process* find(int32_t pid) const { return const_cast<World*>(this)->find(pid); }

  // --- what happens ------------------------------------------------------

  size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  // What the agents tell draws on a stream of its own.
  bool aside(double p) { return telling_ != Telling::nothing && std::bernoulli_distribution(p)(asides_); }
  // And Claude Code's sessions on a third.
  bool claudeChance(double p) {
    return telling_ >= Telling::namesReportsAndRecords && std::bernoulli_distribution(p)(claude_);
  }
  // And Claude Code's hooks on a fourth.
  bool claudeHooksChance(double p) {
    return telling_ == Telling::namesReportsRecordsAndHooks && std::bernoulli_distribution(p)(claudeHooks_);
  }

  // A command line's arguments for the log, each quoted.
  static std::string quoted(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += " '" + argument + "'";
    return text;
  }

  size_t asidePick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(asides_); }

  // How a run continuing a session names it.
  static std::vector<std::string> resuming(const Session& session) {
    const std::string native = nativeSessionID(session.id);
    if (session.kind == AgentKind::codex) return {"exec", "resume", native};
    if (session.kind == AgentKind::claudeCode) return {"--resume", native};
    return {"--session=" + native};
  }

  // A prompt that mentions a session, a whole argument that is not its name.
  std::vector<std::string> mentioning(const Session& session) {
    const std::string named = session.kind == AgentKind::codex ? rollout(session.id) : nativeSessionID(session.id);
    const std::string prompts[] = {named + " what went wrong here?", "/review " + named,
                                   "/explain what " + named + " did"};
    return {"exec", prompts[asidePick(std::size(prompts))]};
  }

  Session& someSession() {
    if (sessions_.empty() || (sessions_.size() < 4 && chance(0.15))) {
      Session session;
      const bool pi = chance(0.35);
      session.kind = claudeChance(0.4) ? AgentKind::claudeCode : pi ? AgentKind::pi : AgentKind::codex;
      session.id = std::string(agentKind::sessionIDPrefix(session.kind)) + "s" + std::to_string(sessions_.size());
      session.folder = folders[pick(2)];
      const double skews[] = {0, 0, -3, 4, -90, -600};
      session.skew = skews[pick(6)];
      session.hooked = (session.kind == AgentKind::codex && aside(0.5)) ||
                       (session.kind == AgentKind::claudeCode && claudeHooksChance(0.5));
      sessions_.push_back(session);
    }
    return sessions_[pick(sessions_.size())];
  }

  int32_t spawn(Process process) {
    process.pid = nextPid_++;
    process.startedAt = now_;
    processes_.push_back(process);
    return process.pid;
  }

  // A line the run `by` writes; the session's hooks report it, as `event`
  // where given.
  void write(Session& session, SessionStatus status, int32_t by, std::optional<LifecycleEvent> event = {}) {
    pending_.push_back(Line{session.id, status, now_ + session.skew, by});
    if (session.hooked) report(session, status, by, event);
  }

  // The hooks report the run that wrote, stamped by the machine's clock:
  // seen before the line is read, or only in the next pass.
  void report(const Session& session, SessionStatus status, int32_t by, std::optional<LifecycleEvent> event = {}) {
    const Process* run = find(by);
    LifecycleReport report;
    report.agent = session.kind;
    report.nativeSessionID = nativeSessionID(session.id);
    report.workingDirectory = session.folder;
    report.event = event ? *event : status == SessionStatus::idle ? LifecycleEvent::stop : LifecycleEvent::userPromptSubmit;
    report.observedAt = now_;
    report.process = ProcessReference::started(run->pid, run->startedAt);
    const bool late = session.kind == AgentKind::claudeCode ? std::bernoulli_distribution(0.5)(claudeHooks_) : aside(0.5);
    log_ << now_ - start << ": " << session.id << " reports " << EnumNames<LifecycleEvent>::names[static_cast<size_t>(report.event)] << " of run " << run->pid
         << (late ? " late" : "") << "\n";
    (late ? lateReports_ : reports_)[session.id] = Reported{report};
  }

  // The latest report of each session, oldest first, as the watch's check
  // now sees them.
  std::vector<LifecycleReport> reports() {
    std::vector<LifecycleReport> reports;
    for (auto& [id, reported] : reports_) {
      if (!reported.checkedAt) reported.checkedAt = now_;
      reports.push_back(reported.report);
    }
    std::ranges::sort(reports, {}, &LifecycleReport::observedAt);
    return reports;
  }

  // Claude Code's `/clear` in an idle session: its run goes on in a new
  // session, in the same process, whose records name that one from then on.
  bool clear() {
    std::vector<size_t> idle;
    for (size_t i = 0; i < sessions_.size(); ++i) {
      const Session& session = sessions_[i];
      const Process* run = session.run ? find(*session.run) : nullptr;
      if (session.kind == AgentKind::claudeCode && run && run->alive && run->session == session.id &&
          session.status == SessionStatus::idle && !waiting(session)) {
        idle.push_back(i);
      }
    }
    if (idle.empty() || sessions_.size() >= 8 || !claudeChance(0.3)) return false;
    const size_t left = idle[std::uniform_int_distribution<size_t>(0, idle.size() - 1)(claude_)];
    Session next;
    next.kind = AgentKind::claudeCode;
    next.id = std::string(agentKind::sessionIDPrefix(next.kind)) + "s" + std::to_string(sessions_.size());
    next.folder = sessions_[left].folder;
    next.skew = sessions_[left].skew;
    next.hooked = sessions_[left].hooked;
    const int32_t pid = *sessions_[left].run;
    next.run = pid;
    next.runs = {pid};
    find(pid)->session = next.id;
    sessions_[left].movedOnAt = now_;
    sessions_[left].readRuns.erase(pid);
    log_ << now_ - start << ": run " << pid << " of " << sessions_[left].id << " goes on in " << next.id << "\n";
    // Its hooks report the end of the one and the start of the other.
    if (sessions_[left].hooked) report(sessions_[left], SessionStatus::ended, pid, LifecycleEvent::sessionEnd);
    sessions_.push_back(std::move(next));
    write(sessions_.back(), SessionStatus::idle, pid, LifecycleEvent::sessionStart);
    return true;
  }

  void act() {
    if (clear()) {
      advance();
      return;
    }
    const size_t what = pick(14);
    Session& session = someSession();
    Process* current = session.run ? find(*session.run) : nullptr;
    // (A run that went on in another session is no longer this one's.)
    const bool live = current && current->alive && current->session == session.id;
    switch (what) {
      case 0:
      case 1: {  // a run starts (or continues the session), holding what it works on
        if (live) break;
        Process process{.kind = session.kind, .folder = session.folder, .session = session.id};
        process.holds = session.kind == AgentKind::codex;
        if (!session.runs.empty() && aside(0.5)) process.arguments = resuming(session);
        const int32_t pid = spawn(process);
        session.run = pid;
        session.runs.insert(pid);
        session.tiedToRun = false;
        session.forgotten = false;
        write(session, SessionStatus::working, pid);
        log_ << now_ - start << ": run " << pid << " of " << session.id << quoted(process.arguments) << "\n";
        break;
      }
      case 2:
      case 3:  // its run writes, working
        if (live) {
          current->holds = session.kind == AgentKind::codex;
          write(session, SessionStatus::working, current->pid);
        }
        break;
      case 4:  // the turn ends; a Codex run lets go of its rollout
        if (live) {
          write(session, SessionStatus::idle, current->pid);
          if (chance(0.7)) current->holds = false;
          log_ << now_ - start << ": " << session.id << " idle\n";
        }
        break;
      case 5:  // the run exits or is killed
        if (live) {
          current->alive = false;
          current->diedAt = now_;
          log_ << now_ - start << ": run " << current->pid << " of " << session.id << " went\n";
        }
        break;
      case 6: {  // another agent comes to work: in a session's folder, at home or in the root
        const char* places[] = {"/home/u/shop/api", "/home/u/site", "/home/u", "/"};
        Process bystander{.kind = chance(0.5) ? AgentKind::codex : AgentKind::pi, .folder = places[pick(4)]};
        if (aside(0.5)) bystander.arguments = mentioning(sessions_[asidePick(sessions_.size())]);
        const int32_t pid = spawn(bystander);
        log_ << now_ - start << ": bystander " << pid << " in " << bystander.folder << quoted(bystander.arguments)
             << "\n";
        break;
      }
      case 7: {  // a bystander leaves
        std::vector<Process*> bystanders;
        for (Process& process : processes_) {
          if (process.alive && process.session.empty()) bystanders.push_back(&process);
        }
        if (bystanders.empty()) break;
        Process* gone = bystanders[pick(bystanders.size())];
        gone->alive = false;
        gone->diedAt = now_;
        log_ << now_ - start << ": process " << gone->pid << " went\n";
        break;
      }
      case 8: {  // a Codex window's server takes up the rollouts of two sessions
        std::vector<std::string> codex;
        for (const Session& other : sessions_) {
          if (other.kind == AgentKind::codex) codex.push_back(other.id);
        }
        if (codex.size() < 2) break;
        const int32_t window = spawn(Process{.kind = AgentKind::codex, .folder = session.folder});
        spawn(Process{.parent = window,
                      .kind = AgentKind::codex,
                      .folder = "/",
                      .server = true,
                      .serves = {codex[0], codex[1]}});
        log_ << now_ - start << ": window " << window << " with a server of " << codex[0] << " and " << codex[1]
             << "\n";
        break;
      }
      case 9:  // the watch restarts
        restart();
        break;
      default:  // time passes
        break;
    }
    advance();
  }

  void advance() {
    const double waits[] = {0.1, 0.5, 1, 2, 2, 3, 5, 7, 30};
    now_ += chance(0.01) ? 1200 : waits[pick(9)];
    pass();
  }

  void restart() {
    gone_ = watch_->gone();
    const auto ties = watch_->ties();
    for (Session& session : sessions_) {
      const Process* run = session.run ? find(*session.run) : nullptr;
      const auto tie = ties.find(session.id);
      const bool named = tie != ties.end() && tie->second.process && run && tie->second.process->pid == run->pid;
      if (run && !run->alive && !gone_.contains(session.id) && !named) session.forgotten = true;
    }
    restartedAt_ = now_;
    watch_.emplace(probes());
    // The new watch's listeners first read what was written before it: the
    // last line of every session written to within the hours they look back.
    std::vector<AgentActivity> firstPass;
    for (const Session& session : sessions_) {
      if (!session.readAt || now_ - *session.readAt > 6 * 3600) continue;
      firstPass.push_back(AgentActivity{session.id + ":last", session.id, session.stamped, events::TurnCompleted{}});
    }
    (void)watch_->read(firstPass, 0, firstPass.size(), true, now_);
    log_ << now_ - start << ": restart\n";
  }

  // One iteration of the watch: its check, the lines read, its match.
  void pass() {
    (void)watch_->check(reports(), {AgentKind::codex, AgentKind::pi, AgentKind::claudeCode}, now_);
    std::set<std::string> read;
    std::vector<Line> later;
    for (const Line& line : pending_) {
      // A line is read within a moment of being written, sometimes only
      // after its run went.
      if (chance(0.2)) {
        later.push_back(line);
        continue;
      }
      Session& session = byID(line.session);
      session.status = line.status;
      session.stamped = line.stamped;
      session.readAt = now_;
      if (!session.firstReadAt) session.firstReadAt = now_;
      session.seen = true;
      // A run is surely the session's once a line of it is read while it
      // holds the transcript; where runs hold nothing, by any line.
      if (const Process* by = find(line.by);
          by && by->alive && (by->holds || session.kind != AgentKind::codex)) {
        session.readRuns.insert(line.by);
      }
      read.insert(line.session);
    }
    pending_ = std::move(later);
    (void)watch_->read(read, false, now_);
    for (auto& [id, report] : lateReports_) reports_[id] = report;
    lateReports_.clear();
    (void)watch_->takeContinued();
    (void)watch_->match(shown(), now_);
    const auto ties = watch_->ties();
    // What the watch concluded, whenever it changed: the log shows how a
    // fault came about.
    std::ostringstream said;
    for (const auto& id : watch_->gone()) said << " " << id << " gone;";
    for (const auto& [id, tie] : ties) {
      said << " " << id << (tie.process ? " run " + std::to_string(tie.process->pid) : " several") << ";";
    }
    if (said.str() != said_) log_ << now_ - start << ":" << said.str() << "\n";
    said_ = said.str();
    for (Session& session : sessions_) {
      // A session quiet for an hour shows no more: what the watch knew of
      // its run is forgotten with it.
      if (session.readAt && now_ - *session.readAt > 3600) {
        session.tiedToRun = false;
        session.readRuns.clear();
      }
      const auto tie = ties.find(session.id);
      if (session.run && tie != ties.end() && tie->second.process && tie->second.process->pid == *session.run) {
        session.tiedToRun = true;
      }
    }
  }

  // Whether the session's hooks reported its end, and the watch has read
  // that report: the host shows it ended on their word.
  bool endedByItsHooks(const Session& session) const {
    const auto found = reports_.find(session.id);
    return found != reports_.end() && found->second.checkedAt &&
           found->second.report.event == LifecycleEvent::sessionEnd;
  }

  std::vector<AgentSession> shown() const {
    std::vector<AgentSession> shown;
    for (const Session& session : sessions_) {
      if (!session.seen || now_ - *session.readAt > 3600) continue;
      AgentSession agent;
      agent.id = session.id;
      agent.kind = session.kind;
      agent.workingDirectory = session.folder;
      agent.status = watch_->gone().contains(session.id) || endedByItsHooks(session) ? SessionStatus::ended
                                                                                      : session.status;
      agent.startedAt = session.stamped;
      agent.lastActivityAt = session.stamped;
      shown.push_back(agent);
    }
    return shown;
  }

  Session& byID(const std::string& id) {
    for (Session& session : sessions_) {
      if (session.id == id) return session;
    }
    return sessions_.front();
  }

  // --- the promises ------------------------------------------------------

  bool agentOfItsKindIn(const Session& session) const {
    for (const Process& process : processes_) {
      if (process.alive && !process.server && process.kind == session.kind && process.folder == session.folder) {
        return true;
      }
    }
    return false;
  }

  // When the last agent of the session's kind left its folder.
  Time lastLeft(const Session& session) const {
    Time last = 0;
    for (const Process& process : processes_) {
      if (!process.alive && process.kind == session.kind && process.folder == session.folder) {
        last = std::max(last, process.diedAt);
      }
    }
    return last;
  }

  bool served(const Session& session) const {
    for (const Process& process : processes_) {
      if (process.alive && process.server &&
          std::ranges::find(process.serves, session.id) != process.serves.end()) {
        return true;
      }
    }
    return false;
  }

  bool lives(const ProcessReference& process) const {
    const Process* found = find(process.pid);
    return found && found->alive;
  }

  bool waiting(const Session& session) const {
    for (const Line& line : pending_) {
      if (line.session == session.id) return true;
    }
    return false;
  }

  std::optional<std::string> look() {
    const auto& gone = watch_->gone();
    const auto ties = watch_->ties();
    for (const Session& session : sessions_) {
      if (!session.seen || now_ - *session.readAt > 3000) continue;
      const Process* run = session.run ? find(*session.run) : nullptr;
      const bool isGone = gone.contains(session.id);
      const bool shownEnded = isGone || endedByItsHooks(session);
      // A session whose run the watch knew went, with no new run, is
      // never shown working or idle (its hooks' report of its end, read,
      // shows it ended too). Knew: it read a line of the run while
      // the run held the transcript; where runs hold nothing, it tied the
      // session to the run, and then only once no agent of its kind is
      // left in its folder (a guess between agents is no knowledge); where
      // Claude Code's records name each process's session, it tied them.
      // (Where a window's server holds its rollout, a window may run it.)
      // A run that went on in another session went for this one once the
      // watch read a line of that one.
      const bool knew = session.kind == AgentKind::codex        ? run && session.readRuns.contains(run->pid) &&
                                                                    !served(session)
                        : session.kind == AgentKind::claudeCode ? session.tiedToRun
                                                                : session.tiedToRun && !agentOfItsKindIn(session);
      std::optional<Time> wentAt;
      if (run && run->session != session.id) {
        const Session& next = byID(run->session);
        if (next.firstReadAt) wentAt = std::max(*session.movedOnAt, *next.firstReadAt);
      } else if (run && !run->alive) {
        wentAt = std::max(run->diedAt, session.kind == AgentKind::claudeCode ? 0 : lastLeft(session));
      }
      if (wentAt && knew && !session.forgotten && !waiting(session) &&
          now_ - std::max(*wentAt, *session.readAt) >= grace && !shownEnded) {
        return session.id + " shown " + std::to_string(static_cast<int>(session.status)) + " after its run " +
               std::to_string(run->pid) + " went";
      }
      // A run that surely lives keeps its session (a line of it read while
      // it held the transcript, or, where runs hold nothing, any line): a
      // killed run ends no other session.
      if (run && run->alive && session.readRuns.contains(run->pid) && isGone) {
        return session.id + " ended while its run " + std::to_string(run->pid) + " lives";
      }
      // A process is one session's run: never tied to another's.
      if (const auto tie = ties.find(session.id); tie != ties.end() && tie->second.process) {
        // (Of a session it still shows, whose lines it read from that run:
        // one quiet for an hour is no longer known to be anyone's.)
        for (const Session& other : sessions_) {
          if (&other != &session && other.readRuns.contains(tie->second.process->pid) && other.readAt &&
              now_ - *other.readAt <= 3000) {
            return session.id + " tied to " + other.id + "'s run " + std::to_string(tie->second.process->pid);
          }
        }
        const Process* tied = find(tie->second.process->pid);
        if (tied && tied->server) return session.id + " tied to a server";
        // Nothing but the folder, or a name on the command line, makes a
        // process a session's run: another agent working elsewhere, even
        // one whose prompt mentions the session, is none of its runs.
        if (tied && tied->session != session.id && tied->folder != session.folder) {
          return session.id + " tied to process " + std::to_string(tied->pid) + " working in " + tied->folder;
        }
      }
    }
    // A restart shows nothing the watch before it would not have: a
    // session gone stays gone, unless a line was read since or a new run
    // of it holds its transcript (whose next line brings it back anyway).
    if (restartedAt_ && now_ - *restartedAt_ < 30) {
      for (const std::string& id : gone_) {
        const Session& session = byID(id);
        if (session.readAt && *session.readAt > *restartedAt_) continue;
        const Process* run = session.run ? find(*session.run) : nullptr;
        if (run && run->alive && run->holds) continue;
        // Nor one whose hooks' report it is the first to see, or that
        // names a run that lives: the watch before it took such a report
        // as the session resumed.
        // (A session's end names no run.)
        if (const auto found = reports_.find(id);
            found != reports_.end() && found->second.report.process &&
            found->second.report.event != LifecycleEvent::sessionEnd &&
            (*found->second.checkedAt > *restartedAt_ || lives(*found->second.report.process))) {
          continue;
        }
        if (!gone.contains(id) && !endedByItsHooks(session) && session.seen && now_ - *session.readAt <= 3000) {
          return id + " ended before the restart, not after it";
        }
      }
    }
    return std::nullopt;
  }

  static inline const char* folders[] = {"/home/u/shop/api", "/home/u/site"};

  std::mt19937_64 random_;
  std::mt19937_64 asides_;
  std::mt19937_64 claude_;
  std::mt19937_64 claudeHooks_;
  Telling telling_;
  struct Reported {
    LifecycleReport report;
    std::optional<Time> checkedAt;  // first seen by a check
  };
  std::map<std::string, Reported> reports_;
  std::map<std::string, Reported> lateReports_;
  Time now_ = start;
  int32_t nextPid_ = 100;
  std::vector<Process> processes_;
  std::vector<Session> sessions_;
  std::vector<Line> pending_;
  watch::MatchedProcesses::Known kept_;
  std::optional<watch::SessionProcesses> watch_;
  std::set<std::string> gone_;
  std::optional<Time> restartedAt_;
  std::ostringstream log_;
  std::string said_;
};

// One random sequence of `steps` steps from `seed`: what broke a promise,
// with the steps that led there; none when every promise held.
inline std::optional<std::string> explore(uint64_t seed, int steps, Telling telling) {
  return World(seed, telling).run(steps);
}

}  // namespace vessamire::testing::RunJudgementWorld
