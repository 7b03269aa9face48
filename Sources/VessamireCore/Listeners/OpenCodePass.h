// One read of OpenCode's database by the OpenCode listener (not part of the
// library's interface). The pass works on a copy of the listener's progress
// and throws `OpenCodePass::Failure` from any statement that fails, so the
// listener drops it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Listeners/OpenCodeListener.h"
#include "Listeners/ReadOnlySQLite.h"

namespace vessamire {

class OpenCodePass {
 public:
  struct Failure {
    int code;
  };

  struct SessionRow {
    std::string id;
    std::optional<std::string> parentID;
    std::optional<std::string> directory;
    std::optional<std::string> title;
    std::int64_t created = 0;  // milliseconds since 1970
    std::int64_t updated = 0;
  };
  struct MessageRow {
    std::string id;
    std::optional<std::string> sessionID;
    std::optional<std::int64_t> updated;
    std::optional<std::string> data;
  };
  struct PartRow {
    std::string id;
    std::optional<std::string> sessionID;
    std::optional<std::int64_t> created;
    std::optional<std::string> data;
    std::optional<std::string> messageData;  // the data of the part's message
  };

  OpenCodePass(const ReadOnlySQLite& database, const ToolCatalog& catalog, OpenCodeListener::Progress progress)
      : database_(database), catalog_(catalog), progress_(std::move(progress)) {}

  // The pass's activities: session starts first, then the rest by time,
  // then title refreshes. Throws Failure.
  std::vector<AgentActivity> run(std::int64_t recentSince);

  OpenCodeListener::Progress& progress() { return progress_; }

  // The interpretation of one row (messages before parts).
  void process(const MessageRow& row);
  void process(const PartRow& row);

 private:
  std::vector<ReadOnlySQLite::Row> execute(std::string_view statement, const std::vector<ReadOnlySQLite::Value>& bindings = {});
  std::string highestID(std::string_view table);
  std::vector<SessionRow> sessions(std::string_view clause, const ReadOnlySQLite::Value& binding);
  std::vector<MessageRow> messageRows(std::string_view clause, const std::string& binding);
  std::vector<PartRow> partRows(std::string_view clause, const std::string& binding);
  void load(const std::string& sessionID);
  bool hasNewerMessage(const std::string& sessionID, const std::string& messageID);
  // Whether a finished step's message is where OpenCode stopped after the
  // user rejected a permission: one of its tool parts says so, and nothing
  // was written after it in its session.
  bool stoppedAfterRejection(const std::string& sessionID, const std::string& messageID);
  std::optional<AgentActivity> refreshed(const std::string& rootID);
  void followChanges(std::vector<std::string>& refresh);
  void report(AgentActivity activity);

  const ReadOnlySQLite& database_;
  const ToolCatalog& catalog_;
  OpenCodeListener::Progress progress_;
  std::vector<MessageRow> messages_;
  std::vector<PartRow> parts_;
  std::vector<AgentActivity> started_;
  std::vector<AgentActivity> activities_;
};

}  // namespace vessamire
