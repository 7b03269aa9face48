#include "Host/HostPass.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Foundation/StableOrder.h"
#include "Offerings/OfferingEngine.h"

namespace vessamire {

namespace {

bool hostPassEarlier(const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; }

// The activities in timestamp order, equal times in their given order. A
// batch of one agent is in order already and left as it is; another is
// moved once, not shuffled about by the sort.
std::vector<AgentActivity> byTime(std::vector<AgentActivity> activities) {
  stableSort(activities, hostPassEarlier);
  return activities;
}

// A session the hooks cover shows what its transcript last told (the tool
// and its command, the question asked), not the hooks' bare "User prompt":
// the hooks' fold refuses transcript lines stamped before a report it
// already read. The status and the wait stay the hooks'; a wait keeps its
// reason unless the transcript waits too.
void tellFromTranscript(AgentSession& shown, const AgentSession& transcript) {
  if (!shown.title) shown.title = transcript.title;
  if (shown.subAgents.empty()) shown.subAgents = transcript.subAgents;
  if (shown.status == SessionStatus::waitingForUser) {
    if (transcript.status != SessionStatus::waitingForUser) return;
    if (!shown.question) shown.question = transcript.question;
  }
  if (transcript.lastActivitySummary) shown.lastActivitySummary = transcript.lastActivitySummary;
  if (transcript.lastActivityKind) shown.lastActivityKind = transcript.lastActivityKind;
}

// Asks for the texts an activity's fold reads (its ids, its summary, its
// tool's name) ahead of it: a first pass folds thousands of activities
// whose texts were read from many transcripts and lie far apart in memory,
// and each would otherwise hold the fold up when it comes.
void prefetchActivity(const AgentActivity& activity) {
  const auto ahead = [](const std::string& text) { __builtin_prefetch(text.data()); };
  ahead(activity.id);
  ahead(activity.sessionID);
  if (const auto* prompt = std::get_if<events::PromptSubmitted>(&activity.event)) ahead(prompt->summary);
  if (const auto* tool = std::get_if<events::ToolUsed>(&activity.event)) {
    ahead(tool->name);
    ahead(tool->summary);
  }
}

// Whether an activity says its session did something: a prompt with words
// of its own, or a tool call. Its summary then reads what it did; a wait's
// reason, its answer or a turn's end says nothing new.
bool isDeed(const AgentEvent& event) {
  if (const auto* prompt = std::get_if<events::PromptSubmitted>(&event)) return !prompt->summary.empty();
  return std::holds_alternative<events::ToolUsed>(event);
}

}  // namespace

HostPass::HostPass(Setup setup)
    : engine_(std::move(setup.engine)),
      game_(std::move(setup.game)),
      decider_(setup.launchedAt, setup.rules, true),
      launchedAt_(setup.launchedAt) {}

// The transcripts' activities as the hooks leave them, with what the hooks
// and the user's answers add, in timestamp order (the transcripts' first at
// equal times).
std::vector<AgentActivity> HostPass::ordered(std::vector<AgentActivity> listened, const Input& input) {
  std::vector<AgentActivity> kept = hooks_.passive(std::move(listened));
  // A report's wait takes its question from the transcript, which the
  // hooks' own fold may not have applied (it holds the transcript's waits).
  std::vector<AgentActivity> added = hooks_.receive(
      input.reports, input.enabled, input.reports.empty() ? std::vector<AgentSession>{} : transcripts_.sessions());
  for (const Answer& answer : input.answers) {
    auto ended = hooks_.answered(answer.sessionID, answer.at);
    std::move(ended.begin(), ended.end(), std::back_inserter(added));
  }
  if (added.empty()) return kept;
  added = byTime(std::move(added));
  std::vector<AgentActivity> merged;
  merged.reserve(kept.size() + added.size());
  std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
             std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(merged),
             hostPassEarlier);
  return merged;
}

// Whether the hooks or the host have a word of their own on the sessions
// this pass: until then the sessions as shown are the transcripts'.
bool HostPass::speaks(const Input& input) const {
  if (!input.answers.empty() || !gone_.empty()) return true;
  return std::any_of(input.reports.begin(), input.reports.end(),
                     [&](const LifecycleReport& report) { return input.enabled.contains(report.agent); });
}

// The sessions gone as of this pass; gives those gone until now that a new
// run continues, to be started again.
std::set<std::string> HostPass::noteGone(const Input& input) {
  std::set<std::string> continuing;
  for (const std::string& id : input.continued) {
    if (gone_.contains(id) && !input.gone.contains(id)) continuing.insert(id);
  }
  gone_ = input.gone;
  return continuing;
}

