#include "Listeners/FileChangeWatch.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vessamire {

FileChangeWatch::FileChangeWatch()
    : events_(std::make_unique<platform::FileEvents>(
          [this](int watch, platform::FileEvents::Kind kind) { fired(watch, kind); })) {}

FileChangeWatch::~FileChangeWatch() {
  events_.reset();  // joins the reader thread before the rest goes away
}

void FileChangeWatch::watch(const std::set<std::string>& paths) {
  std::lock_guard guard(sourcesLock_);
  for (auto it = sources_.begin(); it != sources_.end();) {
    if (paths.count(it->first)) {
      ++it;
    } else {
      auto next = std::next(it);
      dropSource(it);
      it = next;
    }
  }
  for (const auto& path : paths) {
    if (sources_.count(path)) continue;
    const auto identity = platform::fileIdentity(path);
    if (!identity) continue;
    const auto watch = events_->add(path);
    if (!watch) continue;
    sources_.emplace(path, Source{*watch, *identity});
  }
}

void FileChangeWatch::dropSource(std::map<std::string, Source>::iterator source) {
  const int watch = source->second.watch;
  sources_.erase(source);
  // One kernel watch serves every path naming the same file.
  for (const auto& [path, other] : sources_) {
    if (other.watch == watch) return;
  }
  events_->remove(watch);
}

void FileChangeWatch::fired(int watch, platform::FileEvents::Kind kind) {
  switch (kind) {
    case platform::FileEvents::Kind::overflowed:
      // Events were lost, a watched file's among them perhaps: count it as a change.
      changed();
      return;
    case platform::FileEvents::Kind::changed:
    case platform::FileEvents::Kind::gone:
      break;
  }
  {
    std::lock_guard guard(sourcesLock_);
    bool known = false;
    for (auto it = sources_.begin(); it != sources_.end();) {
      auto next = std::next(it);
      if (it->second.watch == watch) {
        known = true;
        // Gone, or the path now names another file (an atomic save renamed a
        // new file over it): drop it so the next watch() follows the new file.
        const bool replaced = kind == platform::FileEvents::Kind::gone ||
                              platform::fileIdentity(it->first) != std::optional(it->second.identity);
        if (replaced) dropSource(it);
      }
      it = next;
    }
    // The kernel may still hand over events it queued for a watch we already
    // dropped (a replaced file's late deletion, say); a dropped watch is over.
    if (!known) return;
    // Still under the lock: whoever sees the watched set changed by this
    // event also finds the change counted.
    changed();
  }
}

void FileChangeWatch::changed() {
  {
    std::lock_guard guard(lock_);
    hasChanged_ = true;
  }
  wake_.notify_all();
}

bool FileChangeWatch::wait(double seconds) {
  std::unique_lock guard(lock_);
  const unsigned long generation = ++generation_;
  bool changedNow = std::exchange(hasChanged_, false);
  if (!changedNow && seconds > 0) {
    const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, 1e9)));
    const auto deadline = std::chrono::steady_clock::now() + duration;
    wake_.wait_until(guard, deadline, [&] { return hasChanged_ || generation_ != generation; });
    changedNow = std::exchange(hasChanged_, false);
  }
  guard.unlock();
  if (!changedNow) return false;
  std::this_thread::sleep_for(settleTime);
  return true;
}

std::set<std::string> FileChangeWatch::watched() const {
  std::lock_guard guard(sourcesLock_);
  std::set<std::string> paths;
  for (const auto& [path, source] : sources_) paths.insert(path);
  return paths;
}

}  // namespace vessamire
