// Follows OpenCode's sessions in its SQLite database "opencode.db" and turns
// new message and part rows into activities of sessions "opencode:<root>",
// where work in child sessions counts for the root of their tree. The first
// read attaches: it loads every session tree updated within the recent
// window with its whole history. Later reads take only rows after two id
// cursors, plus the open assistant messages and unfinished tool parts.
//
//   OpenCodeListener listener(OpenCodeListener::defaultDatabase(env, home), 86400, ToolCatalog::standard());
//   for (;;) consume(listener.poll(platform::wallClockNow()));
//
// The database is only opened read-only, one connection and one read
// transaction per read. A poll never fails: a read that goes wrong is
// dropped whole and tried again at the next poll. A poll whose database and
// "-wal" file have the statuses of the last complete read runs no SQL,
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
#include "Platform/FileStatus.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

class OpenCodeListener {
 public:
  static constexpr std::string_view sessionIDPrefix = "opencode:";
  static constexpr std::string_view databaseName = "opencode.db";

  struct Limits {
    static const Limits standard;
    int busyTimeoutMilliseconds = 100;
    long summaryCharacters = 120;
    int parentReads = 16;  // the longest parent chain walked to find a root
    // A file modified less than this many whole seconds before a read is
    // read again at the next poll even when its status did not change.
    std::int64_t settlingSeconds = 3;
  };

  // A followed session: the root of its tree and its own directory and title.
  struct Known {
    std::string rootID;
    std::optional<std::string> directory;
    std::optional<std::string> title;
    bool operator==(const Known&) const = default;
  };

  // Everything learnt from earlier reads; nothing is ever pruned.
  struct Progress {
    bool hasAttached = false;
    std::string lastMessageID;                          // cursor: greatest message id seen
    std::string lastPartID;                             // cursor: greatest part id seen
    std::map<std::string, Known> sessions;              // OpenCode session id -> known
    std::map<std::string, std::string> openMessages;    // root session id -> assistant message not yet finished and completed
    std::set<std::string> unfinishedParts;             // tool parts whose tool is still going
    std::set<std::string> reported;                    // every activity id returned
    std::map<std::string, Time> newest;                 // activity session id -> latest returned time
    bool operator==(const Progress&) const = default;
  };

  // The statuses of the database and of its "-wal" file.
  using Stamp = std::array<std::optional<FileStatus>, 2>;

  OpenCodeListener(std::string database, double recentWindow, ToolCatalog catalog);

  const std::string& database() const { return database_; }
  const Progress& progress() const { return progress_; }
  const std::optional<Stamp>& lastRead() const { return lastRead_; }

  // The activities of the rows that changed since the last poll.
  std::vector<AgentActivity> poll(Time now);

  // `OPENCODE_DB` when set, not empty and not ":memory:" (a relative path is
  // taken below the OpenCode folder; "." and ".." are resolved), else
  // "opencode.db" in "opencode" of `XDG_DATA_HOME`, else of ~/.local/share.
  static std::string defaultDatabase(const Environment& environment, const std::string& home);

 private:
  std::string database_;
  double recentWindow_;
  ToolCatalog catalog_;
  Progress progress_;
  std::optional<Stamp> lastRead_;
};

}  // namespace vessamire
