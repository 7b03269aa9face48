// The one place all seven agent listeners run. `ListeningLoop` owns the
// listeners and performs one pass at a time (a test can step it);
// `ActivityStream` is the background thread around it that the host reads
// batches from.
//
//   AgentListeners::Configuration configuration = AgentListeners::defaults(environment, home);
//   AgentListeners::ActivityStream stream(configuration);
//   while (auto batch = stream.next()) apply(*batch);
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Listeners/AgentListeners.h"
#include "Platform/HostSystem.h"
#include "Sessions/AgentActivity.h"

namespace vessamire::AgentListeners {

// The window offered for `recentWindow` and the interval offered for `pollInterval`.
inline constexpr double recentTranscriptWindow = 21600;
inline constexpr double defaultPollInterval = 1;

struct Configuration {
  std::string claudeCodeProjects;
  std::string codexSessions;
  std::string openCodeDatabase;
  std::string cursorProjects;
  std::string grokBotCache;  // empty: not looked for (its place on this system is not known)
  // Asked again at every pass; none means there is no Warp database now.
  // Called on the loop's thread.
  std::function<std::optional<std::string>()> warpDatabase;
  std::string piSessions;
  double recentWindow = recentTranscriptWindow;
  double pollInterval = defaultPollInterval;

  // The folders the file-based listeners read, in the order Claude Code,
  // Codex, OpenCode's database folder, Cursor, pi; paths inside `home`
  // written with a leading "~".
  std::vector<std::string> folders(const std::string& home) const;
};

// Every location from the agents' defaults on `system`. On Linux, Warp's
// database is the stable channel's when there, else the preview channel's
// when there, else the stable channel's (asked again at every pass, so a
// Warp installed later is found); Grok Bot, whose Linux place is not known,
// is not looked for there.
Configuration defaults(const Environment& environment, const std::string& home,
                       platform::HostSystem system = platform::hostSystem);

// What the loop reads from the machine besides the configuration; tests
// hand in their own.
struct Surroundings {
  std::string home;                  // the Cursor search leaves its personal folders out
  std::string filesystemRoot = "/";  // where the Cursor search starts
  std::function<Time()> wallClock;   // read afresh before every listener's poll
  static Surroundings system();
};

class ListeningLoop {
 public:
  ListeningLoop(Configuration configuration, Surroundings surroundings = Surroundings::system());
  ~ListeningLoop();
  ListeningLoop(const ListeningLoop&) = delete;
  ListeningLoop& operator=(const ListeningLoop&) = delete;

  // One pass: the listeners in the order Claude Code, Codex, OpenCode,
  // Cursor, Grok Bot, Warp, pi, grouped by agent in that order. Within one
  // agent the activities are ordered by time (stably): one session's
  // activities can come from several files (a session and its sub-agents'
  // transcripts), and the registry refuses an activity older than the
  // session's newest, so file order would lose the earlier ones.
  std::vector<AgentActivity> pass();

  // The transcripts of Claude Code and Codex sessions waiting for the user.
  std::set<std::string> awaitedFiles() const;
  // The Warp database the current Warp listener reads, if any.
  const std::optional<std::string>& warpDatabase() const;

 private:
  struct Listeners;
  Configuration configuration_;
  Surroundings surroundings_;
  std::unique_ptr<Listeners> listeners_;
};

// The background loop: passes yield non-empty batches; between passes it
// sleeps for the poll interval or until an awaited transcript changes.
// Ending the stream (`cancel`, or destroying it) stops the loop at its next
// pass, at most one poll interval and 40 ms later; the destructor waits for
// that. Batches are kept without limit until taken.
class ActivityStream {
 public:
  explicit ActivityStream(Configuration configuration, Surroundings surroundings = Surroundings::system());
  ~ActivityStream();
  ActivityStream(const ActivityStream&) = delete;
  ActivityStream& operator=(const ActivityStream&) = delete;

  // The next batch, waiting for it (at most `timeout` seconds when given;
  // a timeout that is not a positive number does not wait); none on time-out,
  // once the stream has finished and every batch was taken, or once it was
  // cancelled. Callable from any thread.
  std::optional<std::vector<AgentActivity>> next(std::optional<double> timeout = std::nullopt);
  // The first pass's batch, waiting for that pass: what was written before
  // the stream started, empty when the pass found nothing (which `next`
  // never yields). For a consumer that shows nothing before it has read
  // that; taken before any `next`. None once cancelled.
  std::optional<std::vector<AgentActivity>> first();
  // The consumer's end: batches not yet taken are dropped, no batch is added
  // any more, a waiting `next` returns none, and the loop finishes at the
  // start of its next pass.
  void cancel();
  // The loop has finished (no batch will be added).
  bool isFinished() const;

 private:
  void run(Configuration configuration, Surroundings surroundings);

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<AgentActivity>> batches_;
  bool cancelled_ = false;
  bool finished_ = false;
  bool passed_ = false;              // the first pass is over
  bool firstBatchWaiting_ = false;   // its batch is the front one, not taken yet
  std::thread thread_;
};

}  // namespace vessamire::AgentListeners
