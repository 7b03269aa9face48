/*
 * Builds the panel's rows from the sessions and one moment in time. The constructor drops expired
 * sessions, words and sorts the remaining rows, and only then groups and counts them, because
 * groups take their order from the sorted rows. Sub-agents go through a similar pass of filtering,
 * sorting and cutting to a limit. The text methods word the stored counts, and the lead methods
 * share one search over the rows.
 */
#include "Agents/AgentPanelModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "Agents/TimeOrder.h"
#include "Foundation/StableOrder.h"

namespace vessamire {

namespace {

// Later activity first, then the smaller id.
bool moreRecent(Time aTime, const std::string& aID, Time bTime, const std::string& bID) {
  // The id decides between equal times, so the order does not depend on how the sessions were
  // handed in.
  if (auto order = compareTimes(aTime, bTime); order != 0) return order > 0;
  return aID < bID;
}

// The project name comes first because rows are grouped by this title: sessions of one project
// fall together whatever their own titles are.
std::string rowTitle(const AgentSession& session) {
  if (auto project = session.projectName()) return *project;
  if (session.title) return *session.title;
  return std::string(agentKind::displayName(session.kind));
}

// The finish time is needed only for sorting, so it is kept beside the row and not in it.
struct CurrentSubAgent {
  AgentPanelModel::SubAgentRow row;
  Time finishedAt;
};

// Working before finished; finished ones by later finish; then later
// activity; then smaller id.
bool listsBefore(const CurrentSubAgent& a, const CurrentSubAgent& b) {
  const bool aWorking = a.row.status == SubAgent::Status::working;
  const bool bWorking = b.row.status == SubAgent::Status::working;
  if (aWorking != bWorking) return aWorking;
  if (!aWorking) {
    if (auto order = compareTimes(a.finishedAt, b.finishedAt); order != 0) return order > 0;
  }
  return moreRecent(a.row.lastActivityAt, a.row.id, b.row.lastActivityAt, b.row.id);
}

}  // namespace

std::string AgentPanelModel::SubAgents::countText() const {
  std::string text = std::to_string(total) + " sub-agent";
  if (total != 1) text += 's';
  return text + ", " + std::to_string(working) + " working";
}

// With 2 left out and both working this reads "+2 more working"; with 3 left out and 1 working,
// "+3 more, 1 working". The equality test has to come before the test for some working, which
// would also match the first case.
std::optional<std::string> AgentPanelModel::SubAgents::overflowText() const {
  if (unlisted < 1) return std::nullopt;
  const std::string more = std::string("+").append(std::to_string(unlisted)).append(" more");
  if (unlisted == unlistedWorking) return more + " working";
  if (unlistedWorking > 0) return more + ", " + std::to_string(unlistedWorking) + " working";
  return more + " finished";
}

// The first row is the most urgent, so the rows behind it cannot be waiting or working either.
// They may still have working sub-agents, which is why each row is searched.
bool AgentPanelModel::Group::isQuiet() const {
  switch (status()) {
    case Status::waiting:
    case Status::working: return false;
    case Status::idle:
    case Status::ended: break;
  }
  return std::none_of(rows.begin(), rows.end(),
                      [](const Row& row) { return row.subAgents && row.subAgents->working >= 1; });
}

std::optional<std::string> AgentPanelModel::Summary::text() const {
  std::vector<std::string> parts;
  if (waiting >= 1) parts.push_back(std::to_string(waiting) + " waiting");
  if (working >= 1) parts.push_back(std::to_string(working) + " working");
  if (parts.empty() && idle >= 1) parts.push_back(std::to_string(idle) + " idle");
  if (parts.empty()) return std::nullopt;
  std::string text = parts.front();
  for (size_t i = 1; i < parts.size(); ++i) text += " \xC2\xB7 " + parts[i];
  return text;
}

std::optional<AgentPanelModel::Status> AgentPanelModel::status(const AgentSession& session, Time now,
                                                               const Thresholds& thresholds) {
  // With the standard thresholds a working session quiet for 599 seconds is working, at 600 it
  // turns idle, and at 3600 it loses its row. A waiting session stays waiting until it expires. If
  // the span is NaN each comparison is false, so an ended session is dropped and a working one
  // shows as idle.
  const double quiet = now - session.lastActivityAt;
  switch (session.status) {
    // Ended sessions are settled first because they have their own, by default shorter, limit and
    // must not reach the general expiry test.
    case SessionStatus::ended:
      if (quiet < thresholds.endedExpiresAfter) return Status::ended;
      return std::nullopt;
    case SessionStatus::working:
    case SessionStatus::waitingForUser:
    case SessionStatus::idle: break;
  }
  if (quiet >= thresholds.expiresAfter) return std::nullopt;
  switch (session.status) {
    case SessionStatus::waitingForUser: return Status::waiting;
    case SessionStatus::idle: return Status::idle;
    case SessionStatus::working: return quiet < thresholds.idleAfter ? Status::working : Status::idle;
    case SessionStatus::ended: break;
  }
  return std::nullopt;
}

std::string AgentPanelModel::relativeTime(Time from, Time to) {
  const double span = to - from;
  if (!(span >= 5)) return "now";  // also a NaN span
  // Whole seconds; spans beyond the 64-bit range (infinity included) count
  // as the largest one rather than overflowing.
  constexpr double largest = 9223372036854774784.0;  // the largest double below 2^63
  // The cap is applied before the cast, since converting a double outside the integer's range is
  // undefined. Each unit is cut, not rounded: 119 seconds reads "1m" and 86399 reads "23h".
  const int64_t n = static_cast<int64_t>(std::min(std::floor(span), largest));
  if (n < 60) return std::to_string(n) + "s";
  if (n < 3600) return std::to_string(n / 60) + "m";
  if (n < 86400) return std::to_string(n / 3600) + "h";
  return std::to_string(n / 86400) + "d";
}

std::optional<AgentPanelModel::SubAgents> AgentPanelModel::subAgents(const std::vector<SubAgent>& subAgents,
                                                                     Time now,
                                                                     const SubAgent::Thresholds& thresholds,
                                                                     long limit) {
  if (subAgents.empty()) return std::nullopt;

  std::vector<CurrentSubAgent> current;
  for (const SubAgent& subAgent : subAgents) {
    if (!subAgent.isCurrent(now, thresholds)) continue;
    const std::string label =
        subAgent.label && !subAgent.label->empty() ? *subAgent.label : std::string(SubAgents::fallbackLabel);
    current.push_back({SubAgentRow{subAgent.id, label, subAgent.status(now, thresholds), subAgent.lastActivityAt,
                                   relativeTime(subAgent.lastActivityAt, now)},
                       subAgent.finishedAt(thresholds)});
  }
  std::sort(current.begin(), current.end(), listsBefore);

  SubAgents listing;
  listing.total = static_cast<long>(subAgents.size());
  // Raising a negative limit to 0 before the cast matters, as it would otherwise become a huge
  // unsigned number and list everything.
  const size_t shown = std::min(current.size(), static_cast<size_t>(std::max(limit, 0L)));
  long listedWorking = 0;
  // The loop runs past the shown rows so that working ones left out are counted too. With 6
  // sub-agents, 5 of them current, 4 working and a limit of 3, the list holds 3 working rows,
  // unlisted is 2 and unlistedWorking is 1.
  for (size_t i = 0; i < current.size(); ++i) {
    // Read before the row is moved into the list below.
    const bool working = current[i].row.status == SubAgent::Status::working;
    if (working) ++listing.working;
    if (i < shown) {
      if (working) ++listedWorking;
      listing.listed.push_back(std::move(current[i].row));
    }
  }
  listing.unlisted = static_cast<long>(current.size() - shown);
  listing.unlistedWorking = listing.working - listedWorking;

  // The ids come from the whole input, not from the cut list, so the row limit does not shorten
  // them. Sorting by start time with a stable sort keeps their order steady while activity times
  // change.
  std::vector<const SubAgent*> working;
  for (const SubAgent& subAgent : subAgents) {
    if (subAgent.status(now, thresholds) == SubAgent::Status::working) working.push_back(&subAgent);
  }
  stableSort(working, [](const SubAgent* a, const SubAgent* b) {
    return compareTimes(a->startedAt, b->startedAt) < 0;
  });
  for (const SubAgent* subAgent : working) listing.workingIDs.push_back(subAgent->id);
  return listing;
}

AgentPanelModel::AgentPanelModel(const std::vector<AgentSession>& sessions, Time now, const Thresholds& thresholds,
                                 const SubAgent::Thresholds& subAgentThresholds, long subAgentRowLimit) {
  for (const AgentSession& session : sessions) {
    const auto panelStatus = status(session, now, thresholds);
    if (!panelStatus) continue;
    Row row;
    row.id = session.id;
    row.kind = session.kind;
    row.title = rowTitle(session);
    row.status = *panelStatus;
    if (session.lastActivitySummary && !session.lastActivitySummary->empty()) row.detail = session.lastActivitySummary;
    row.lastActivityAt = session.lastActivityAt;
    row.relativeTime = relativeTime(session.lastActivityAt, now);
    row.subAgents = subAgents(session.subAgents, now, subAgentThresholds, subAgentRowLimit);
    row.activity = session.lastActivityKind;
    if (*panelStatus == Status::waiting) row.question = session.question;
    rows.push_back(std::move(row));
  }

  // Must run before the grouping below: status rank first, then recent activity. Group::status and
  // isQuiet rely on the front row being the most urgent.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.status != b.status) return agentPanelStatus::rawValue(a.status) < agentPanelStatus::rawValue(b.status);
    return moreRecent(a.lastActivityAt, a.id, b.lastActivityAt, b.id);
  });

  std::unordered_map<std::string, size_t> groupOfTitle;
  for (const Row& row : rows) {
    // The map holds positions in groups, not pointers, because push_back may move the groups.
    // Titles A, B, A give positions 0, 1 and 0 again, so a group stands where its most urgent row
    // stood.
    const auto [found, isNew] = groupOfTitle.try_emplace(row.title, groups.size());
    if (isNew) groups.push_back(Group{row.title, {}});
    // The row is copied, so later changes to rows do not reach the groups or the summary.
    groups[found->second].rows.push_back(row);

    switch (row.status) {
      case Status::waiting: ++summary.waiting; break;
      case Status::working: ++summary.working; break;
      case Status::idle: ++summary.idle; break;
      case Status::ended: break;
    }
  }
}

