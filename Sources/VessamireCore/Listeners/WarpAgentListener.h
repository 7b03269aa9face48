// Follows Warp's agent conversations in its database "warp.sqlite" (tables
// `agent_conversations` and `ai_queries`) and turns them into activities of
// sessions "warp:<conversation id>". The database is only ever opened
// read-only; each read runs in one read transaction on a fresh connection.
// Warp records no end of a turn, so each conversation's `WarpSession`
// infers turns from its queries and writes, and every poll settles them.
//
//   WarpAgentListener listener(WarpAgentListener::defaultDatabase(home), 86400);
//   for (;;) consume(listener.poll(platform::wallClockNow()));
//
// A poll never fails: a read that goes wrong is dropped whole (the progress
// stays as it was) and tried again at the next poll. A poll whose database
// and "-wal" file have the statuses of the last complete read runs no SQL,
// unless that read saw one of them modified less than 3 seconds before.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Listeners/ReadOnlySQLite.h"
#include "Listeners/WarpSession.h"
#include "Platform/FileStatus.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

class WarpAgentListener {
 public:
  using Session = WarpSession;
  using QueryRow = WarpQueryRow;
  using Timing = WarpTiming;

  static constexpr std::string_view sessionIDPrefix = "warp:";
  static constexpr std::string_view bundleIdentifier = "dev.warp.Warp-Stable";
  static constexpr std::string_view databaseName = "warp.sqlite";

  struct Limits {
    static const Limits standard;
    int busyTimeoutMilliseconds = 100;
    long promptSummaryCharacters = 120;
    // A file modified less than this many whole seconds before a read is
    // read again at the next poll even when its status did not change.
    std::int64_t settlingSeconds = 3;
  };

  // What the listener knows as of its last complete read.
  struct Progress {
    bool hasAttached = false;
    std::int64_t lastQueryID = 0;                   // the highest `ai_queries.id` handled
    std::map<std::string, std::string> stamps;      // conversation id -> `last_modified_at`
    std::set<std::string> children;                // child conversations: never read or reported
    std::map<std::string, Session> sessions;        // conversation id -> session
    bool operator==(const Progress&) const = default;
  };

  // The statuses of the database and of its "-wal" file.
  using Stamp = std::array<std::optional<FileStatus>, 2>;

  WarpAgentListener(std::optional<std::string> database, double recentWindow,
                    double settlePeriod = Timing::standard.settlePeriod);

  const std::optional<std::string>& database() const { return database_; }
  const Progress& progress() const { return progress_; }
  const std::optional<Stamp>& lastRead() const { return lastRead_; }

  // The new activities since the last poll: those of the read (when one was
  // needed and succeeded), then the turns that settle at `now`.
  std::vector<AgentActivity> poll(Time now);

  // Where Warp keeps the database on macOS: <home>/Library/Group
  // Containers/2BBY89MBSN.dev.warp/Library/Application
  // Support/dev.warp.Warp-Stable/warp.sqlite
  static std::string defaultDatabase(const std::string& home);
  // Where Warp keeps the same database on Linux: "warp.sqlite" in
  // "warp-terminal" (the stable channel), then in "warp-terminal-preview"
  // (the preview channel), of $XDG_STATE_HOME when that is an absolute path,
  // else of <home>/.local/state.
  static std::array<std::string, 2> linuxDatabases(const Environment& environment, const std::string& home);
  static bool isSessionID(std::string_view id);

  // Warp's stored date-time text (UTC unless it carries an offset).
  static std::optional<Time> date(std::string_view text);
  // The UTC text compared with stored times in SQL.
  static std::string text(Time time);

  // One `ai_queries` row as selected by the listener: seven values, the
  // first an integer, the next three texts, the fourth a stored time.
  static std::optional<QueryRow> queryRow(const ReadOnlySQLite::Row& row);

 private:
  std::optional<std::string> database_;
  double recentWindow_;
  double settlePeriod_;
  Progress progress_;
  std::optional<Stamp> lastRead_;
};

}  // namespace vessamire