// A session whose agent has gone ends: its last report (a wait, a tool
// running) can no longer come true, and what it did in this pass alerts
// nobody. It ends as of now, or, when it was neither heard of while the
// host watched (no line read after the caller's first pass; where the
// caller does not say, stamped before the host started) nor seen going, as
// of its last word: it went unseen, and its time in the table counts from
// then, not from the restart. The end is an activity like any other, so the
// decider drops the finished notice it may have due.
void HostPass::endGone(const Input& input, Outcome& outcome) {
  for (const std::string& id : gone_) {
    const AgentSession* session = registry_.find(id);
    if (!session || session->status == SessionStatus::ended) continue;
    const bool unheard = heardWhileWatched_ ? !heardWhileWatched_->contains(id) : session->lastActivityAt < launchedAt_;
    const bool unseen = unheard && !input.seenGoing.contains(id);
    const Time at = unseen ? session->lastActivityAt : std::max(input.now, session->lastActivityAt);
    AgentActivity end{"gone:" + id, id, at, events::SessionEnded{}};
    if (decider_.fold(end, registry_, input.now, outcome.notices) != nullptr) outcome.applied.push_back(std::move(end));
  }
}

// The activities of this pass read while the caller watched, by id, and
// the sessions heard from while watched so far.
std::set<std::string> HostPass::hear(const Input& input) {
  std::set<std::string> heard;
  if (!input.readWhileWatchedFrom) return heard;
  if (!heardWhileWatched_) heardWhileWatched_.emplace();
  for (size_t i = *input.readWhileWatchedFrom; i < input.listened.size(); ++i) {
    heard.insert(input.listened[i].id);
    heardWhileWatched_->insert(input.listened[i].sessionID);
  }
  for (const LifecycleReport& report : input.reports) {
    if (report.observedAt >= launchedAt_) heardWhileWatched_->insert(report.sessionID());
  }
  return heard;
}

HostPass::Outcome HostPass::pass(Input input) {
  Outcome outcome;
  std::set<std::string> continuing = noteGone(input);
  const std::set<std::string> heard = hear(input);
  if (shared_ && speaks(input)) {
    // From here on the shown sessions go their own way, from the
    // transcripts' fold as it stands before this pass.
    registry_ = transcripts_;
    shared_ = false;
  }
  std::vector<AgentActivity> listened = byTime(std::move(input.listened));

  // The game as it was, kept only once something reaches it: a batch read
  // again (every activity a duplicate) copies nothing.
  std::optional<VessamireState> before;
  // The transcripts' own fold first: the game counts what they hold, once,
  // whether or not hooks report the same session, and whichever of a report
  // and its transcript line was read first. While it is also the fold shown,
  // the decider judges each activity as it goes in, and what it applied is
  // the batch itself with what it left taken out.
  size_t kept = 0;
  // The activities a few places on are asked for while this one folds.
  constexpr size_t prefetchDistance = 8;
  for (size_t at = 0; at < listened.size(); ++at) {
    AgentActivity& activity = listened[at];
    if (at + prefetchDistance < listened.size()) prefetchActivity(listened[at + prefetchDistance]);
    // A wait's reason takes the place of what the session did, in its
    // summary: what that was is kept aside until it does something new.
    const bool waits = std::holds_alternative<events::WaitingForUser>(activity.event);
    std::optional<std::string> deed;
    if (waits && !doneBeforeWait_.contains(activity.sessionID)) {
      if (const AgentSession* waiting = transcripts_.find(activity.sessionID)) deed = waiting->lastActivitySummary;
    }
    const AgentSession* session = nullptr;
    if (shared_) {
      session = decider_.fold(activity, transcripts_, input.now, outcome.notices, heard.contains(activity.id));
    } else if (SessionRegistry::Change change; isApplied(transcripts_.apply(activity, change))) {
      session = change.session;
    }
    if (!session) continue;
    if (waits) {
      doneBeforeWait_.try_emplace(activity.sessionID, std::move(deed));
    } else if (!doneBeforeWait_.empty() && isDeed(activity.event)) {
      doneBeforeWait_.erase(activity.sessionID);
    }
    if (!before) before = game_;
    play(activity, session, input.now, outcome);
    if (shared_) {
      if (&listened[kept] != &activity) listened[kept] = std::move(activity);
      ++kept;
    }
  }
  if (shared_) {
    listened.erase(listened.begin() + static_cast<std::ptrdiff_t>(kept), listened.end());
    outcome.applied = std::move(listened);
  } else {
    foldShown(std::move(listened), input, std::move(continuing), heard, outcome);
    endGoneInGame(input.now, before, outcome);
  }
  outcome.gameChanged = before && !(game_ == *before);
  for (AttentionNotice& due : decider_.collectDue(input.now, registry())) outcome.notices.push_back(std::move(due));

  presentation_.receive(input.reports);
  presentation_.observe(outcome.applied);
  outcome.sessions = told(input);
  return outcome;
}

