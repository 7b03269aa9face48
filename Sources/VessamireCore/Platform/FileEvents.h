// Kernel file change notifications (inotify) delivered on one reader
// thread. Each watch follows one file (its inode, found through a path at
// the time it was added); the handler hears that it changed (written,
// attributes changed) or is gone (deleted, renamed, unmounted), or that the
// kernel's queue overflowed and events of any watch were lost.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vessamire::platform {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names now (following links); none when
// it cannot be read.
std::optional<FileIdentity> fileIdentity(const std::string& path);

class FileEvents {
 public:
  enum class Kind { changed, gone, overflowed };
  // `watch` is -1 for `overflowed`.
  using Handler = std::function<void(int watch, Kind kind)>;

  // Starts the reader thread. The handler runs on that thread.
  explicit FileEvents(Handler handler);
  // Stops the reader thread and closes every descriptor.
  ~FileEvents();
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  // Watches the file at `path`; none when it cannot be watched. Two paths
  // naming one file share one watch number.
  std::optional<int> add(const std::string& path);
  void remove(int watch);

 private:
  void run();

  Handler handler_;
  int notifyDescriptor_ = -1;
  int wakeDescriptor_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

}  // namespace vessamire::platform
