/*
 * Builds the agents table from the sessions in one pass and then sorts it. For each session the
 * constructor works out the shown status, makes a row, updates the counts for the filter's
 * choices, and keeps the row if it passes both filters, together with its sort key and position.
 * `agentsMissingLiveReporting` works on the finished table, reading the rows, the filter and the
 * agent kinds that the constructor left behind.
 */
#include "Achievements/AgentRoster.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Agents/LifecycleHookSettings.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

// The key projects sort by: fully lower-cased, then in canonical composed
// form, so names that differ only in case or in how an accent is encoded
// compare equal; compared byte by byte, which is code-point order.
std::string projectKey(std::string_view name) {
  // "CAFÉ" written with a separate combining accent and "café" with a single accented letter end
  // up with the same key. If the normaliser fails, the lower-cased name serves as the key and only
  // differently encoded accents sort apart.
  const std::string lower = text::lowercased(name);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return lower;
  const icu::UnicodeString normalised =
      nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(lower.data(), static_cast<int32_t>(lower.size()))),
                     status);
  if (U_FAILURE(status)) return lower;
  std::string key;
  normalised.toUTF8String(key);
  return key;
}

// Newest first, then the smaller id. An instant that is not a number goes
// after every other, so the order stays strict and weak.
bool newestFirst(const AgentRoster::Row& a, const AgentRoster::Row& b) {
  if (a.lastActivityAt > b.lastActivityAt) return true;
  if (a.lastActivityAt < b.lastActivityAt) return false;
  // Reached when the instants are equal or at least one is not a number. If exactly one is, the
  // other row goes first; otherwise the ids decide.
  const bool aUnordered = std::isnan(a.lastActivityAt);
  if (aUnordered != std::isnan(b.lastActivityAt)) return !aUnordered;
  return a.id < b.id;
}

// Carries the project key beside the row so that it is computed once per row and not again in each
// comparison.
struct Entry {
  AgentRoster::Row row;
  std::optional<std::string> projectKey;
  size_t position;  // among the sessions handed in
};