// The game counts what the transcripts hold, and a run killed mid-turn
// leaves no end of its turn there: its session would go on counting as
// working, among the sessions at once and in the agents' minutes, for
// minutes after its agent went, and again after each line of it read late.
// A gone session the game still counts as working ends there too, as of
// its last line, so that what a run continuing it writes still counts.
// Each end is played once per last line: one the counters refuse (a line
// read late at the very time of the end before it) is not tried again.
void HostPass::endGoneInGame(Time now, std::optional<VessamireState>& before, Outcome& outcome) {
  std::erase_if(endedInGame_, [&](const auto& ended) { return !gone_.contains(ended.first); });
  for (const std::string& id : gone_) {
    const AgentSession* session = transcripts_.find(id);
    if (!session) continue;
    const Time last = session->lastActivityAt;
    // The counters the end goes to, as the engine picks them by its time.
    const Stats& counters = game_.countersAt(last);
    const auto track = counters.tracks.find(id);
    if (track == counters.tracks.end() || !track->second.isWorking) continue;
    if (const auto [ended, first] = endedInGame_.try_emplace(id, last); !first) {
      if (ended->second == last) continue;
      ended->second = last;
    }
    if (!before) before = game_;
    play(AgentActivity{"gone:" + id, id, last, events::SessionEnded{}}, session, now, outcome);
  }
}

// The sessions as shown once the hooks speak: the transcripts' activities
// they leave, theirs and the answers, then the ends of the gone sessions.
// A session a new run continues starts again before its first activity
// (the registry takes nothing else after an end), else as of now. Its end
// was stamped by the host's clock, and the new run's first lines may be
// stamped before it by the agent's: what the new run wrote in this pass
// counts from its start on, not refused as older than the end.
void HostPass::foldShown(std::vector<AgentActivity> listened, const Input& input, std::set<std::string> continuing,
                         const std::set<std::string>& heard, Outcome& outcome) {
  std::map<std::string, Time> startedAt;
  const auto start = [&](const std::string& id, const std::string& activityID, Time at) {
    outcome.revived.push_back(id);
    const AgentSession* session = registry_.find(id);
    if (!session || session->status != SessionStatus::ended) return;
    at = std::max(at, session->lastActivityAt);
    startedAt.emplace(id, at);
    AgentActivity started{"continued:" + activityID, id, at,
                          events::SessionStarted{session->kind, session->workingDirectory, std::nullopt}};
    if (decider_.fold(started, registry_, input.now, outcome.notices) != nullptr) {
      outcome.applied.push_back(std::move(started));
    }
  };
  std::vector<AgentActivity> activities = ordered(std::move(listened), input);
  outcome.applied.reserve(activities.size());
  for (AgentActivity& activity : activities) {
    const std::string& id = activity.sessionID;
    if (continuing.erase(id) > 0) start(id, activity.id, activity.timestamp);
    if (const auto from = startedAt.find(id); from != startedAt.end()) {
      activity.timestamp = std::max(activity.timestamp, from->second);
    }
    const bool applied =
        gone_.contains(id)
            ? isApplied(registry_.apply(activity))
            : decider_.fold(activity, registry_, input.now, outcome.notices, heard.contains(activity.id)) != nullptr;
    if (applied) outcome.applied.push_back(std::move(activity));
  }
  for (const std::string& id : continuing) start(id, id, input.now);
  endGone(input, outcome);
}

// The sessions as shown: the hooks' word on the status and the wait, the
// pending prompts over it, and the rest as the transcripts tell it. A
// session that does not wait shows what its transcript says it last did,
// whatever the hooks, the waits and their answers left in the fold: the
// hooks' own words ("User prompt", "Agent activity") say less, an answer
// clears the wait's reason, and a host started afterwards reads only each
// session's newest report. The transcripts' fold is the same whichever of
// a report and a line came first, and after a restart.
std::vector<AgentSession> HostPass::told(const Input& input) const {
  std::vector<AgentSession> sessions =
      PermissionPrompt::presenting(presentation_.presenting(registry().sessions(), input.enabled), input.prompts);
  for (AgentSession& session : sessions) {
    if (gone_.contains(session.id)) {
      // The reports' last word does not outlive their agent.
      session.status = SessionStatus::ended;
      session.question.reset();
    }
    if (hooks_.reports.contains(session.id)) {
      if (const AgentSession* transcript = transcripts_.find(session.id)) tellFromTranscript(session, *transcript);
    }
    if (session.status == SessionStatus::waitingForUser) continue;
    if (const auto before = doneBeforeWait_.find(session.id); before != doneBeforeWait_.end()) {
      if (before->second) session.lastActivitySummary = before->second;
    } else if (const AgentSession* transcript = transcripts_.find(session.id); transcript && transcript->lastActivitySummary) {
      session.lastActivitySummary = transcript->lastActivitySummary;
    }
  }
  return sessions;
}

// The game counts what the transcripts' fold applied, with the session as
// it stands there right after the activity.
void HostPass::play(const AgentActivity& activity, const AgentSession* session, Time now, Outcome& outcome) {
  auto unlocked = engine_.apply(activity, game_, session, now);
  auto offerings = OfferingEngine::apply(activity, unlocked.earned, game_, now);
  // Most activities only count; the outcome keeps what has something to show.
  if (unlocked.earned.empty() && unlocked.newlyUnlocked.empty() && offerings.empty()) return;
  outcome.game.push_back(GameStep{activity.id, std::move(unlocked), std::move(offerings)});
}

}  // namespace vessamire
