/*
 * Each poll compares file statuses, opens the database, and lets an `OpenCodePass` read it against
 * a copy of the listener's progress. The pass either loads whole session trees or follows rows
 * past its cursors, queues message and part rows, and then interprets them. The copy replaces the
 * listener's progress only after the pass has completed, so a thrown `Failure` leaves the cursors,
 * open messages and followed sessions as they were. Everything goes through `execute`, whose
 * exception is what ends a pass, apart from the final COMMIT.
 */
#include "Listeners/OpenCodeListener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "Foundation/StableOrder.h"
#include "Listeners/AgentListeners.h"
#include "Listeners/OpenCodePass.h"
#include "Platform/Clock.h"

namespace vessamire {

// Defined outside the struct because a class cannot hold an initialised static member of its own
// type while it is still incomplete. The empty braces take the defaults written beside the
// members.
const OpenCodeListener::Limits OpenCodeListener::Limits::standard{};

namespace {

using Value = ReadOnlySQLite::Value;

// The readers index columns by position, so a change to this list must be matched in `sessions`,
// including its expected row size.
constexpr std::string_view sessionHead =
    "SELECT id, parent_id, directory, title, time_created, time_updated FROM session ";
constexpr std::string_view messageHead = "SELECT id, session_id, time_updated, data FROM message ";
// The LEFT JOIN keeps a part whose message row is absent, with NULL message data. Both tables have
// an `id`, so clauses appended to this head must write `p.id`.
constexpr std::string_view partHead =
    "SELECT p.id, p.session_id, p.time_created, p.data, m.data FROM part p LEFT JOIN message m ON m.id = p.message_id ";

std::optional<std::string> textOf(const Value& value) {
  if (const auto* text = value.asText()) return *text;
  return std::nullopt;
}
std::optional<std::int64_t> integerOf(const Value& value) {
  if (const auto* integer = value.asInteger()) return *integer;
  return std::nullopt;
}

// Generated placeholders OpenCode writes until a session has a real title.
std::optional<std::string> titleOf(const Value& value) {
  const auto* text = value.asText();
  // `rfind` with position 0 tests only the start of the text: "New session - abc" counts as
  // untitled, while "New session notes" is kept.
  if (text == nullptr || text->empty() || text->rfind("New session - ", 0) == 0 ||
      text->rfind("Child session - ", 0) == 0) {
    return std::nullopt;
  }
  return *text;
}

std::string activitySessionID(const std::string& openCodeID) {
  return std::string(OpenCodeListener::sessionIDPrefix) + openCodeID;
}

}  // namespace

// MARK: statements

std::vector<ReadOnlySQLite::Row> OpenCodePass::execute(std::string_view statement,
                                                       const std::vector<ReadOnlySQLite::Value>& bindings) {
  auto rows = database_.query(statement, bindings);
  // Leaves the whole pass at once; `poll` catches it, and nothing gathered so far is returned.
  if (!rows) throw Failure{rows.error().code};
  return std::move(rows.value());
}

std::string OpenCodePass::highestID(std::string_view table) {
  // Every TEXT value sorts before every BLOB, so "id < x''" keeps all text ids.
  std::string statement = "SELECT id FROM ";
  statement += table;
  statement += " WHERE id < x'' ORDER BY id DESC LIMIT 1";
  const auto rows = execute(statement);
  // Ids that are not text sort before text, so they appear here only when the table has no text
  // id. The empty result is a usable cursor: `id > ''` then matches any non-empty text id added
  // later.
  if (rows.empty() || rows[0].empty() || !rows[0][0].asText()) return {};
  return *rows[0][0].asText();
}

std::vector<OpenCodePass::SessionRow> OpenCodePass::sessions(std::string_view clause, const Value& binding) {
  std::vector<SessionRow> result;
  for (const auto& row : execute(std::string(sessionHead) + std::string(clause), {binding})) {
    // A row without a text id or an integer creation time is skipped rather than failing the pass.
    // A missing update time falls back to the creation time.
    if (row.size() != 6 || !row[0].asText() || !row[4].asInteger()) continue;
    const std::int64_t created = *row[4].asInteger();
    result.push_back(SessionRow{*row[0].asText(), textOf(row[1]), textOf(row[2]), titleOf(row[3]), created,
                                integerOf(row[5]).value_or(created)});
  }
  return result;
}

std::vector<OpenCodePass::MessageRow> OpenCodePass::messageRows(std::string_view clause, const std::string& binding) {
  std::vector<MessageRow> result;
  for (const auto& row : execute(std::string(messageHead) + std::string(clause), {Value::text(binding)})) {
    if (row.size() != 4 || !row[0].asText()) continue;
    result.push_back(MessageRow{*row[0].asText(), textOf(row[1]), integerOf(row[2]), textOf(row[3])});
  }
  return result;
}

std::vector<OpenCodePass::PartRow> OpenCodePass::partRows(std::string_view clause, const std::string& binding) {
  std::vector<PartRow> result;
  for (const auto& row : execute(std::string(partHead) + std::string(clause), {Value::text(binding)})) {
    if (row.size() != 5 || !row[0].asText()) continue;
    result.push_back(PartRow{*row[0].asText(), textOf(row[1]), integerOf(row[2]), textOf(row[3]), textOf(row[4])});
  }
  return result;
}

bool OpenCodePass::hasNewerMessage(const std::string& sessionID, const std::string& messageID) {
  return !execute("SELECT id FROM message WHERE session_id = ? AND id > ? LIMIT 1",
                  {Value::text(sessionID), Value::text(messageID)})
              .empty();
}

// MARK: the pass

std::vector<AgentActivity> OpenCodePass::run(std::int64_t recentSince) {
  // One transaction gives all the statements the same snapshot. Without it, a row written between
  // reading the cursors and loading the trees could be loaded now and then found again past the
  // cursor.
  execute("BEGIN");
  std::vector<std::string> refresh;
  if (!progress_.hasAttached) {
    progress_.hasAttached = true;
    progress_.lastMessageID = highestID("message");
    progress_.lastPartID = highestID("part");
    for (const auto& row : sessions("WHERE time_updated >= ? ORDER BY time_created, id", Value::integer(recentSince))) {
      // Only the id is passed on, since the recent session may be a child and `load` must first
      // climb to its root. A tree with several recent sessions is loaded once, because `load`
      // returns early for those already followed.
      load(row.id);
    }
  } else {
    followChanges(refresh);
  }
  for (const auto& row : messages_) process(row);
  for (const auto& row : parts_) process(row);
  stableSort(activities_, [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; });
  // Appended after the sort, so title refreshes stay behind the other activities whatever their
  // timestamps.
  for (const auto& root : refresh) {
    if (auto activity = refreshed(root)) activities_.push_back(std::move(*activity));
  }
  (void)database_.query("COMMIT");  // the reads are done; a failed commit loses nothing

  // Session starts go first, so a session is announced before any activity of its messages, even
  // one with an earlier time.
  std::vector<AgentActivity> result = std::move(started_);
  for (auto& activity : activities_) result.push_back(std::move(activity));
  return result;
}

void OpenCodePass::followChanges(std::vector<std::string>& refresh) {
  // A copy from before any `load` below. It tells sessions followed in earlier passes, whose root
  // may need a refresh, from those loaded during this call, whose title has just been read.
  const auto followedAtStart = progress_.sessions;

  // Copied because the loop erases from the map, and sorted by message id because the map is
  // ordered by root. These rows are read by id since an update in place does not move them past
  // the cursor.
  std::vector<std::pair<std::string, std::string>> open(progress_.openMessages.begin(), progress_.openMessages.end());
  std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [root, messageID] : open) {
    auto rows = messageRows("WHERE id = ?", messageID);
    if (rows.empty()) progress_.openMessages.erase(root);
    for (auto& row : rows) messages_.push_back(std::move(row));
  }
  const std::vector<std::string> unfinished(progress_.unfinishedParts.begin(), progress_.unfinishedParts.end());
  for (const auto& partID : unfinished) {
    auto rows = partRows("WHERE p.id = ?", partID);
    if (rows.empty()) progress_.unfinishedParts.erase(partID);
    for (auto& row : rows) parts_.push_back(std::move(row));
  }

