// The streamer's state and steps, all run on the main loop's thread:
// `schedule` merges a burst of notifications into one report 150 ms after
// the first; `report` asks the framework and, once every answer is in,
// writes the line when it differs from the last line written. Each report
// carries a generation number: a report whose answers come in after a
// newer report's line was written is stale and writes nothing, so a late
// answer never puts an old state after a newer one.
//
// The process's end goes through `Output::end`, which never returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MainLoop.h"
#include "NowPlayingFramework.h"
#include "StreamLine.h"

namespace lumbra {

// The entry points found in the framework; an absent one is null.
struct Framework {
  LumbraGetNowPlayingInfo getInfo = nullptr;
  LumbraGetIsPlaying getIsPlaying = nullptr;
  LumbraGetProcessID getPID = nullptr;
  LumbraGetClient getClient = nullptr;
  LumbraClientProperty clientBundleID = nullptr;
  LumbraClientProperty clientParentBundleID = nullptr;
  LumbraRegisterForNotifications registerForNotifications = nullptr;

  bool hasRequired() const { return getInfo && getIsPlaying && getPID && registerForNotifications; }
};

struct Output {
  // Writes the line, then a line feed, then flushes; false when any fails.
  bool (*writeLine)(std::string_view line);
  // Flushes standard output and ends the process with `status`.
  void (*end)(int status);  // never returns
};

struct Timing {
  std::chrono::milliseconds reportDelay{150};
  std::chrono::seconds parentCheck{2};
  static const Timing standard;
};
inline const Timing Timing::standard{};

// The notifications that schedule a report; any other name is ignored.
bool isWatchedNotification(std::string_view name);

class Streamer {
 public:
  Streamer(MainLoop& loop, Framework framework, Output output, Timing timing = Timing::standard)
      : loop_(loop), framework_(framework), output_(output), timing_(timing) {}

  // A notification arrived (on the loop's thread).
  void schedule();
  // Asks the framework for the current state.
  void report();
  // The write step of the report numbered `generation`.
  void write(uint64_t generation, const ReportParts& parts);

  bool isScheduled() const { return isScheduled_; }
  const std::optional<std::string>& lastLine() const { return lastLine_; }
  MainLoop& loop() { return loop_; }

 private:
  MainLoop& loop_;
  Framework framework_;
  Output output_;
  Timing timing_;
  bool isScheduled_ = false;
  std::optional<std::string> lastLine_;
  uint64_t generations_ = 0;      // reports started
  uint64_t lastGeneration_ = 0;   // the newest report whose state `lastLine_` holds
};

// Reads what standard input holds and says whether to keep watching: end of
// input or a failed read ends the watch; an interrupted read is read again,
// and a read that would block waits for the next readiness.
enum class InputStep { keepWatching, ended };
InputStep drainInput(int fd, long (*readInput)(int fd, void* buffer, unsigned long size));

}  // namespace lumbra
