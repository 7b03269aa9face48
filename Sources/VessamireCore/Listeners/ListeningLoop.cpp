/*
 * Polls the listeners of seven agents in turn and delivers what they find as batches of
 * activities. `defaults` works out where each agent keeps its files, `ListeningLoop` owns the
 * listeners and makes one `pass` over them, and `ActivityStream` repeats passes on its own thread
 * until it is cancelled. Batches go from that thread to the consumer through a queue; the queue
 * and its flags are guarded by `lock_`, and `changed_` wakes callers waiting in `next` or `first`.
 * The listeners themselves are touched by the stream's thread alone and need no lock.
 */
#include "Listeners/ListeningLoop.h"

#include <algorithm>

#include "Foundation/StableOrder.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/CodexSessionParser.h"
#include "Listeners/CursorTranscriptListener.h"
#include "Listeners/FileChangeWatch.h"
#include "Listeners/GrokBotListener.h"
#include "Listeners/GrokBotRoster.h"
#include "Listeners/OpenCodeListener.h"
#include "Listeners/PiTranscriptParser.h"
#include "Listeners/TranscriptListener.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/Home.h"
#include "Platform/Threads.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire::AgentListeners {

namespace {

const double grokBotSettlePeriod = GrokBotListener::Timing::standard.settlePeriod;
const double warpSettlePeriod = WarpAgentListener::Timing::standard.settlePeriod;

// A directory's path as a location names it: without trailing slashes.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The size test keeps the root itself: "/a//" becomes "/a", while "/" stays "/".
  return path;
}

}  // namespace

std::vector<std::string> Configuration::folders(const std::string& home) const {
  std::vector<std::string> result;
  for (const std::string& folder :
       {claudeCodeProjects, codexSessions, platform::parentDirectory(openCodeDatabase), cursorProjects, piSessions}) {
    // Both paths lose their trailing slashes first, so that a home given as "/home/u/" is compared
    // in the same form as the folders under it.
    result.push_back(platform::abbreviatingWithTilde(withoutTrailingSlashes(folder), withoutTrailingSlashes(home)));
  }
  return result;
}

Configuration defaults(const Environment& environment, const std::string& home, platform::HostSystem system) {
  // The values are matched to the fields by position, and several are plain strings, so two
  // swapped entries would still compile. The dereferences rely on `defaultRoot` giving a root for
  // these three kinds.
  Configuration configuration{
      *TranscriptListener::defaultRoot(AgentKind::claudeCode, environment, home),
      *TranscriptListener::defaultRoot(AgentKind::codex, environment, home),
      OpenCodeListener::defaultDatabase(environment, home),
      CursorTranscriptListener::defaultRoot(home),
      "",
      nullptr,
      *TranscriptListener::defaultRoot(AgentKind::pi, environment, home),
      recentTranscriptWindow,
      defaultPollInterval,
  };
  switch (system) {
    case platform::HostSystem::macOS: {
      configuration.grokBotCache = GrokBotRoster::defaultDirectory(home);
      const std::string warp = WarpAgentListener::defaultDatabase(home);
      // Captured by value, since the function is called long after `defaults` has returned.
      configuration.warpDatabase = [warp]() -> std::optional<std::string> { return warp; };
      break;
    }
    case platform::HostSystem::gnuLinux: {
      const auto channels = WarpAgentListener::linuxDatabases(environment, home);
      // Looked up anew on each call, so a database that appears while the loop runs is picked up.
      // The first channel with a regular file wins; when none has one, the first channel's path is
      // returned, which relies on the list not being empty.
      configuration.warpDatabase = [channels]() -> std::optional<std::string> {
        for (const std::string& database : channels) {
          const auto status = FileStatus::of(database, /*followingLinks=*/true);
          if (status && status->kind == FileStatus::Kind::file) return database;
        }
        return channels.front();
      };
      break;
    }
  }
  return configuration;
}

// The clock is passed as a function, not as a time, so that each poll can read it afresh.
Surroundings Surroundings::system() { return Surroundings{platform::homeDirectory(), "/", platform::wallClockNow}; }

struct ListeningLoop::Listeners {
  TranscriptListener claudeCode;
  TranscriptListener codex;
  OpenCodeListener openCode;
  CursorTranscriptListener cursor;
  GrokBotListener grokBot;
  WarpAgentListener warp;
  TranscriptListener pi;
};

ListeningLoop::ListeningLoop(Configuration configuration, Surroundings surroundings)
    : configuration_(std::move(configuration)), surroundings_(std::move(surroundings)) {
  const ToolCatalog catalog = ToolCatalog::standard();
  const double window = configuration_.recentWindow;
  // The order must follow the fields of `Listeners`: three of them share one type, so a swap would
  // compile and pair a folder with the wrong parser. Warp starts without a database; `pass`
  // supplies it.
  listeners_ = std::unique_ptr<Listeners>(new Listeners{
      TranscriptListener(configuration_.claudeCodeProjects, std::make_unique<ClaudeCodeTranscriptParser>(catalog), window),
      TranscriptListener(configuration_.codexSessions, std::make_unique<CodexSessionParser>(catalog), window),
      OpenCodeListener(configuration_.openCodeDatabase, window, catalog),
      CursorTranscriptListener(configuration_.cursorProjects, window, catalog, surroundings_.filesystemRoot,
                               surroundings_.home),
      GrokBotListener(configuration_.grokBotCache, window, grokBotSettlePeriod),
      WarpAgentListener(std::nullopt, window, warpSettlePeriod),
      TranscriptListener(configuration_.piSessions, std::make_unique<PiTranscriptParser>(catalog), window),
  });
}

ListeningLoop::~ListeningLoop() = default;