  const auto newMessages = messageRows("WHERE id > ? ORDER BY id", progress_.lastMessageID);
  const auto newParts = partRows("WHERE p.id > ? ORDER BY p.id", progress_.lastPartID);
  // The cursor advances over all rows, including those of sessions not followed. That loses
  // nothing, because `load` reads a session's full history when it is first taken up.
  if (!newMessages.empty()) progress_.lastMessageID = newMessages.back().id;
  if (!newParts.empty()) progress_.lastPartID = newParts.back().id;
  // This filter must run before the `touched` calls. `load` queues the complete history of a new
  // session, so filtering afterwards would queue its new rows a second time.
  for (const auto& row : newMessages) {
    if (row.sessionID && progress_.sessions.count(*row.sessionID) != 0) messages_.push_back(row);
  }
  for (const auto& row : newParts) {
    if (row.sessionID && progress_.sessions.count(*row.sessionID) != 0) parts_.push_back(row);
  }

  const auto touched = [&](const std::optional<std::string>& sessionID) {
    if (!sessionID) return;
    const auto known = followedAtStart.find(*sessionID);
    if (known == followedAtStart.end()) {
      load(*sessionID);
    } else if (std::find(refresh.begin(), refresh.end(), known->second.rootID) == refresh.end()) {
      refresh.push_back(known->second.rootID);
    }
  };
  for (const auto& row : newMessages) touched(row.sessionID);
  for (const auto& row : newParts) touched(row.sessionID);
}

