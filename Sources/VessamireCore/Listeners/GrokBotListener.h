// Follows the agents of Grok Bot through its persistence files and turns
// what it sees into activities of "grok-bot:" sessions. Grok Bot reports no
// turn states, so they are inferred: a user message opens a turn, output
// extends it, a permission request makes the session wait, and a turn is
// finished by the next prompt, by `settlePeriod` without output, or by the
// roster showing the agent active more than `rosterLead` after its last
// entry and quiet since for `settlePeriod`.
//
//   GrokBotListener listener(directory, recentWindow, GrokBotListener::Timing::standard.settlePeriod);
//   for (;;) consume(listener.poll(platform::wallClockNow()));
//
// `poll` never fails. Sessions are never forgotten: an agent that leaves
// the roster ends its session ("update-" activity), and coming back starts
// it again. A roster that is gone ends every session; a roster that cannot
// be read leaves the sessions as they were.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Listeners/GrokBotReplica.h"
#include "Listeners/GrokBotRosterReader.h"
#include "Platform/FileStatus.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

class GrokBotListener {
 public:
  static constexpr std::string_view sessionIDPrefix = "grok-bot:";
  static constexpr std::string_view permissionReason = "Permission request";

  struct Timing {
    double settlePeriod;  // seconds without output after which a turn is finished
    double rosterLead;    // how far the roster's time must lie after the last entry
    static const Timing standard;
  };

  // `clock` is the wall clock in whole seconds for the 3-second rules of the
  // reader and of replica reads (the real-time clock when empty).
  GrokBotListener(std::string directory, double recentWindow, double settlePeriod,
                  GrokBotRosterReader::Clock clock = {});

  // One pass at time `now`: the roster's changes, then each agent's step.
  [[nodiscard]] std::vector<AgentActivity> poll(Time now);

  // The agent id of a "grok-bot:" session id when it is a valid identifier.
  static std::optional<std::string> agentID(std::string_view sessionID);

  int replicaReadCount() const { return replicaReadCount_; }
  const GrokBotRosterReader& reader() const { return reader_; }

 private:
  struct Turn {
    std::string key;  // the entry id that opened it
    std::optional<Time> lastOutputAt;
    bool isReported = false;
  };

  struct Session {
    std::string id;
    std::string title;
    std::optional<FileStatus> replica;
    bool isAnnounced = false;
    bool isEnded = false;
    std::optional<std::int64_t> lastSeq;
    std::optional<Time> lastEntryAt;
    Time reportedAt = TimeBase::distantPast;
    std::optional<Turn> turn;
    std::optional<std::string> waitingOn;
    int revision = 0;

    std::vector<AgentActivity> step(const GrokBotAgent& agent, const std::optional<std::vector<GrokBotEntry>>& entries,
                                    Time now, double settlePeriod);
    AgentActivity revised(Time at, AgentEvent event);

   private:
    void take(const GrokBotEntry& entry, std::vector<AgentActivity>& out);
    AgentActivity reported(std::string suffix, Time at, AgentEvent event);
  };

  std::optional<std::vector<GrokBotEntry>> read(const std::string& agentID, std::optional<FileStatus>& known);

  GrokBotRosterReader reader_;
  GrokBotRosterReader::Clock clock_;
  double recentWindow_;
  double settlePeriod_;
  std::vector<GrokBotAgent> agents_;
  std::map<std::string, Session> sessions_;
  int replicaReadCount_ = 0;
};

}  // namespace vessamire
