#include "Host/HostPass.h"

#include <algorithm>
#include <utility>

#include "Offerings/OfferingEngine.h"

namespace vessamire {

namespace {

// A batch of one agent is in time order already: no sort to pay for.
void byTime(std::vector<AgentActivity>& activities) {
  const auto earlier = [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; };
  if (!std::is_sorted(activities.begin(), activities.end(), earlier)) {
    std::stable_sort(activities.begin(), activities.end(), earlier);
  }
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

}  // namespace

HostPass::HostPass(Setup setup)
    : engine_(std::move(setup.engine)),
      game_(std::move(setup.game)),
      decider_(setup.launchedAt, setup.rules, true) {}

std::vector<AgentActivity> HostPass::ordered(Input& input) {
  std::vector<AgentActivity> activities = hooks_.passive(std::move(input.listened));
  // A report's wait takes its question from the transcript, which the
  // hooks' own fold may not have applied (it holds the transcript's waits).
  const auto reported = hooks_.receive(input.reports, input.enabled,
                                       input.reports.empty() ? std::vector<AgentSession>{} : transcripts_.sessions());
  activities.insert(activities.end(), reported.begin(), reported.end());
  for (const Answer& answer : input.answers) {
    const auto ended = hooks_.answered(answer.sessionID, answer.at);
    activities.insert(activities.end(), ended.begin(), ended.end());
  }
  byTime(activities);
  return activities;
}

// A session whose agent has gone ends as of now: its last report (a wait, a
// tool running) can no longer come true, and what it did in this pass
// alerts nobody. The end is an activity like any other, so the decider
// drops the finished notice it may have due.
std::vector<AgentActivity> HostPass::endGone(const Input& input) {
  std::vector<AgentActivity> ends;
  for (const std::string& id : gone_) {
    const AgentSession* session = registry_.find(id);
    if (!session || session->status == SessionStatus::ended) continue;
    AgentActivity end{"gone:" + id, id, std::max(input.now, session->lastActivityAt), events::SessionEnded{}};
    if (isApplied(registry_.apply(end))) ends.push_back(std::move(end));
  }
  return ends;
}

HostPass::Outcome HostPass::pass(Input input) {
  Outcome outcome;
  gone_ = std::move(input.gone);
  // The game as it was, kept only once something reaches it: a batch read
  // again (every activity a duplicate) copies nothing.
  std::optional<VessamireState> before;
  // The transcripts' own fold first: the game counts what they hold, once,
  // whether or not hooks report the same session, and whichever of a report
  // and its transcript line was read first.
  std::vector<const AgentActivity*> listened;
  listened.reserve(input.listened.size());
  for (const AgentActivity& activity : input.listened) listened.push_back(&activity);
  const auto earlier = [](const AgentActivity* a, const AgentActivity* b) { return a->timestamp < b->timestamp; };
  if (!std::is_sorted(listened.begin(), listened.end(), earlier)) {
    std::stable_sort(listened.begin(), listened.end(), earlier);
  }
  for (const AgentActivity* activity : listened) {
    if (!isApplied(transcripts_.apply(*activity))) continue;
    if (!before) before = game_;
    play(*activity, input.now, outcome);
  }
  outcome.gameChanged = before && !(game_ == *before);

  std::vector<AgentActivity> activities = ordered(input);
  // The decider keeps a fold of its own: it reads the activities before the
  // applied ones move into the outcome.
  if (gone_.empty()) {
    outcome.notices = decider_.observe(activities, input.now);
  } else {
    std::vector<AgentActivity> alerting;
    for (const AgentActivity& activity : activities) {
      if (!gone_.contains(activity.sessionID)) alerting.push_back(activity);
    }
    outcome.notices = decider_.observe(alerting, input.now);
  }
  outcome.applied.reserve(activities.size());
  for (AgentActivity& activity : activities) {
    if (isApplied(registry_.apply(activity))) outcome.applied.push_back(std::move(activity));
  }
  if (!gone_.empty()) {
    auto ends = endGone(input);
    for (AttentionNotice& notice : decider_.observe(ends, input.now)) outcome.notices.push_back(std::move(notice));
    for (AgentActivity& end : ends) outcome.applied.push_back(std::move(end));
  }

  presentation_.receive(input.reports);
  presentation_.observe(outcome.applied);
  outcome.sessions = told(input);
  return outcome;
}

// The sessions as shown: the hooks' word on the status and the wait, the
// pending prompts over it, and the rest as the transcripts tell it.
std::vector<AgentSession> HostPass::told(const Input& input) const {
  std::vector<AgentSession> sessions =
      PermissionPrompt::presenting(presentation_.presenting(registry_.sessions(), input.enabled), input.prompts);
  for (AgentSession& session : sessions) {
    if (gone_.contains(session.id)) {
      // The reports' last word does not outlive their agent.
      session.status = SessionStatus::ended;
      session.question.reset();
      continue;
    }
    if (!hooks_.reports.contains(session.id)) continue;
    if (const AgentSession* transcript = transcripts_.find(session.id)) tellFromTranscript(session, *transcript);
  }
  return sessions;
}

// The game counts what the transcripts' fold applied, with the session as
// it stands there right after the activity.
void HostPass::play(const AgentActivity& activity, Time now, Outcome& outcome) {
  GameStep step{activity.id, engine_.apply(activity, game_, transcripts_.find(activity.sessionID), now), {}};
  step.offerings = OfferingEngine::apply(activity, step.unlocked.earned, game_, now);
  if (step.unlocked.isCounted() || !step.offerings.empty()) outcome.game.push_back(std::move(step));
}

}  // namespace vessamire
