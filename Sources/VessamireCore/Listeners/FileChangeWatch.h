// Lets the listening loop sleep between passes and still wake soon after a
// transcript it cares about is written. `watch` names exactly the files to
// follow; `wait` returns true 40 ms after a watched file changed, or false
// when the time ran out. At most one wait at a time. File contents are
// never read.
//
//   FileChangeWatch watch;
//   watch.watch({"/path/to/transcript.jsonl"});
//   bool changed = watch.wait(2.0);
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Platform/FileEvents.h"

namespace vessamire {

class FileChangeWatch {
 public:
  static constexpr std::chrono::milliseconds settleTime{40};

  FileChangeWatch();
  ~FileChangeWatch();
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  // Makes exactly these paths the watched set. Paths already watched keep
  // their watch; a path that cannot be watched now is tried at the next call.
  void watch(const std::set<std::string>& paths);

  // True when a watched file changed (after the settle time), false when
  // `seconds` passed without a change. A change that came while nobody
  // waited makes the next wait return true at once (after the settle time).
  bool wait(double seconds);

  // The paths that currently have a watch. A file dropped here for being
  // gone or replaced has counted as a change for the next wait already.
  std::set<std::string> watched() const;

 private:
  struct Source {
    int watch;
    platform::FileIdentity identity;
  };

  void fired(int watch, platform::FileEvents::Kind kind);
  void dropSource(std::map<std::string, Source>::iterator source);
  void changed();

  mutable std::mutex sourcesLock_;  // guards sources_; held while events are handled (taken before lock_)
  std::map<std::string, Source> sources_;

  std::mutex lock_;  // guards hasChanged_ and generation_
  std::condition_variable wake_;
  bool hasChanged_ = false;
  unsigned long generation_ = 0;

  // Last: destroyed first, so no event arrives for a half-destroyed watch.
  std::unique_ptr<platform::FileEvents> events_;
};

}  // namespace vessamire