const AgentPanelModel& AgentPanelModel::empty() {
  static const AgentPanelModel model({}, TimeBase::distantPast);
  return model;
}

AttentionQueue AgentPanelModel::attentionQueue() const {
  std::vector<AttentionQueue::Entry> entries;
  // Entries are gathered in row order, the most recent first, so the oldest-first order is not
  // made here.
  for (const Row& row : rows) {
    if (row.status == Status::waiting) entries.push_back({row.id, row.lastActivityAt});
  }
  return AttentionQueue(std::move(entries));
}

// Searches all rows instead of taking the front, so the answer holds even if the public rows were
// reordered. The pointer refers into rows and is valid only until that vector changes.
const AgentPanelModel::Row* AgentPanelModel::leadRow() const {
  const Row* lead = nullptr;
  for (const Row& row : rows) {
    if (!lead) {
      lead = &row;
    } else if (row.status != lead->status) {
      if (agentPanelStatus::rawValue(row.status) < agentPanelStatus::rawValue(lead->status)) lead = &row;
    } else if (moreRecent(row.lastActivityAt, row.id, lead->lastActivityAt, lead->id)) {
      lead = &row;
    }
  }
  return lead;
}

std::optional<AgentCompanion> AgentPanelModel::leadCompanion() const {
  if (const Row* lead = leadRow()) return lead->companion();
  return std::nullopt;
}

std::optional<AgentPanelModel::Status> AgentPanelModel::leadStatus() const {
  if (const Row* lead = leadRow()) return lead->status;
  return std::nullopt;
}

std::optional<AgentKind> AgentPanelModel::leadKind() const {
  if (const Row* lead = leadRow()) return lead->kind;
  return std::nullopt;
}

}  // namespace vessamire