void OpenCodePass::load(const std::string& sessionID) {
  if (progress_.sessions.count(sessionID) != 0) return;
  auto rows = sessions("WHERE id = ?", Value::text(sessionID));
  if (rows.empty()) return;
  SessionRow current = std::move(rows.front());

  std::optional<std::string> knownRoot;  // set when the row joins a tree already followed
  int parentsRead = 0;
  // Climbs until there is no parent, the parent row is missing, or the parent is already followed.
  // Take S3 under S2 under S1, where S1 is followed with root S0: one read makes S2 current, then
  // S1 is found, so the root is S0 and loading starts at S2.
  while (current.parentID) {
    const auto known = progress_.sessions.find(*current.parentID);
    if (known != progress_.sessions.end()) {
      knownRoot = known->second.rootID;
      break;
    }
    // Also ends the climb when parent links form a loop. A longer chain takes the session reached
    // after 16 reads as its root.
    if (parentsRead == OpenCodeListener::Limits::standard.parentReads) break;
    auto parents = sessions("WHERE id = ?", Value::text(*current.parentID));
    ++parentsRead;
    if (parents.empty()) break;
    current = std::move(parents.front());
  }
  const std::string rootID = knownRoot.value_or(current.id);
  if (!knownRoot) {
    started_.push_back(AgentActivity{activitySessionID(rootID) + ":start", activitySessionID(rootID),
                                     TimeBase::fromUnixMilliseconds(static_cast<double>(current.created)),
                                     events::SessionStarted{AgentKind::openCode, current.directory, current.title}});
  }

  // Pre-order depth-first: children are pushed in descending id order, so
  // the smallest id comes off the stack next, with its whole subtree.
  std::vector<SessionRow> stack{std::move(current)};
  while (!stack.empty()) {
    SessionRow row = std::move(stack.back());
    stack.pop_back();
    // Stops a loop of parent links from running forever, and leaves alone a child that is already
    // followed.
    if (progress_.sessions.count(row.id) != 0) continue;
    progress_.sessions[row.id] = OpenCodeListener::Known{rootID, row.directory, row.title};
    for (auto& message : messageRows("WHERE session_id = ? ORDER BY id", row.id)) messages_.push_back(std::move(message));
    for (auto& part : partRows("WHERE p.session_id = ? ORDER BY p.id", row.id)) parts_.push_back(std::move(part));
    for (auto& child : sessions("WHERE parent_id = ? ORDER BY id DESC", Value::text(row.id))) {
      stack.push_back(std::move(child));
    }
  }
}

