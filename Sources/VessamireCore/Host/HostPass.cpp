#include "Host/HostPass.h"

#include <algorithm>
#include <utility>

#include "Offerings/OfferingEngine.h"

namespace vessamire {

namespace {

void byTime(std::vector<AgentActivity>& activities) {
  std::stable_sort(activities.begin(), activities.end(),
                   [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; });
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

std::vector<AgentActivity> HostPass::ordered(const Input& input) {
  std::vector<AgentActivity> activities = hooks_.passive(input.listened);
  // A report's wait takes its question from the transcript, which the
  // hooks' own fold may not have applied (it holds the transcript's waits).
  const auto reported =
      hooks_.receive(input.reports, input.enabled, input.reports.empty() ? std::vector<AgentSession>{} : transcripts_.sessions());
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
void HostPass::endGone(const Input& input, std::vector<AgentActivity>& activities, Outcome& outcome) {
  gone_ = input.gone;
  if (gone_.empty()) return;
  std::erase_if(activities, [&](const AgentActivity& activity) { return gone_.contains(activity.sessionID); });
  for (const std::string& id : gone_) {
    const auto session = registry_.session(id);
    if (!session || session->status == SessionStatus::ended) continue;
    AgentActivity end{"gone:" + id, id, std::max(input.now, session->lastActivityAt), events::SessionEnded{}};
    if (!isApplied(registry_.apply(end))) continue;
    outcome.applied.push_back(end);
    activities.push_back(std::move(end));
  }
}

HostPass::Outcome HostPass::pass(const Input& input) {
  Outcome outcome;
  // The game as it was, kept only once something reaches it: a batch read
  // again (every activity a duplicate) copies nothing.
  std::optional<VessamireState> before;
  // The transcripts' own fold first: the game counts what they hold, once,
  // whether or not hooks report the same session, and whichever of a report
  // and its transcript line was read first.
  std::vector<const AgentActivity*> listened;
  listened.reserve(input.listened.size());
  for (const AgentActivity& activity : input.listened) listened.push_back(&activity);
  std::stable_sort(listened.begin(), listened.end(),
                   [](const AgentActivity* a, const AgentActivity* b) { return a->timestamp < b->timestamp; });
  for (const AgentActivity* activity : listened) {
    if (!isApplied(transcripts_.apply(*activity))) continue;
    if (!before) before = game_;
    play(*activity, input.now, outcome);
  }

  std::vector<AgentActivity> activities = ordered(input);
  for (const AgentActivity& activity : activities) {
    if (isApplied(registry_.apply(activity))) outcome.applied.push_back(activity);
  }
  endGone(input, activities, outcome);
  outcome.gameChanged = before && !(game_ == *before);

  presentation_.receive(input.reports);
  presentation_.observe(outcome.applied);
  outcome.sessions = told(input);
  outcome.notices = decider_.observe(activities, input.now);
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
    const auto transcript = transcripts_.session(session.id);
    if (!transcript) continue;
    tellFromTranscript(session, *transcript);
  }
  return sessions;
}

// The game counts what the transcripts' fold applied, with the session as
// it stands there right after the activity.
void HostPass::play(const AgentActivity& activity, Time now, Outcome& outcome) {
  const auto session = transcripts_.session(activity.sessionID);
  GameStep step{activity.id, engine_.apply(activity, game_, session ? &*session : nullptr, now), {}};
  step.offerings = OfferingEngine::apply(activity, step.unlocked.earned, game_, now);
  if (step.unlocked.isCounted() || !step.offerings.empty()) outcome.game.push_back(std::move(step));
}

}  // namespace vessamire