std::vector<AgentActivity> ListeningLoop::pass() {
  Listeners& l = *listeners_;
  const std::optional<std::string> warpDatabase =
      configuration_.warpDatabase ? configuration_.warpDatabase() : std::nullopt;
  // The listener is replaced only when the path differs, because a new one starts without what the
  // old one had gathered. On the first pass a configured path takes the place of the empty one
  // from the constructor.
  if (warpDatabase != l.warp.database()) {
    l.warp = WarpAgentListener(warpDatabase, configuration_.recentWindow, warpSettlePeriod);
  }

  std::vector<AgentActivity> batch;
  const auto add = [&](std::vector<AgentActivity> activities) {
    // Sorting is per listener, not over the whole batch: times 9 and 5 from the first and 3 from
    // the second come out as 5, 9, 3.
    stableSort(activities, [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; });
    batch.insert(batch.end(), std::make_move_iterator(activities.begin()), std::make_move_iterator(activities.end()));
  };
  const auto now = [&] { return surroundings_.wallClock(); };
  add(l.claudeCode.poll(now()));
  add(l.codex.poll(now()));
  add(l.openCode.poll(now()));
  add(l.cursor.poll(now()));
  add(l.grokBot.poll(now()));
  add(l.warp.poll(now()));
  add(l.pi.poll(now()));
  return batch;
}

std::set<std::string> ListeningLoop::awaitedFiles() const {
  std::set<std::string> files = listeners_->claudeCode.awaitedFiles();
  files.insert(listeners_->codex.awaitedFiles().begin(), listeners_->codex.awaitedFiles().end());
  return files;
}

// The path the last pass settled on; the configured lookup is not called again.
const std::optional<std::string>& ListeningLoop::warpDatabase() const { return listeners_->warp.database(); }

// The thread may enter `run` before this constructor returns, so the members `run` uses must be
// declared ahead of `thread_`. It also holds `this`, so the stream must stay at one address.
ActivityStream::ActivityStream(Configuration configuration, Surroundings surroundings)
    : thread_([this, configuration = std::move(configuration), surroundings = std::move(surroundings)]() mutable {
        run(std::move(configuration), std::move(surroundings));
      }) {}

ActivityStream::~ActivityStream() {
  // Must come before the join: the flag it sets is the way out of the loop in `run`.
  cancel();
  if (thread_.joinable()) thread_.join();
}

void ActivityStream::run(Configuration configuration, Surroundings surroundings) {
  platform::lowerCurrentThreadPriority();
  const double pollInterval = configuration.pollInterval;
  ListeningLoop loop(std::move(configuration), std::move(surroundings));
  FileChangeWatch watch;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (cancelled_) {
        finished_ = true;
        break;
      }
    }
    // Runs without the lock, so `next` and `cancel` are not held up while files are read. A cancel
    // may therefore arrive during the pass, which is why the flag is tested again below.
    auto batch = loop.pass();
    bool news = false;
    {
      std::lock_guard guard(lock_);
      // The first pass is news even when it found nothing: `first` waits for it.
      const bool firstPass = !passed_;
      passed_ = true;
      news = firstPass;
      // Once the consumer has ended the stream nobody takes a batch any more.
      if (!cancelled_ && !batch.empty()) {
        firstBatchWaiting_ = firstPass;
        batches_.push_back(std::move(batch));
        news = true;
      }
    }
    // All waiters are woken because `next` and `first` wait for different conditions.
    if (news) changed_.notify_all();
    watch.watch(loop.awaitedFiles());
    watch.wait(pollInterval);
  }
  changed_.notify_all();
}

std::optional<std::vector<AgentActivity>> ActivityStream::next(std::optional<double> timeout) {
  std::unique_lock guard(lock_);
  const auto ready = [&] { return !batches_.empty() || finished_ || cancelled_; };
  if (timeout) {
    // Not a number waits not at all; the longest wait is bounded so the deadline cannot overflow.
    const double seconds = *timeout > 0 ? std::min(*timeout, 1e9) : 0.0;
    // The bound of 1e9 seconds is 1e18 nanoseconds, which fits a 64-bit count (about 9.2e18).
    const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    changed_.wait_for(guard, duration, ready);
  } else {
    changed_.wait(guard, ready);
  }
  // No value means either that the time ran out or that the stream was cancelled. With a timeout
  // of zero, a batch already queued is still returned.
  if (cancelled_ || batches_.empty()) return std::nullopt;
  auto batch = std::move(batches_.front());
  batches_.pop_front();
  firstBatchWaiting_ = false;
  return batch;
}

std::optional<std::vector<AgentActivity>> ActivityStream::first() {
  std::unique_lock guard(lock_);
  // Waits for a completed pass rather than for a batch, so a first pass that found nothing
  // releases the caller too.
  changed_.wait(guard, [&] { return passed_ || finished_ || cancelled_; });
  if (cancelled_) return std::nullopt;
  if (!firstBatchWaiting_) return std::vector<AgentActivity>{};
  auto batch = std::move(batches_.front());
  batches_.pop_front();
  firstBatchWaiting_ = false;
  return batch;
}

void ActivityStream::cancel() {
  {
    std::lock_guard guard(lock_);
    cancelled_ = true;
    // Batches not yet taken are dropped, so after a cancel `next` and `first` return none.
    batches_.clear();
    firstBatchWaiting_ = false;
  }
  changed_.notify_all();
}

bool ActivityStream::isFinished() const {
  std::lock_guard guard(lock_);
  // Turns true when the thread leaves its loop, which can be a whole pass and wait later than
  // `cancel`.
  return finished_;
}

}  // namespace vessamire::AgentListeners
