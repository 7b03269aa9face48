// What the watch reads besides the fold: the listening loop's batches
// handed from its thread to the main loop, the hooks' report files read
// again only when their folder changed, which agents have their lifecycle
// hooks installed, and since when each row has held its status.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Foundation/Environment.h"
#include "Lifecycle/LifecycleReport.h"
#include "Platform/FileStatus.h"
#include "Listeners/ListeningLoop.h"
#include "Platform/UnixSockets.h"

namespace vessamire::watch {

// The agents whose lifecycle hooks are installed (for Codex: and trusted),
// as the installers read the agents' settings; their reports count.
std::set<AgentKind> enabledAgents(const Environment& environment, const std::string& home);

// Appends a batch to a queue of activities without copying any: a batch
// arriving at an empty queue becomes the queue.
void appendBatch(std::vector<AgentActivity>& queue, std::vector<AgentActivity> batch);

// The listening loop on its own thread; each batch wakes `wake`, and so
// does the end of its first pass, whatever it found.
class ListenedBatches {
 public:
  ListenedBatches(AgentListeners::Configuration configuration, const platform::sockets::Wakeup& wake);
  // Stops the loop (within about a poll interval) and its reader.
  ~ListenedBatches();
  ListenedBatches(const ListenedBatches&) = delete;
  ListenedBatches& operator=(const ListenedBatches&) = delete;

  // Every activity that arrived since the last call, batches in order;
  // `firstPass` of them, from the front, are the listeners' first pass.
  struct Arrived {
    std::vector<AgentActivity> activities;
    size_t firstPass = 0;
  };
  Arrived take();
  // Whether what the agents wrote before the loop started has arrived:
  // its first pass is over.
  bool caughtUp();

 private:
  AgentListeners::ActivityStream stream_;
  const platform::sockets::Wakeup& wake_;
  std::mutex lock_;
  std::vector<AgentActivity> arrived_;
  size_t firstPass_ = 0;  // of `arrived_`, until taken
  bool caughtUp_ = false;
  std::thread reader_;
};

// The lifecycle reports, read again when the report folder changed (every
// report is written through a rename in it) or when asked to.
class ReportWatch {
 public:
  // True when the reports were read again and differ from before.
  bool refresh(const std::string& dataDirectory, bool force);
  const std::vector<LifecycleReport>& reports() const { return reports_; }

 private:
  std::optional<FileStatus> folder_;
  bool read_ = false;
  std::vector<LifecycleReport> reports_;
};

// Since when each row has held its status: the activity that brought a
// status when there was one, else the moment the watch saw it change.
class StatusClock {
 public:
  double secondsInStatus(const AgentPanelModel::Row& row, Time now);
  void forgetAllBut(const std::vector<AgentPanelModel::Row>& rows);

 private:
  struct Held {
    AgentPanelModel::Status status;
    Time lastActivityAt;
    Time since;
  };
  std::map<std::string, Held> held_;
};

}  // namespace vessamire::watch
