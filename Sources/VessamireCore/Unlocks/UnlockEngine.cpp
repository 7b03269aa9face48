#include "Unlocks/UnlockEngine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <utility>

#include "Foundation/Overloaded.h"
#include "Sessions/AgentSession.h"
#include "Unlocks/RoomArrangement.h"

namespace vessamire {

namespace {

bool isDecorated(Achievement::Metric metric) {
  switch (metric) {
    case Achievement::Metric::pushes:
    case Achievement::Metric::pullRequests:
    case Achievement::Metric::researchRuns:
    case Achievement::Metric::sessions:
    case Achievement::Metric::toolCalls:
    case Achievement::Metric::agentKinds:
    case Achievement::Metric::sessionsAtOnce:
    case Achievement::Metric::stretchMinutes:
      return true;
    case Achievement::Metric::projects:
    case Achievement::Metric::projectsInADay:
    case Achievement::Metric::activeDays:
    case Achievement::Metric::streak:
    case Achievement::Metric::achievements:
      return false;
  }
  return false;
}

// Pushes and pull requests go "to" a project; everything else happens "in" it.
std::string_view preposition(const AgentEvent& event) {
  return std::holds_alternative<events::CodePushed>(event) || std::holds_alternative<events::PullRequestOpened>(event)
             ? "to"
             : "in";
}

using Measures = std::array<int64_t, VessamireState::AwardedMeasures::count>;
constexpr size_t flagBase = EnumNames<AchievementMetric>::names.size();
static_assert(flagBase + EnumNames<AchievementFlag>::names.size() == VessamireState::AwardedMeasures::count);

uint32_t unlockEngineBit(Achievement::Metric metric) { return 1u << static_cast<unsigned>(metric); }
uint32_t unlockEngineBit(Achievement::Flag flag) { return 1u << (flagBase + static_cast<unsigned>(flag)); }

// The measures a condition reads, as bits; none for `always`.
uint32_t reads(const Achievement::Condition& condition) {
  using Condition = Achievement::Condition;
  return std::visit(Overloaded{[](const Condition::AtLeast& c) { return unlockEngineBit(c.metric); },
                               [](const Condition::IsSet& c) { return unlockEngineBit(c.flag); },
                               [](const Condition::All& c) {
                                 uint32_t all = 0;
                                 for (const Condition& part : c.conditions) all |= reads(part);
                                 return all;
                               },
                               [](const Condition::Always&) { return uint32_t{0}; }},
                    condition.value);
}

// Reads the counters' measures into `last`; the bits of those that changed.
uint32_t reread(Measures& last, const Stats& stats, int64_t earned) {
  uint32_t bits = 0;
  const auto note = [&](size_t slot, int64_t value) {
    if (last[slot] == value) return;
    last[slot] = value;
    bits |= 1u << slot;
  };
  const auto metrics = achievementMetric::values(stats, earned);
  for (size_t metric = 0; metric < metrics.size(); ++metric) note(metric, metrics[metric]);
  for (size_t flag = 0; flag < EnumNames<AchievementFlag>::names.size(); ++flag) {
    note(flagBase + flag, achievementFlag::isSet(static_cast<AchievementFlag>(flag), stats));
  }
  return bits;
}

std::atomic<uint64_t> engines{0};

}  // namespace

UnlockEngine::UnlockEngine(PieceCatalogue catalogue, AchievementCatalogue achievements, Calendar calendar,
                           int64_t countedMilestoneLimit, Timing timing)
    : catalogue_(std::move(catalogue)),
      achievements_(std::move(achievements)),
      calendar_(std::move(calendar)),
      countedMilestoneLimit_(countedMilestoneLimit < 2 ? 1 : countedMilestoneLimit),
      timing_(timing),
      identity_(++engines) {
  reads_.reserve(achievements_.achievements.size());
  for (const Achievement& achievement : achievements_.achievements) reads_.push_back(reads(achievement.condition));
  for (uint32_t index = 0; index < reads_.size(); ++index) {
    for (size_t measure = 0; measure < readers_.size(); ++measure) {
      if (reads_[index] & (1u << measure)) readers_[measure].push_back(index);
    }
  }
}

UnlockEngine::Result UnlockEngine::apply(const AgentActivity& activity, VessamireState& state,
                                         const AgentSession* session, Time now) const {
  const auto ignored = [](IgnoreReason reason) { return Result{reason, {}, {}, {}}; };
  const Time timestamp = activity.timestamp;
  // Checked before anything is remembered: a date far ahead would otherwise
  // stay in the counters, and once forgotten would carry the horizon past
  // every real milestone to come.
  if (timestamp > now + timing_.futureTolerance) return ignored(IgnoreReason::future);
  // The counters take in no activity without a finite date; a milestone must
  // not be remembered or filed under one either.
  if (!std::isfinite(timestamp)) return ignored(IgnoreReason::duplicate);

  if (const auto milestone = activity.milestone()) {
    if (state.countedMilestones.contains(activity.id)) return ignored(IgnoreReason::duplicate);
    if (state.countedThrough && timestamp <= *state.countedThrough) return ignored(IgnoreReason::tooOld);
    // The counters always take a finite milestone in, so nothing below can
    // leave this bookkeeping behind without a count.
    if (!state.beforeInstallation(timestamp)) recordInLedger(*milestone, activity, session, state);
    state.countedMilestones.insert_or_assign(activity.id, timestamp);
    forgetOldestCountedMilestones(state);
  }

  Stats& counters = state.countersAt(timestamp);
  if (!counters.apply(activity, calendar_)) return ignored(IgnoreReason::duplicate);

  const Context context{&activity, &counters, session};
  Award awarded = award(state, timestamp, &context, false);
  return Result{std::nullopt, std::move(awarded.earned), std::move(awarded.placed), std::move(awarded.moments)};
}

UnlockEngine::Award UnlockEngine::award(VessamireState& state, Time at, const Context* context,
                                       bool everything) const {
  Award result;
  if (achievements_.achievements.empty()) return result;
  // An achievement whose measures did not move since the last award still
  // does not hold, or was earned then: only the others are looked at, and
  // of those only the ones not earned yet, known by their index.
  auto& last = state.awarded.value;
  const auto earnedAtStart = static_cast<int64_t>(state.achievements.size());
  const size_t count = achievements_.achievements.size();
  everything = everything || last.engine != identity_ || last.earned != state.achievements.size();
  if (everything) {
    last.isEarned.assign(count, false);
    for (size_t index = 0; index < count; ++index) {
      last.isEarned[index] = state.hasEarned(achievements_.achievements[index].id);
    }
  }
  // The counters do not change while achievements are earned, only the
  // earned count does.
  const uint32_t moved =
      reread(last.stats, state.stats, earnedAtStart) | reread(last.history, state.history, earnedAtStart);
  uint32_t movedMeasures = everything ? ~uint32_t{0} : moved;
  for (bool earnedInPass = movedMeasures != 0; earnedInPass;) {
    earnedInPass = false;
    // Mostly one measure moved (a tool use, a prompt's day): its readers
    // are all there is to look at, in the catalogue's order.
    const std::vector<uint32_t>* readers =
        !everything && (movedMeasures & (movedMeasures - 1)) == 0 ? &readers_[std::countr_zero(movedMeasures)]
                                                                  : nullptr;
    const size_t looked = readers ? readers->size() : count;
    for (size_t position = 0; position < looked; ++position) {
      const size_t index = readers ? (*readers)[position] : position;
      if (last.isEarned[index] || (!everything && !(reads_[index] & movedMeasures))) continue;
      const Achievement& achievement = achievements_.achievements[index];
      // The condition first: it is cheaper than the look among the earned
      // ones, and most achievements not yet earned do not hold.
      const auto earnedCount = static_cast<int64_t>(state.achievements.size());
      const bool holds = achievement.condition.holds(state.stats, earnedCount);
      if (!holds && !(achievement.isFirst && achievement.condition.holds(state.history, earnedCount))) continue;
      last.isEarned[index] = true;
      // The same id may stand twice in a catalogue.
      if (state.hasEarned(achievement.id)) continue;
      std::string text = detail(achievement, context);
      state.achievements.push_back(EarnedAchievement{achievement.id, at, text, !holds});
      std::vector<Piece> placed = place(achievement.pieceIDs, state);
      std::vector<std::string> placedIDs;
      placedIDs.reserve(placed.size());
      for (const Piece& piece : placed) placedIDs.push_back(piece.id);
      result.moments.push_back(AchievementMoment{achievement.id, achievement.title, std::move(text), achievement.size,
                                                 std::move(placedIDs), at, !holds});
      result.earned.push_back(achievement);
      result.placed.insert(result.placed.end(), placed.begin(), placed.end());
      earnedInPass = true;
    }
    // What one earned can make others due through the earned count alone.
    movedMeasures |= unlockEngineBit(Achievement::Metric::achievements);
  }
  const auto earnedSlot = static_cast<size_t>(Achievement::Metric::achievements);
  last.stats[earnedSlot] = last.history[earnedSlot] = static_cast<int64_t>(state.achievements.size());
  last.engine = identity_;
  last.earned = state.achievements.size();
  return result;
}

std::string UnlockEngine::detail(const Achievement& achievement, const Context* context) {
  if (!context) return achievement.detail;
  const auto metric = achievement.condition.metric();
  if (!metric || !isDecorated(*metric)) return achievement.detail;
  // The session's own agent and project, else what the counters recorded.
  const Stats::SessionInfo recorded = context->counters->session(context->activity->sessionID);
  std::optional<AgentKind> agent = recorded.kind;
  std::optional<std::string> project = recorded.project;
  if (const AgentSession* session = context->session) {
    agent = session->kind;
    if (auto named = session->projectName()) project = std::move(named);
  }
  std::string parts;
  if (project) {
    parts += preposition(context->activity->event);
    parts += ' ';
    parts += *project;
  }
  if (agent) {
    if (!parts.empty()) parts += ' ';
    parts += "from ";
    parts += agentKind::displayName(*agent);
  }
  if (parts.empty()) return achievement.detail;
  return achievement.detail + ", " + parts;
}

std::vector<Piece> UnlockEngine::place(const std::vector<std::string>& pieceIDs, VessamireState& state) const {
  std::vector<Piece> kept;
  for (const std::string& id : pieceIDs) {
    const Piece* piece = catalogue_.piece(id);
    if (!piece || state.isUnlocked(piece->id)) continue;
    // Judged against the room as it was: an id listed twice lands twice.
    kept.push_back(*piece);
  }
  if (kept.empty()) return kept;
  const RoomArrangement arrangement = RoomArrangement::standardSettings(catalogue_);
  for (const Piece& piece : kept) state.pieces.push_back(arrangement.landing(piece, state));
  return kept;
}

void UnlockEngine::recordInLedger(Milestone milestone, const AgentActivity& activity, const AgentSession* session,
                                  VessamireState& state) const {
  if (!state.ledger) {
    if (!state.progress().isZero()) {
      state.ledger = MilestoneLedger::seeded(state.countedMilestones, timeZone());
    } else {
      MilestoneLedger fresh;
      fresh.since = state.installedAt.value_or(activity.timestamp);
      state.ledger = std::move(fresh);
    }
  }
  const std::optional<AgentKind> agent = session ? std::optional(session->kind) : agentOfID(activity.sessionID);
  const std::optional<std::string> project = session ? session->projectName() : std::nullopt;
  std::optional<std::string_view> sessionID;
  if (agent) sessionID = activity.sessionID;
  state.ledger->record(milestone, activity.timestamp, agent,
                       project ? std::optional<std::string_view>(*project) : std::nullopt, sessionID, timeZone());
}

void UnlockEngine::forgetOldestCountedMilestones(VessamireState& state) const {
  const auto size = static_cast<int64_t>(state.countedMilestones.size());
  const int64_t excess = size - countedMilestoneLimit_;
  if (excess <= 0) return;
  using Entry = std::pair<Time, std::string_view>;
  std::vector<Entry> entries;
  entries.reserve(state.countedMilestones.size());
  for (const auto& [id, instant] : state.countedMilestones) entries.emplace_back(instant, id);
  // The total order of doubles keeps the ordering strict whatever a file held.
  const auto earlier = [](const Entry& a, const Entry& b) {
    const auto order = std::strong_order(a.first, b.first);
    if (order != 0) return order < 0;
    return a.second < b.second;
  };
  const auto cut = entries.begin() + static_cast<std::ptrdiff_t>(excess);
  std::nth_element(entries.begin(), cut - 1, entries.end(), earlier);
  std::sort(entries.begin(), cut, earlier);
  const Time lastRemoved = (cut - 1)->first;
  std::vector<std::string> doomed;
  doomed.reserve(static_cast<size_t>(excess));
  for (auto entry = entries.begin(); entry != cut; ++entry) doomed.emplace_back(entry->second);
  for (const std::string& id : doomed) state.countedMilestones.erase(id);
  state.countedThrough = state.countedThrough ? std::max(*state.countedThrough, lastRemoved) : lastRemoved;
}

std::optional<AchievementMoment> UnlockEngine::grant(std::string_view achievementID, VessamireState& state,
                                                     Time at) const {
  const Achievement* achievement = achievements_.achievement(achievementID);
  if (!achievement || state.hasEarned(achievement->id)) return std::nullopt;
  state.achievements.push_back(EarnedAchievement{achievement->id, at, achievement->detail, false});
  std::vector<std::string> placedIDs;
  for (const Piece& piece : place(achievement->pieceIDs, state)) placedIDs.push_back(piece.id);
  return AchievementMoment{achievement->id, achievement->title, achievement->detail, achievement->size,
                           std::move(placedIDs), at, false};
}

std::vector<Piece> UnlockEngine::lockedPieces(const VessamireState& state) const {
  std::vector<Piece> locked;
  for (const Piece& piece : catalogue_.pieces) {
    if (!state.isUnlocked(piece.id)) locked.push_back(piece);
  }
  return locked;
}

}  // namespace vessamire