std::optional<AgentActivity> OpenCodePass::refreshed(const std::string& rootID) {
  const auto known = progress_.sessions.find(rootID);
  // Only the entry that is its own root may be refreshed.
  if (known == progress_.sessions.end() || known->second.rootID != rootID) return std::nullopt;
  const auto rows = sessions("WHERE id = ?", Value::text(rootID));
  if (rows.empty()) return std::nullopt;
  const auto& row = rows.front();
  if (row.title == known->second.title && row.directory == known->second.directory) return std::nullopt;
  // Recorded so that the same title and directory are not reported again by the next pass.
  known->second = OpenCodeListener::Known{rootID, row.directory, row.title};
  const std::string sessionID = activitySessionID(rootID);
  Time timestamp = TimeBase::fromUnixMilliseconds(static_cast<double>(row.updated));
  if (const auto newest = progress_.newest.find(sessionID); newest != progress_.newest.end()) {
    // Never earlier than the session's latest returned time, since the registry refuses older
    // activities. With a newest time of 50 and an update at 40, the refresh carries 50.
    timestamp = std::max(newest->second, timestamp);
  }
  return AgentActivity{sessionID + ":title@" + std::to_string(row.updated), sessionID, timestamp,
                       events::SessionStarted{AgentKind::openCode, row.directory, row.title}};
}

// MARK: the listener

OpenCodeListener::OpenCodeListener(std::string database, double recentWindow, ToolCatalog catalog)
    : database_(std::move(database)), recentWindow_(recentWindow), catalog_(std::move(catalog)) {}

std::string OpenCodeListener::defaultDatabase(const Environment& environment, const std::string& home) {
  const std::filesystem::path folder =
      std::filesystem::path(AgentListeners::directory(nonEmptyValue(environment, "XDG_DATA_HOME"), ".local/share", home)) /
      "opencode";
  // ":memory:" is SQLite's name for a private in-memory database, which leaves no file to read.
  // With the folder /d/opencode, the value "../x.db" gives /d/x.db.
  if (const auto chosen = nonEmptyValue(environment, "OPENCODE_DB"); chosen && *chosen != ":memory:") {
    const std::filesystem::path path(*chosen);
    return (path.is_absolute() ? path : folder / path).lexically_normal().string();
  }
  return (folder / databaseName).string();
}

std::vector<AgentActivity> OpenCodeListener::poll(Time now) {
  const double since = (TimeBase::toUnixSeconds(now) - recentWindow_) * 1000.0;
  // Truncated toward zero; a window beyond the 64-bit range is clamped to it.
  const std::int64_t recentSince = std::isnan(since)                    ? 0
                                    : since >= 9223372036854775807.0    ? INT64_MAX
                                    : since <= -9223372036854775808.0   ? INT64_MIN
                                                                        : static_cast<std::int64_t>(since);
  // Taken before the database is opened, so a write during the read differs from this stamp and
  // causes another read. The "-wal" file counts too, because in write-ahead mode a commit can
  // leave the main file unchanged.
  const Stamp stamp{FileStatus::of(database_, false), FileStatus::of(database_ + "-wal", false)};
  if (progress_.hasAttached && lastRead_ == stamp) return {};
  // Cleared first, so every early return below leaves no stamp and the next poll tries again.
  lastRead_.reset();
  auto database = ReadOnlySQLite::open(database_, Limits::standard.busyTimeoutMilliseconds);
  if (!database) return {};
  OpenCodePass pass(database.value(), catalog_, progress_);
  std::vector<AgentActivity> result;
  try {
    result = pass.run(recentSince);
  } catch (const OpenCodePass::Failure&) {
    return {};  // dropped whole: the progress stays as before and the next poll reads again
  }
  progress_ = std::move(pass.progress());
  const std::int64_t clock = platform::realTimeSeconds();
  // A further write soon after the last one might leave the status looking the same. With a clock
  // of 1000, a file modified at 998 is still settling and one modified at 997 is not.
  const bool settling = std::any_of(stamp.begin(), stamp.end(), [&](const auto& status) {
    // Compared this way round so that no stored time can overflow the difference.
    return status && status->modified.seconds > clock - Limits::standard.settlingSeconds;
  });
  if (!settling) lastRead_ = stamp;
  return result;
}

}  // namespace vessamire
