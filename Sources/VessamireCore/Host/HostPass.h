// One pass of a host that shows the agents' sessions: the fold of what the
// listeners read, what the lifecycle hooks reported and what the user
// answered into sessions as shown, the alerts they earn and the game they
// play. It owns every state a pass changes and calls each rule's owner in
// the one order that keeps them right:
//
//   1. the listeners' batch, in timestamp order (stable), to a registry of
//      the transcripts alone, and each activity it applied to the unlock
//      engine, then to the offering engine with what it earned: the game
//      counts what the transcripts hold, hooks or not;
//   2. the same batch through HookAttentionActivities::passive, so a session
//      the hooks cover keeps only what its transcript alone tells;
//   3. the current reports through HookAttentionActivities::receive (with
//      the transcripts' sessions, which hold the questions), then the
//      user's answers through `answered` (a report read in this pass
//      already counts);
//   4. all of it in timestamp order (stable) to the session registry, which
//      refuses what is older than a session's newest, then the end of each
//      session whose agent has gone; each through the attention decider,
//      which folds it into that registry and raises notices at once or a
//      moment later (a gone session's activities go in without it), then
//      hands over the due ones. A gone session the caller says a new run
//      continues is gone no more: it starts again before its first
//      activity of the pass, and folds and alerts like any other. A gone
//      session the game still counts as working (its run went mid-turn)
//      ends in the game too, as of its last line;
//   5. the reports to HookSessionPresentation::receive, what the registry
//      applied to `observe`, and the sessions through `presenting`, then the
//      pending permission prompts over them; a covered session keeps what
//      its transcript tells beyond the status and the wait, and a session
//      that does not wait shows what its transcript says it last did (its
//      last prompt or tool call), ended, idle or working, hooks or not.
//
// Until a report of an enabled agent, an answer or a gone agent first
// comes, steps 2 to 4 would fold the same activities into the same
// sessions again: the transcripts' registry stands for the shown one, and
// the decider judges each activity as step 1 folds it.
//
// A value a host keeps for its whole run and guards like any state; it
// reads no clock, file or environment.
//
//   HostPass host(HostPass::Setup{launchedAt, engine, loaded.state});
//   auto outcome = host.pass({batch, LifecycleReportFile::read(dir), answers, prompts, enabled, now});
//   for (const auto& notice : outcome.notices) alert(notice);
//   // between passes, at host.nextDueAt(): host.collectDue(now)
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Lifecycle/HookSessionPresentation.h"
#include "Lifecycle/LifecycleReport.h"
#include "Notifications/AttentionDecider.h"
#include "Notifications/AttentionNotice.h"
#include "Notifications/HookAttentionActivities.h"
#include "Offerings/Offering.h"
#include "Prompts/PermissionPrompt.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"
#include "Sessions/SessionRegistry.h"
#include "Unlocks/UnlockEngine.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

class HostPass {
 public:
  // The decider's standard rules, a transcript's question alerting once it
  // has stayed open a second.
  static AttentionDecider::Rules noticeRules() {
    AttentionDecider::Rules rules = AttentionDecider::Rules::standard;
    rules.questionSettleDelay = 1;
    return rules;
  }

  struct Setup {
    Time launchedAt = 0;  // activities stamped earlier never alert, unless read while watched
    UnlockEngine engine;
    VessamireState game;  // as the store loaded it
    AttentionDecider::Rules rules = noticeRules();
  };

  // The user answered a session's wait in the host (a permission prompt)
  // at `at`.
  struct Answer {
    std::string sessionID;
    Time at = 0;
    bool operator==(const Answer&) const = default;
  };

