// One Warp conversation as the Warp listener follows it. Warp records when
// a conversation was written and which prompts (queries) it received, but
// not when the agent finished answering; this record turns those
// observations into one consistent stream of activities: it announces the
// session (again when its title or directory changes), reports each prompt,
// opens a turn for it and closes the turn when the query failed or was
// cancelled, or once the conversation has been quiet long enough.
//
// Every step is pure: times come from the caller, activities come back, and
// the activity times of one session never decrease.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

struct WarpTiming {
  static const WarpTiming standard;
  double settlePeriod = 90;     // quiet time after which an ordinary turn is complete
  double streamingLimit = 600;  // the longest a "Pending" query keeps its turn open
  double resumeLead = 2;        // least time between a closed turn and a write that opens a new one
};

// One converted row of Warp's `ai_queries` table.
struct WarpQueryRow {
  std::int64_t id = 0;
  std::string exchangeID;
  std::string conversationID;
  Time startedAt = 0;
  std::string status;  // surrounding double quotes already removed
  std::optional<std::string> directory;
  std::string prompt;  // already shortened to the summary limit
  bool operator==(const WarpQueryRow&) const = default;
};

struct WarpSession {
  struct Query {
    std::int64_t id = 0;
    std::string exchangeID;
    Time startedAt = 0;
    std::string status;
    bool operator==(const Query&) const = default;
  };
  struct Turn {
    std::string key;  // a query's exchange id, or "write@" and a modification stamp
    bool isReported = false;
    bool operator==(const Turn&) const = default;
  };

  std::string id;         // Warp's conversation id
  std::string sessionID;  // "warp:" + id
  std::optional<Time> startedAt;
  std::optional<std::string> title;
  std::optional<std::string> directory;
  bool isAnnounced = false;
  bool isEnded = false;
  bool isListed = false;
  std::optional<Time> writtenAt;
  std::optional<Query> query;
  std::optional<Turn> turn;
  Time turnReportedAt = TimeBase::distantPast;
  Time reportedAt = TimeBase::distantPast;
  int revision = 0;

  WarpSession(std::string conversationID, std::optional<Time> startedAt);

  // The later of the newest query's start and the last write.
  Time lastWriteAt() const;

  // A new revision: id "<session>:update-<revision>".
  AgentActivity revised(Time at, AgentEvent event);
  // Announces the session, or announces it again when the title or directory
  // changed or it had ended.
  std::vector<AgentActivity> announce(Time at, const std::optional<std::string>& title,
                                      const std::optional<std::string>& directory);
  // A query row: closes an open turn, announces, reports the prompt and opens
  // its turn. An older or repeated query only updates the stored status.
  std::vector<AgentActivity> asked(const WarpQueryRow& row);
  // The conversation's own row, modified at `at` with the stamp text `stamp`.
  std::vector<AgentActivity> written(Time at, std::string_view stamp, const std::optional<std::string>& title,
                                     const std::optional<std::string>& directory);
  // Closes the open turn when its query failed or was cancelled, or when the
  // conversation has been quiet long enough.
  std::vector<AgentActivity> settle(Time now, double settlePeriod);

  bool operator==(const WarpSession&) const = default;

 private:
  Time stamped(Time candidate);
  AgentActivity activity(std::string suffix, Time candidate, AgentEvent event);
};

}  // namespace vessamire
