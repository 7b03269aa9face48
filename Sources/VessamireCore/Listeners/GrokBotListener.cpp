/*
 * Each pass works in two stages: a roster list that differs from the last one replaces the stored
 * agents and ends the sessions of those that left, then every stored agent is stepped through its
 * replica. Sessions sit in a map by agent id and remember the highest entry already consumed, so a
 * replica read again in full yields only its newer entries. Stepping also happens when no file
 * changed, because a turn can finish merely by time passing.
 */
#include "Listeners/GrokBotListener.h"

#include <algorithm>
#include <set>

#include "Platform/Clock.h"
#include "Platform/Files.h"

namespace vessamire {

const GrokBotListener::Timing GrokBotListener::Timing::standard = {45, 2};

namespace {

AgentEvent grokBotListenerStarted(const std::string& title) {
  return events::SessionStarted{AgentKind::grokBot, std::nullopt, title};
}

AgentEvent promptSubmitted() { return events::PromptSubmitted{""}; }

}  // namespace

// `reader_` is declared before `clock_`, so it is initialised first and copies `clock` before the
// next line moves from it. Swapping the two members would hand the reader a moved-from function.
GrokBotListener::GrokBotListener(std::string directory, double recentWindow, double settlePeriod,
                                 GrokBotRosterReader::Clock clock)
    : reader_(std::move(directory), clock),
      clock_(clock ? std::move(clock) : GrokBotRosterReader::Clock(platform::realTimeSeconds)),
      recentWindow_(recentWindow),
      settlePeriod_(settlePeriod) {}

std::optional<std::string> GrokBotListener::agentID(std::string_view sessionID) {
  if (!sessionID.starts_with(sessionIDPrefix)) return std::nullopt;
  sessionID.remove_prefix(sessionIDPrefix.size());
  if (!GrokBotRoster::isIdentifier(sessionID)) return std::nullopt;
  return std::string(sessionID);
}

std::vector<AgentActivity> GrokBotListener::poll(Time now) {
  std::vector<AgentActivity> activities;
  // No value here means unchanged or unreadable, so `agents_` keeps its last content. An empty
  // list is a real answer and ends every announced session.
  if (auto roster = reader_.poll()) {
    agents_.clear();
    std::set<std::string, std::less<>> ids;
    for (auto& agent : *roster) {
      // Ids arrive unvalidated and become part of session ids. A row that turns into a group is
      // missing from `ids` too, which ends its session.
      if (agent.isGroup || !GrokBotRoster::isIdentifier(agent.id)) continue;
      ids.insert(agent.id);
      agents_.push_back(std::move(agent));
    }
    for (auto& [agentID, session] : sessions_) {
      if (ids.contains(agentID) || !session.isAnnounced || session.isEnded) continue;
      session.isEnded = true;
      activities.push_back(session.revised(session.reportedAt, events::SessionEnded{}));
    }
  }
  for (const auto& agent : agents_) {
    auto found = sessions_.find(agent.id);
    if (found == sessions_.end()) {
      // The window applies only to agents without a session. With a window of 600, an agent last
      // active 600 seconds ago gets none, while a known session is followed however old its
      // activity is.
      if (!(now - agent.lastActivityAt < recentWindow_)) continue;
      Session session;
      session.id = std::string(sessionIDPrefix) + agent.id;
      session.title = agent.name;
      found = sessions_.emplace(agent.id, std::move(session)).first;
    }
    Session& session = found->second;
    const auto entries = read(agent.id, session.replica);
    auto stepped = session.step(agent, entries, now, settlePeriod_);
    std::move(stepped.begin(), stepped.end(), std::back_inserter(activities));
  }
  return activities;
}

std::optional<std::vector<GrokBotEntry>> GrokBotListener::read(const std::string& agentID,
                                                               std::optional<FileStatus>& known) {
  const auto& names = reader_.replicaFileNames();
  const auto name = names.find(agentID);
  if (name == names.end()) {
    // Forgetting the status makes a replica that comes back be read even if its status is the same
    // as before.
    known.reset();
    return std::nullopt;
  }
  const std::string path = platform::joinPath(reader_.directory(), name->second);
  const auto status = FileStatus::of(path, /*followingLinks=*/false);
  if (!status || status->kind != FileStatus::Kind::file) {
    known.reset();
    return std::nullopt;
  }
  if (known == status) return std::nullopt;  // nothing new
  if (status->size > GrokBotReplica::maximumFileSize) {
    known = status;  // not read until it changes
    return std::nullopt;
  }
  ++replicaReadCount_;
  const auto bytes = platform::readFile(path, GrokBotReplica::maximumFileSize);
  auto entries = bytes ? GrokBotReplica::entries(*bytes) : std::nullopt;
  if (entries) {
    known = status;
  } else if (status->modified.seconds > clock_() - GrokBotRosterReader::Limits::standard.untrustedAge) {
    known.reset();  // perhaps caught mid-write: read again at the next pass
  } else {
    known = status;  // broken for good: wait until it changes
  }
  return entries;
}

// The suffix derives from an entry id, so the same entry taken again after a replica was replaced
// yields the same activity id. `reportedAt` only moves forward, while the activity keeps `at` as
// given.
AgentActivity GrokBotListener::Session::reported(std::string suffix, Time at, AgentEvent event) {
  reportedAt = std::max(at, reportedAt);
  return AgentActivity{id + ":" + suffix, id, at, std::move(event)};
}

// For events no entry stands for: the counter gives each its own id, "update-1", then "update-2".
AgentActivity GrokBotListener::Session::revised(Time at, AgentEvent event) {
  ++revision;
  reportedAt = std::max(at, reportedAt);
  return AgentActivity{id + ":update-" + std::to_string(revision), id, at, std::move(event)};
}

void GrokBotListener::Session::take(const GrokBotEntry& entry, std::vector<AgentActivity>& out) {
  // Entries never go back in time: an earlier stamp is taken at the previous one.
  const Time at = std::max(lastEntryAt.value_or(entry.timestamp), entry.timestamp);
  lastEntryAt = at;
  // Advances for every role, so entries without a meaning for the turn are not looked at again
  // either.
  lastSeq = entry.seq;
  switch (entry.role) {
    case GrokBotEntry::Role::permission:
      out.push_back(reported(entry.id, at, events::WaitingForUser{std::string(permissionReason), std::nullopt}));
      waitingOn = entry.id;
      if (turn) turn->lastOutputAt = at;
      break;
    case GrokBotEntry::Role::output:
      // Output after a permission request means the agent went on, so a prompt is reported to end
      // the wait. If the turn was already reported, a new one is keyed by the request's id, which
      // keeps its ":turn" id distinct.
      if (waitingOn) {
        out.push_back(reported(*waitingOn + ":resumed", at, promptSubmitted()));
        if (!turn || turn->isReported) turn = Turn{*waitingOn, std::nullopt, false};
        waitingOn.reset();
      }
      if (turn) turn->lastOutputAt = at;
      break;
    case GrokBotEntry::Role::prompt:
      // A turn that never had output is dropped without a completion. Otherwise it completes at
      // its last output, not at the time of the new prompt.
      if (turn && !turn->isReported && turn->lastOutputAt) {
        out.push_back(reported(turn->key + ":turn", *turn->lastOutputAt, events::TurnCompleted{}));
      }
      out.push_back(reported(entry.id, at, promptSubmitted()));
      turn = Turn{entry.id, std::nullopt, false};
      waitingOn.reset();
      break;
    case GrokBotEntry::Role::other: break;
  }
}

std::vector<AgentActivity> GrokBotListener::Session::step(const GrokBotAgent& agent,
                                                          const std::optional<std::vector<GrokBotEntry>>& entries,
                                                          Time now, double settlePeriod) {
  std::vector<AgentActivity> out;

  // A replica whose highest seq fell below the last one seen was replaced.
  if (entries && lastSeq && !entries->empty() && entries->back().seq < *lastSeq) {
    // Clearing these makes every entry fresh: after seq 40, a replica ending at 5 is taken from
    // its start. An empty replica doesn't count as replaced.
    lastEntryAt.reset();
    turn.reset();
    lastSeq.reset();
    waitingOn.reset();
  }
  // Collected before anything is taken, since `take` moves `lastSeq` and would hide a second entry
  // with the same seq.
  std::vector<const GrokBotEntry*> fresh;
  if (entries) {
    for (const auto& entry : *entries) {
      if (!lastSeq || entry.seq > *lastSeq) fresh.push_back(&entry);
    }
  }

  // The start goes out ahead of the entries, stamped with the first of them, so that no activity
  // precedes its session.
  if (!isAnnounced) {
    isAnnounced = true;
    const Time at = fresh.empty() ? agent.lastActivityAt : fresh.front()->timestamp;
    out.push_back(reported("start", at, grokBotListenerStarted(title)));
  } else if (isEnded) {
    isEnded = false;
    title = agent.name;
    out.push_back(revised(std::max(agent.lastActivityAt, reportedAt), grokBotListenerStarted(title)));
  } else if (agent.name != title) {
    title = agent.name;
    out.push_back(revised(reportedAt, grokBotListenerStarted(title)));
  }

  for (const GrokBotEntry* entry : fresh) take(*entry, out);

  // Settled by quiet output.
  if (!waitingOn && turn && !turn->isReported && turn->lastOutputAt && now - *turn->lastOutputAt >= settlePeriod) {
    out.push_back(reported(turn->key + ":turn", *turn->lastOutputAt, events::TurnCompleted{}));
    turn->isReported = true;
  }

  // Settled by the roster: the agent was active well after its last entry
  // and has been quiet since.
  const bool rosterSettled = lastEntryAt && agent.lastActivityAt - *lastEntryAt > Timing::standard.rosterLead &&
                             now - agent.lastActivityAt >= settlePeriod;
  if (rosterSettled) {
    std::optional<std::string> key;
    if (turn && !turn->isReported) {
      key = turn->key;
    } else if (waitingOn) {
      key = waitingOn;
    }
    if (key) {
      out.push_back(reported(*key + ":turn", std::max(reportedAt, agent.lastActivityAt), events::TurnCompleted{}));
      if (turn) turn->isReported = true;
      waitingOn.reset();
    }
  }

  // Activity outside a turn moves the session's last activity forward.
  const Time rosterTime = (rosterSettled || !lastEntryAt) ? agent.lastActivityAt : TimeBase::distantPast;
  const Time latest = std::max(rosterTime, lastEntryAt.value_or(TimeBase::distantPast));
  // The strict comparison stops repeats: `revised` raises `reportedAt` to `latest`, so the next
  // pass stays silent until something newer appears.
  if (!waitingOn && (!turn || turn->isReported) && latest > reportedAt) {
    out.push_back(revised(latest, grokBotListenerStarted(title)));
  }
  return out;
}

}  // namespace vessamire
