#include "Host/HostPass.h"

#include <algorithm>
#include <utility>

#include "Offerings/OfferingEngine.h"

namespace vessamire {

HostPass::HostPass(Setup setup)
    : engine_(std::move(setup.engine)),
      game_(std::move(setup.game)),
      decider_(setup.launchedAt, setup.rules, true) {}

std::vector<AgentActivity> HostPass::ordered(const Input& input) {
  std::vector<AgentActivity> activities = hooks_.passive(input.listened);
  const auto reported = hooks_.receive(input.reports, input.enabled, registry_.sessions());
  activities.insert(activities.end(), reported.begin(), reported.end());
  for (const Answer& answer : input.answers) {
    const auto ended = hooks_.answered(answer.sessionID, answer.at);
    activities.insert(activities.end(), ended.begin(), ended.end());
  }
  std::stable_sort(activities.begin(), activities.end(),
                   [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; });
  endGone(input, activities);
  return activities;
}

// A session whose agent has gone ends as of now: its last report (a wait, a
// tool running) can no longer come true. The end is an activity like any
// other, so the decider drops the finished notice it may have due.
void HostPass::endGone(const Input& input, std::vector<AgentActivity>& activities) {
  gone_ = input.gone;
  for (const std::string& id : input.gone) {
    const auto session = registry_.session(id);
    if (!session || session->status == SessionStatus::ended) continue;
    const Time at = std::max(input.now, session->lastActivityAt);
    activities.push_back(AgentActivity{"gone:" + id, id, at, events::SessionEnded{}});
  }
}

HostPass::Outcome HostPass::pass(const Input& input) {
  Outcome outcome;
  const std::vector<AgentActivity> activities = ordered(input);
  // The game as it was, kept only once something reaches it: a batch read
  // again (every activity a duplicate) copies nothing.
  std::optional<VessamireState> before;
  for (const AgentActivity& activity : activities) {
    if (!isApplied(registry_.apply(activity))) continue;
    if (!before) before = game_;
    outcome.applied.push_back(activity);
    play(activity, input.now, outcome);
  }
  outcome.gameChanged = before && !(game_ == *before);

  presentation_.receive(input.reports);
  presentation_.observe(outcome.applied);
  outcome.sessions =
      PermissionPrompt::presenting(presentation_.presenting(registry_.sessions(), input.enabled), input.prompts);
  // The reports' last word does not outlive their agent.
  for (AgentSession& session : outcome.sessions) {
    if (!gone_.contains(session.id)) continue;
    session.status = SessionStatus::ended;
    session.question.reset();
  }

  outcome.notices = decider_.observe(activities, input.now);
  return outcome;
}

// The game counts what the registry applied, with the session as it stands
// right after the activity.
void HostPass::play(const AgentActivity& activity, Time now, Outcome& outcome) {
  const auto session = registry_.session(activity.sessionID);
  GameStep step{activity.id, engine_.apply(activity, game_, session ? &*session : nullptr, now), {}};
  step.offerings = OfferingEngine::apply(activity, step.unlocked.earned, game_, now);
  if (step.unlocked.isCounted() || !step.offerings.empty()) outcome.game.push_back(std::move(step));
}

}  // namespace vessamire
