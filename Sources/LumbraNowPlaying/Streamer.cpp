/*
 * Turns notifications into output lines without blocking the loop. A timer started by `schedule`
 * leads to `report`, which makes three or four framework calls that share one `PendingReport`.
 * Their callbacks may run on other threads, so each only reads its answer there and posts it to
 * the loop. The last posted answer calls `write`, which drops stale or repeated states. As the
 * shared parts and the count change only in loop tasks, they need no lock.
 */
#include "Streamer.h"

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>

namespace lumbra {
namespace {

constexpr std::array<std::string_view, 4> notificationNames{
    "kMRMediaRemoteNowPlayingInfoDidChangeNotification",
    "kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification",
    "kMRMediaRemoteNowPlayingApplicationDidChangeNotification",
    "kMRMediaRemoteNowPlayingApplicationClientStateDidChange",
};

// One report's answers, gathered on the loop's thread.
struct PendingReport {
  Streamer* streamer;
  uint64_t generation;
  // Answers still out. A call with nothing to tell must still count down, or the report never
  // reaches `write`.
  int awaited;
  ReportParts parts;
};

// What one framework call hands back to its callback: the report, to which
// the answer is posted on the loop's thread. Freed by the callback, which
// runs exactly once.
struct Request {
  std::shared_ptr<PendingReport> report;
};

void answered(const std::shared_ptr<PendingReport>& report) {
  if (--report->awaited == 0) report->streamer->write(report->generation, report->parts);
}

// Takes back ownership of the request and posts `fill` to the loop. `fill` runs after the callback
// has returned, so it must hold values, not pointers into the framework's data.
template <class Fill>
void deliver(void* context, Fill fill) {
  std::unique_ptr<Request> request(static_cast<Request*>(context));
  auto report = std::move(request->report);
  report->streamer->loop().post([report, fill = std::move(fill)]() mutable {
    fill(report->parts);
    answered(report);
  });
}

void onInfo(void* context, const LumbraEntry* entries, size_t count) {
  // `infoObject` runs here, while `entries` can still be read; only its result crosses to the
  // loop.
  deliver(context, [info = infoObject(entries, count)](ReportParts& parts) {
    if (info) parts.info = info;
  });
}

void onFlag(void* context, unsigned char flag) {
  deliver(context, [flag](ReportParts& parts) { parts.isPlaying = flag != 0; });
}

void onProcess(void* context, int32_t processID) {
  deliver(context, [processID](ReportParts& parts) {
    if (processID > 0) parts.processID = processID;
  });
}

// Carries the two property getters along, since the callback receives nothing but this pointer.
// Either may be null, which leaves its text empty.
struct ClientRequest {
  std::shared_ptr<PendingReport> report;
  LumbraClientProperty bundleID;
  LumbraClientProperty parentBundleID;
};

// The client object is only valid during the callback: its texts are read
// here, on whatever thread answers.
void onClient(void* context, const void* client) {
  std::unique_ptr<ClientRequest> request(static_cast<ClientRequest*>(context));
  std::optional<std::string> bundleID, parentBundleID;
  if (client != nullptr) {
    if (request->bundleID) bundleID = textOf(request->bundleID(client));
    if (request->parentBundleID) parentBundleID = textOf(request->parentBundleID(client));
  }
  auto report = std::move(request->report);
  report->streamer->loop().post([report, bundleID = std::move(bundleID), parentBundleID = std::move(parentBundleID)] {
    report->parts.bundleID = bundleID;
    report->parts.parentBundleID = parentBundleID;
    answered(report);
  });
}

}  // namespace

bool isWatchedNotification(std::string_view name) {
  for (const std::string_view watched : notificationNames) {
    if (watched == name) return true;
  }
  return false;
}

void Streamer::schedule() {
  // The pending timer is not restarted, so a steady flow of notifications cannot put the report
  // off: with 150 ms, arrivals at 0, 100 and 140 ms give one report at 150.
  if (isScheduled_) return;
  isScheduled_ = true;
  loop_.after(timing_.reportDelay, [this] { report(); });
}

void Streamer::report() {
  // Cleared before asking, so a change that arrives while answers are out schedules another
  // report.
  isScheduled_ = false;
  auto pending = std::make_shared<PendingReport>();
  pending->streamer = this;
  pending->generation = ++generations_;
  // Must equal the number of calls made below.
  pending->awaited = framework_.getClient ? 4 : 3;
  // Each call gets its own request because each callback frees the one it receives; the shared
  // pointer keeps the report alive until the last answer.
  framework_.getInfo(onInfo, new Request{pending});
  framework_.getIsPlaying(onFlag, new Request{pending});
  framework_.getPID(onProcess, new Request{pending});
  if (framework_.getClient) {
    framework_.getClient(onClient,
                         new ClientRequest{pending, framework_.clientBundleID, framework_.clientParentBundleID});
  }
}

void Streamer::write(uint64_t generation, const ReportParts& parts) {
  // A newer report has already written (or confirmed) the state.
  if (generation < lastGeneration_) return;
  std::string line = lineText(parts);
  // Advanced even when the line is unchanged: if report 5 confirms the last line, a late report 4
  // must still be dropped.
  lastGeneration_ = generation;
  if (line == lastLine_) return;
  lastLine_ = std::move(line);
  if (!output_.writeLine(*lastLine_)) output_.end(0);
}

InputStep drainInput(int fd, long (*readInput)(int fd, void* buffer, unsigned long size)) {
  std::array<char, 256> buffer;
  for (;;) {
    const long count = readInput(fd, buffer.data(), buffer.size());
    // One successful read per readiness is enough: the bytes are discarded, and reading again
    // could block on a descriptor that has no more.
    if (count > 0) return InputStep::keepWatching;
    if (count == 0) return InputStep::ended;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return InputStep::keepWatching;
    return InputStep::ended;
  }
}

}  // namespace lumbra
