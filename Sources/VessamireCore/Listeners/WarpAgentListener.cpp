/*
 * Polls Warp's database and reports what changed in its agent conversations. A poll first compares
 * file statuses with those of the last complete read and, if they differ, runs a Pass over a copy
 * of the progress. The first successful pass attaches, taking up only recent conversations; later
 * ones follow changed stamps, pending queries and new query ids. Both feed rows into the
 * WarpSession objects, which return the activities. The copy replaces the listener's progress only
 * after the pass has finished, and then every session gets a chance to settle, even when nothing
 * was read.
 */
#include "Listeners/WarpAgentListener.h"

#include <algorithm>

#include "Listeners/WarpTimes.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"

namespace vessamire {

const WarpAgentListener::Limits WarpAgentListener::Limits::standard{};

namespace {

using Value = ReadOnlySQLite::Value;
using Row = ReadOnlySQLite::Row;

constexpr std::string_view conversationStamps = "SELECT conversation_id, last_modified_at FROM agent_conversations";
constexpr std::string_view highestQuery = "SELECT MAX(id) FROM ai_queries";
constexpr std::string_view recentlyQueried = "SELECT DISTINCT conversation_id FROM ai_queries WHERE start_ts >= ?";
constexpr std::string_view firstQueryStart = "SELECT MIN(start_ts) FROM ai_queries WHERE conversation_id = ?";
// json_extract raises an error on malformed JSON, which would fail the statement and with it the
// whole pass. The json_valid guards turn such a column into NULL instead. `read` relies on this
// column order: title, directory, parent, remote child.
constexpr std::string_view conversationDetail =
    "SELECT CASE WHEN json_valid(summary) THEN json_extract(summary, '$.title') END, "
    "CASE WHEN json_valid(summary) THEN json_extract(summary, '$.initial_working_directory') END, "
    "CASE WHEN json_valid(conversation_data) THEN json_extract(conversation_data, '$.parent_conversation_id') END, "
    "CASE WHEN json_valid(conversation_data) THEN json_extract(conversation_data, '$.is_remote_child') END "
    "FROM agent_conversations WHERE conversation_id = ?";
// queryRow reads these seven columns by position, so both must change together. The trailing space
// matters because `queries` appends its clause directly. Cutting the prompt to 400 characters in
// SQL keeps long ones from being copied out before they are shortened further.
constexpr std::string_view queryHead =
    "SELECT id, exchange_id, conversation_id, start_ts, output_status, working_directory, "
    "CASE WHEN json_valid(input) THEN substr(json_extract(input, '$[0].Query.text'), 1, 400) END FROM ai_queries ";

// A statement of the pass failed: the whole pass is dropped.
struct PassFailure {
  int code;
};

std::optional<std::string> warpAgentListenerNonEmptyText(const Value& value) {
  const auto* text = value.asText();
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

// One read of the database: works on a copy of the progress that replaces
// the listener's only when every statement succeeded.
class Pass {
 public:
  Pass(const ReadOnlySQLite& database, WarpAgentListener::Progress progress)
      : database_(database), progress_(std::move(progress)) {}

  void run(Time recentSince) {
    // One transaction gives all the statements the same snapshot, so the stamps gathered here
    // agree with the queries and details read later.
    execute("BEGIN");
    for (const auto& row : execute(conversationStamps)) {
      if (row.size() == 2 && row[0].asText() && row[1].asText()) stamps_[*row[0].asText()] = *row[1].asText();
    }
    if (!progress_.hasAttached) {
      attach(recentSince);
    } else {
      follow();
    }
    // The old stamps must survive until here, because follow compares them with the new ones.
    // Conversations that attach skipped as too old are stored as well, so a later change to them
    // is noticed.
    progress_.stamps = stamps_;
    (void)database_.query("COMMIT");  // the reads are done; a failed commit loses nothing
  }

  WarpAgentListener::Progress& progress() { return progress_; }
  std::vector<AgentActivity>& activities() { return activities_; }

 private:
  // Throwing lets a failure at any depth abandon the pass; `poll` catches it and discards this
  // object along with its partial progress and activities.
  std::vector<Row> execute(std::string_view statement, const std::vector<Value>& bindings = {}) {
    auto rows = database_.query(statement, bindings);
    if (!rows) throw PassFailure{rows.error().code};
    return std::move(rows.value());
  }

  // Starts from the present instead of replaying history: existing queries count as handled, and
  // each recent conversation contributes only its details and its latest query.
  void attach(Time recentSince) {
    progress_.hasAttached = true;
    const auto highest = execute(highestQuery);
    // MAX over an empty table still returns one row, holding NULL, so the value needs checking as
    // well as the row.
    const std::int64_t* last = highest.empty() || highest[0].empty() ? nullptr : highest[0][0].asInteger();
    progress_.lastQueryID = last ? *last : 0;

    std::set<std::string> recent;
    for (const auto& [id, stamp] : stamps_) {
      const auto written = WarpAgentListener::date(stamp);
      if (written && *written >= recentSince) recent.insert(id);
    }
    // A conversation also counts as recent when a query started within the window, even if its own
    // stamp is older or cannot be read. The set keeps one found both ways from being read twice.
    for (const auto& row : execute(recentlyQueried, {Value::text(WarpAgentListener::text(recentSince))})) {
      if (!row.empty() && row[0].asText()) recent.insert(*row[0].asText());
    }
    for (const auto& id : recent) {
      read(id, stampOf(id));
      const auto latest = queries("WHERE conversation_id = ? ORDER BY id DESC LIMIT 1", Value::text(id));
      if (!latest.empty()) apply(latest.front());
    }
  }

  void follow() {
    for (const auto& [id, stamp] : stamps_) {
      const auto known = progress_.stamps.find(id);
      // A stamp that is new or differs in any way triggers a read; the two are compared as text,
      // not as times.
      if (known == progress_.stamps.end() || known->second != stamp) read(id, stamp);
    }
    // A query that is still the session's current one may have changed status.
    std::vector<std::int64_t> pending;
    // The ids are collected first because apply can add or erase entries in `sessions`, which must
    // not happen while iterating over it.
    for (const auto& [id, session] : progress_.sessions) {
      if (session.query && session.query->status == "Pending" && session.turn && !session.turn->isReported) {
        pending.push_back(session.query->id);
      }
    }
    for (const auto queryID : pending) {
      for (const auto& row : queries("WHERE id = ?", Value::integer(queryID))) apply(row);
    }
    const auto fresh = queries("WHERE id > ? ORDER BY id", Value::integer(progress_.lastQueryID));
    // Rows that queryRow refuses are not in `fresh`. If 8 converts and 9 does not, the mark
    // becomes 8 and 9 is selected again next time.
    if (!fresh.empty()) progress_.lastQueryID = fresh.back().id;
    for (const auto& row : fresh) apply(row);

    // Ends sessions whose conversation row has disappeared. This comes after the new queries are
    // applied, so their activities precede the end. Marking the turn reported also keeps its query
    // out of the pending list in later passes.
    for (auto& [id, session] : progress_.sessions) {
      if (stamps_.count(id) != 0) continue;
      if (session.isListed && session.isAnnounced && !session.isEnded) {
        session.isEnded = true;
        session.isListed = false;
        if (session.turn) session.turn->isReported = true;
        activities_.push_back(session.revised(session.reportedAt, events::SessionEnded{}));
      }
    }
  }

  std::optional<std::string> stampOf(const std::string& id) const {
    const auto found = stamps_.find(id);
    if (found == stamps_.end()) return std::nullopt;
    return found->second;
  }

  // `clause` becomes part of the SQL text and must hold exactly one placeholder, for `binding`.
  // Rows that do not convert are left out, so fewer may come back than matched.
  std::vector<WarpQueryRow> queries(std::string_view clause, const Value& binding) {
    std::string statement(queryHead);
    statement += clause;
    std::vector<WarpQueryRow> rows;
    for (const auto& row : execute(statement, {binding})) {
      if (auto converted = WarpAgentListener::queryRow(row)) rows.push_back(std::move(*converted));
    }
    return rows;
  }

  std::optional<Time> firstPrompt(const std::string& id) {
    const auto rows = execute(firstQueryStart, {Value::text(id)});
    if (rows.empty() || rows[0].empty() || !rows[0][0].asText()) return std::nullopt;
    return WarpAgentListener::date(*rows[0][0].asText());
  }

  // The query for the first prompt runs only when the session is created. The returned reference
  // stays valid while other sessions are added, as std::map does not move its elements, but not
  // once `read` erases this one.
  WarpSession& sessionFor(const std::string& id) {
    auto found = progress_.sessions.find(id);
    if (found == progress_.sessions.end()) {
      WarpSession fresh(id, firstPrompt(id));
      found = progress_.sessions.emplace(id, std::move(fresh)).first;
    }
    return found->second;
  }

  // Does nothing for a known child, or when the stamp is absent or is not a date; the session then
  // stays as it was.
  void read(const std::string& id, const std::optional<std::string>& stamp) {
    if (progress_.children.count(id) != 0 || !stamp) return;
    const auto written = WarpAgentListener::date(*stamp);
    if (!written) return;
    const auto rows = execute(conversationDetail, {Value::text(id)});
    if (rows.empty() || rows[0].size() != 4) return;
    const auto& row = rows[0];
    const auto* remoteChild = row[3].asInteger();
    // SQLite gives a JSON true as the integer 1, hence the integer test. A conversation may turn
    // out to be a child only after a session was made for it, so that session is erased as well.
    if (row[2].asText() || (remoteChild && *remoteChild != 0)) {
      progress_.children.insert(id);
      progress_.sessions.erase(id);
      return;
    }
    auto& session = sessionFor(id);
    for (auto& activity : session.written(*written, *stamp, warpAgentListenerNonEmptyText(row[0]), warpAgentListenerNonEmptyText(row[1]))) {
      activities_.push_back(std::move(activity));
    }
  }

  void apply(const WarpQueryRow& row) {
    // Reading first lets a child be recognised before a session is created for it. A conversation
    // without a usable stamp still gets a session below, from its query alone.
    if (progress_.sessions.count(row.conversationID) == 0) read(row.conversationID, stampOf(row.conversationID));
    if (progress_.children.count(row.conversationID) != 0) return;
    auto& session = sessionFor(row.conversationID);
    for (auto& activity : session.asked(row)) activities_.push_back(std::move(activity));
  }

  const ReadOnlySQLite& database_;
  WarpAgentListener::Progress progress_;
  std::map<std::string, std::string> stamps_;
  std::vector<AgentActivity> activities_;
};

// Strips the quotes of a status stored as a JSON string, so that "Pending" with its quotes equals
// the bare word tested in follow. Text made only of quotes becomes empty.
std::string trimmingQuotes(std::string_view text) {
  const auto first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of('"');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

WarpAgentListener::WarpAgentListener(std::optional<std::string> database, double recentWindow, double settlePeriod)
    : database_(std::move(database)), recentWindow_(recentWindow), settlePeriod_(settlePeriod) {}

std::optional<Time> WarpAgentListener::date(std::string_view text) { return warpTimes::date(text); }
std::string WarpAgentListener::text(Time time) { return warpTimes::text(time); }

std::string WarpAgentListener::defaultDatabase(const std::string& home) {
  std::string path = home;
  if (path.empty() || path.back() != '/') path += '/';
  path += "Library/Group Containers/2BBY89MBSN.dev.warp/Library/Application Support/";
  path += bundleIdentifier;
  path += '/';
  path += databaseName;
  return path;
}

std::array<std::string, 2> WarpAgentListener::linuxDatabases(const Environment& environment, const std::string& home) {
  // Warp takes the XDG state home only when it is absolute, as the XDG rules ask.
  auto state = nonEmptyValue(environment, "XDG_STATE_HOME");
  if (!state || state->front() != '/') state = platform::joinPath(home, ".local/state");
  return {platform::joinPath(platform::joinPath(*state, "warp-terminal"), std::string(databaseName)),
          platform::joinPath(platform::joinPath(*state, "warp-terminal-preview"), std::string(databaseName))};
}

// substr stops at the end of the text, so an id shorter than the prefix simply compares unequal.
bool WarpAgentListener::isSessionID(std::string_view id) { return id.substr(0, sessionIDPrefix.size()) == sessionIDPrefix; }

std::optional<WarpQueryRow> WarpAgentListener::queryRow(const ReadOnlySQLite::Row& row) {
  if (row.size() != 7 || !row[0].asInteger() || !row[1].asText() || !row[2].asText() || !row[3].asText()) {
    return std::nullopt;
  }
  const auto startedAt = date(*row[3].asText());
  if (!startedAt) return std::nullopt;
  const auto* status = row[4].asText();
  const auto* prompt = row[6].asText();
  // A missing status becomes empty text, which never equals "Pending", and a missing prompt is
  // summarised as empty text; neither causes the row to be refused.
  return WarpQueryRow{*row[0].asInteger(),
                      *row[1].asText(),
                      *row[2].asText(),
                      *startedAt,
                      status ? trimmingQuotes(*status) : std::string(),
                      warpAgentListenerNonEmptyText(row[5]),
                      AgentActivity::shortSummary(prompt ? *prompt : std::string(),
                                                  Limits::standard.promptSummaryCharacters)};
}

std::vector<AgentActivity> WarpAgentListener::poll(Time now) {
  if (!database_) return {};
  // The statuses are taken before the read. A write that lands during it then makes the next poll
  // see a difference, whereas statuses taken afterwards could hide that write.
  const Stamp stamp{FileStatus::of(*database_, false), FileStatus::of(*database_ + "-wal", false)};
  std::vector<AgentActivity> result;
  if (!(progress_.hasAttached && lastRead_ == stamp)) {
    // Cleared first, so that a failed open or pass leaves no status to match and the next poll
    // tries again.
    lastRead_.reset();
    if (auto database = ReadOnlySQLite::open(*database_, Limits::standard.busyTimeoutMilliseconds)) {
      Pass pass(database.value(), progress_);
      try {
        pass.run(now - recentWindow_);
        progress_ = std::move(pass.progress());
        result = std::move(pass.activities());
        // File times come from the system's clock, so they are compared with that and not with the
        // caller's `now`.
        const std::int64_t clock = platform::realTimeSeconds();
        const bool settling = std::any_of(stamp.begin(), stamp.end(), [&](const auto& status) {
          // Compared this way round so that no stored time can overflow the difference.
          return status && status->modified.seconds > clock - Limits::standard.settlingSeconds;
        });
        if (!settling) lastRead_ = stamp;
      } catch (const PassFailure&) {
        // Dropped whole: the progress stays as before and the next poll reads again.
      }
    }
  }
  // Runs on every poll that has a database path, since the passing of time alone can settle a
  // turn. It uses the progress just stored, and its activities follow those of the read.
  for (auto& [id, session] : progress_.sessions) {
    for (auto& activity : session.settle(now, settlePeriod_)) result.push_back(std::move(activity));
  }
  return result;
}

}  // namespace vessamire