bool before(AgentRoster::Sort sort, const Entry& a, const Entry& b) {
  switch (sort) {
    case AgentRoster::Sort::status:
      // Statuses sort in the order in which their enum values compare, so reordering that enum
      // reorders the table.
      if (a.row.status != b.row.status) return a.row.status < b.row.status;
      return newestFirst(a.row, b.row);
    case AgentRoster::Sort::lastActivity:
      return newestFirst(a.row, b.row);
    case AgentRoster::Sort::project:
      if (a.projectKey.has_value() != b.projectKey.has_value()) return a.projectKey.has_value();
      // Both keys are present or both absent by now, so testing `a` is enough before reading `b`.
      if (a.projectKey && *a.projectKey != *b.projectKey) return *a.projectKey < *b.projectKey;
      return newestFirst(a.row, b.row);
  }
  return false;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string_view AgentRoster::label(Sort sort) {
  switch (sort) {
    case Sort::status: return "Status";
    case Sort::lastActivity: return "Last activity";
    case Sort::project: return "Project";
  }
  return {};
}

std::optional<std::string> AgentRoster::Filter::statusLabel() const {
  if (statuses.empty()) return std::nullopt;
  if (statuses.size() == 1) return std::string(agentPanelStatus::label(*statuses.begin()));
  return std::to_string(statuses.size()) + " statuses";
}

AgentRoster::RowStatus AgentRoster::status(const AgentSession& session, Time now, const Thresholds& thresholds) {
  // An instant later than `now` gives a negative age, which is below any positive threshold and so
  // counts as fresh.
  const double age = now - session.lastActivityAt;
  // Each test reads "still fresh", so an age that is not a number is old.
  if (session.status == SessionStatus::ended) return {Status::ended, age < thresholds.endedExpiresAfter};
  // Written as a negated "less than" on purpose: `age >= expiresAfter` would be false for an age
  // that is not a number and would keep such a session listed.
  if (!(age < thresholds.expiresAfter)) return {Status::idle, false};
  switch (session.status) {
    case SessionStatus::working:
      // A quiet working session turns idle after `idleAfter` but stays listed. A waiting one keeps
      // its status until the expiry test above catches it.
      return {age < thresholds.idleAfter ? Status::working : Status::idle, true};
    case SessionStatus::waitingForUser: return {Status::waiting, true};
    case SessionStatus::idle: return {Status::idle, true};
    case SessionStatus::ended: break;
  }
  return {Status::ended, false};
}

AgentRoster::AgentRoster(const std::vector<AgentSession>& sessions,
                         const std::map<std::string, MilestoneCounts, std::less<>>& earnings, Time now,
                         const Filter& filter, Sort sort, const Thresholds& thresholds)
    : total(static_cast<int64_t>(sessions.size())), filter(filter) {
  const auto passesAgent = [&](const Row& row) { return !filter.agent || row.kind == *filter.agent; };
  const auto passesStatus = [&](const Row& row) {
    return filter.statuses.empty() || filter.statuses.contains(row.status);
  };

  std::vector<Entry> passing;
  for (const AgentSession& session : sessions) {
    const RowStatus shown = status(session, now, thresholds);
    const auto earned = earnings.find(session.id);
    // The initialisers are matched to the fields of `Row` by position, so a change of field order
    // must be repeated here. The question follows the shown status, not the stored one: a waiting
    // session that has expired to idle carries none.
    Row row{session.id,
            session.kind,
            session.projectName(),
            nonEmpty(session.title),
            shown.status,
            shown.isListedInIsland,
            nonEmpty(session.lastActivitySummary),
            session.startedAt,
            session.lastActivityAt,
            AgentPanelModel::relativeTime(session.lastActivityAt, now),
            earned == earnings.end() ? MilestoneCounts::zero : earned->second,
            shown.status == Status::waiting ? session.question : std::nullopt};

    // These counts ignore the status filter, so each status choice can show how many rows it would
    // give. With Codex chosen, two waiting and one idle Codex session count as 2 and 1 even while
    // only waiting rows are listed. A status without rows has no entry.
    if (passesAgent(row)) {
      kinds.insert(row.kind);
      ++statusCounts[row.status];
    }
    if (passesStatus(row)) ++agentCounts[row.kind];
    if (passesAgent(row) && passesStatus(row)) {
      std::optional<std::string> key;
      if (sort == Sort::project && row.project) key = projectKey(*row.project);
      // The position is the index among the rows kept so far, which preserves the sessions' order.
      // The key has to be made before the row is moved away here.
      passing.push_back({std::move(row), std::move(key), passing.size()});
    }
  }
  // Stable: rows the comparator cannot tell apart keep the sessions' order.
  std::sort(passing.begin(), passing.end(), [sort](const Entry& a, const Entry& b) {
    // `std::sort` does not keep the order of equal elements by itself, so a tie in both directions
    // falls back to the position.
    if (before(sort, a, b)) return true;
    if (before(sort, b, a)) return false;
    return a.position < b.position;
  });
  rows.reserve(passing.size());
  for (Entry& entry : passing) rows.push_back(std::move(entry.row));
}

std::vector<AgentKind> AgentRoster::agentsMissingLiveReporting(const std::set<AgentKind>& installed) const {
  if (!rows.empty()) return {};
  // An empty status set asks for every status, waiting included, so it does not stop the search.
  if (!filter.statuses.empty() && !filter.statuses.contains(Status::waiting)) return {};
  std::vector<AgentKind> missing;
  // Walking the fixed agent list gives the result its order. `kinds` already respects the agent
  // filter, so an agent that was filtered out is not reported.
  for (const AgentKind agent : LifecycleHookSettings::agents) {
    if (kinds.contains(agent) && !installed.contains(agent)) missing.push_back(agent);
  }
  return missing;
}

}  // namespace vessamire
