/*
 * Decides whether an alert goes out at once or waits in `held_`, the map that `arrive` and
 * `update` both change. `arrive` files or clears one entry; `update` walks the map and tests each
 * entry for staleness, then for being watched, and last for the grace period. No clock is read
 * here: ages are differences between the `now` values callers pass.
 */
#include "Watching/QuietAlerts.h"

namespace vessamire {
namespace {

bool isWatched(Watching watching) {
  switch (watching) {
    case Watching::watching:
    case Watching::probablyWatching:
      return true;
    case Watching::notWatching:
      return false;
  }
  return false;
}

// The status a held alert is still about: a question waits for the user,
// a finished turn leaves the session idle.
SessionStatus expectedStatus(QuietAlerts::Reason reason) {
  switch (reason) {
    case QuietAlerts::Reason::question: return SessionStatus::waitingForUser;
    case QuietAlerts::Reason::finishedTurn: return SessionStatus::idle;
  }
  return SessionStatus::waitingForUser;
}

}  // namespace

QuietAlerts::Arrival QuietAlerts::arrive(const Alert& alert, Reason reason, Watching watching, bool isEnabled,
                                         Time now) {
  if (isEnabled && isWatched(watching)) {
    // A repeated alert overwrites the entry, so its hold time and grace period start afresh.
    held_.insert_or_assign(alert, Held{.reason = reason, .heldAt = now, .unwatchedSince = std::nullopt});
    return Arrival::hold;
  }
  held_.erase(alert);
  return Arrival::deliver;
}

std::vector<QuietAlerts::Alert> QuietAlerts::update(const WatchingOf& watching, const StatusOf& status,
                                                    bool isEnabled, Time now) {
  std::vector<Alert> released;
  for (auto entry = held_.begin(); entry != held_.end();) {
    const Alert& alert = entry->first;
    Held& held = entry->second;

    // None, for a session that is gone, equals no status, so its alerts are dropped here too.
    if (status(alert.sessionID) != expectedStatus(held.reason)) {
      entry = held_.erase(entry);
      continue;
    }

    if (isEnabled && isWatched(watching(alert.sessionID))) {
      if (held.reason == Reason::finishedTurn && now - held.heldAt >= rules_.finishedTurnHold) {
        entry = held_.erase(entry);
        continue;
      }
      held.unwatchedSince = std::nullopt;
      ++entry;
      continue;
    }

    const Time since = held.unwatchedSince.value_or(now);
    if (now - since >= rules_.grace) {
      // Copied before the erase, because `alert` refers into the entry.
      released.push_back(alert);
      entry = held_.erase(entry);
      continue;
    }
    // With a grace of 5, an alert first seen unwatched at 100 stays at 103 and is released at 105.
    held.unwatchedSince = since;
    ++entry;
  }
  // The map is ordered by session id, then channel: so is `released`.
  return released;
}

std::set<QuietAlerts::Alert> QuietAlerts::alerts() const {
  std::set<Alert> keys;
  for (const auto& entry : held_) keys.insert(entry.first);
  return keys;
}

}  // namespace vessamire