  struct Input {
    std::vector<AgentActivity> listened;      // the listening loop's batch; may be empty
    std::vector<LifecycleReport> reports;     // every current report, as LifecycleReportFile::read gives them
    std::vector<Answer> answers;              // the user's answers since the last pass
    std::vector<PermissionPrompt> prompts;    // the permission prompts waiting in the host
    std::set<AgentKind> enabled;              // agents whose lifecycle hooks are installed
    Time now = 0;
    // Sessions whose agent process is known to have gone (the process its
    // reports name, or the one matched to it, no longer runs): they end at
    // once, without a notice, whatever their reports last said; as of now,
    // or as of the last thing their agent wrote when that was before the
    // host started (nobody saw when it went). What a gone session's agent
    // wrote goes into the fold without showing.
    std::set<std::string> gone;
    // Sessions gone until now that a new run continues (the caller no
    // longer names them gone): they start again and show what this pass
    // brings, and come back in `Outcome::revived`. Whether a line comes
    // from a new run is the caller's to know, not the line's stamp's: an
    // agent's clock is not the host's.
    std::set<std::string> continued;
    // The activities of `listened` from this index on were read while the
    // caller watched, after its listeners' first pass over what the agents
    // wrote before: they were written just now, whatever their stamps say
    // (an agent's clock may run minutes off the host's), so they alert, and
    // a session heard so ends as of now when its agent goes. None: the
    // stamps alone tell, against `Setup::launchedAt`.
    std::optional<size_t> readWhileWatchedFrom;
    // Those of `gone` whose agent process the caller saw running while it
    // watched: it saw them go, so they end as of now, heard of or not.
    std::set<std::string> seenGoing;
  };

  // What one applied activity did to the game.
  struct GameStep {
    std::string activityID;
    UnlockEngine::Result unlocked;
    std::vector<Offering> offerings;  // placed in slots
    bool operator==(const GameStep&) const = default;
  };

  struct Outcome {
    std::vector<AgentActivity> applied;     // what the registry applied, in order
    std::vector<AgentSession> sessions;     // as shown: latest activity first
    std::vector<AttentionNotice> notices;   // raised by the pass, then those due
    std::vector<GameStep> game;             // one per activity that earned, unlocked or placed something
    bool gameChanged = false;               // the game state differs from before the pass
    // Sessions the host had ended as gone that `Input::continued` started
    // again: they show and alert again.
    std::vector<std::string> revived;
  };

  explicit HostPass(Setup setup);

  [[nodiscard]] Outcome pass(Input input);
  // The "finished" notices due at `now`; for the time between passes.
  [[nodiscard]] std::vector<AttentionNotice> collectDue(Time now) { return decider_.collectDue(now, registry()); }
  // When `collectDue` can next give something.
  std::optional<Time> nextDueAt() const { return decider_.nextDueAt(); }

  // The sessions as shown.
  const SessionRegistry& registry() const { return shared_ ? transcripts_ : registry_; }
  const UnlockEngine& engine() const { return engine_; }
  const VessamireState& game() const { return game_; }
  // For changes the host makes itself (a room request an agent sent).
  VessamireState& game() { return game_; }

 private:
  bool speaks(const Input& input) const;
  std::vector<AgentActivity> ordered(std::vector<AgentActivity> listened, const Input& input);
  void foldShown(std::vector<AgentActivity> listened, const Input& input, std::set<std::string> continuing,
                 const std::set<std::string>& heard, Outcome& outcome);
  std::set<std::string> hear(const Input& input);
  std::set<std::string> noteGone(const Input& input);
  void endGone(const Input& input, Outcome& outcome);
  void endGoneInGame(Time now, std::optional<VessamireState>& before, Outcome& outcome);
  std::vector<AgentSession> told(const Input& input) const;
  void play(const AgentActivity& activity, const AgentSession* session, Time now, Outcome& outcome);

  UnlockEngine engine_;
  VessamireState game_;
  SessionRegistry registry_;     // as shown: the hooks' word over the transcripts'
  SessionRegistry transcripts_;  // the listeners' activities alone, as without hooks
  // No report, answer or gone agent yet: the sessions as shown are the
  // transcripts', and `registry_` is not kept.
  bool shared_ = true;
  HookAttentionActivities hooks_;
  HookSessionPresentation presentation_;
  AttentionDecider decider_;
  Time launchedAt_ = 0;
  std::set<std::string> gone_;  // ended by the host, until a run continues them
  // Those of them ended in the game as well, as of which last line.
  std::map<std::string, Time> endedInGame_;
  // Sessions heard from while watched (a line read after the first pass, a
  // report observed since the launch), once a caller says what it read when.
  std::optional<std::set<std::string>> heardWhileWatched_;
  // What a session's transcript said it last did (its last prompt or tool
  // call) before a wait whose reason took its place in the transcripts'
  // summary, until the session does something new; none when it had done
  // nothing. Without an entry the transcripts' summary is what it did. A
  // session shows this whenever it does not wait.
  std::map<std::string, std::optional<std::string>, std::less<>> doneBeforeWait_;
};

}  // namespace vessamire
