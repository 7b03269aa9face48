// Kernel notices (inotify) of what changes inside directories, collected
// by whoever needs them at its own pace: a poller drains them at the start
// of its pass, so no thread is woken for them. The kernel grants a user few
// instances, so one serves the whole process; each subscription sees only
// the notices of the directories it watches itself.
//
//   if (auto watches = DirectoryWatches::subscribe()) {
//     auto watch = watches->add("/home/me/.claude/projects/-home-me-app", false);
//     ... later, once per pass:
//     auto drained = watches->drain();
//     for (const auto& notice : drained.notices) ...
//   }
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vessamire::platform {

class DirectoryWatches {
 public:
  struct Notice {
    enum class Kind {
      changed,       // an entry's contents or attributes (a named entry), or the directory's own attributes
      namesChanged,  // an entry was created, removed or renamed: the directory itself changed
      gone,          // the directory was removed, renamed or unmounted: its watch has ended
    };
    int watch = 0;
    Kind kind = Kind::changed;
    std::string name;  // the entry concerned; empty when the notice is about the directory itself
    bool operator==(const Notice&) const = default;
  };

  struct Drained {
    std::vector<Notice> notices;
    // Notices were lost (the kernel's queue, or this subscription's, ran
    // over): nothing heard since the last drain can be trusted.
    bool overflowed = false;
  };

  // Notices kept for a subscription between two drains; past this, they
  // are dropped and the next drain says `overflowed`.
  static constexpr std::size_t defaultKeptNotices = 8192;

  // None when the kernel grants no instance.
  static std::optional<DirectoryWatches> subscribe(std::size_t keptNotices = defaultKeptNotices);

  DirectoryWatches(DirectoryWatches&&) noexcept;
  DirectoryWatches& operator=(DirectoryWatches&&) noexcept;
  // Ends this subscription's watches.
  ~DirectoryWatches();

  // Watches the directory at `path` (a link at `path` itself is followed
  // only when `followingLinks`); none when it is no directory or cannot be
  // watched. The number names the directory in notices; a directory
  // watched under two paths gets one number. The process keeps to a share
  // of the user's watches: past it, none.
  std::optional<int> add(const std::string& path, bool followingLinks);
  void remove(int watch);
  // The notices since the last drain, in the order they happened.
  Drained drain();

 private:
  struct Hub;
  DirectoryWatches(std::shared_ptr<Hub> hub, int subscriber) : hub_(std::move(hub)), subscriber_(subscriber) {}

  std::shared_ptr<Hub> hub_;
  int subscriber_ = 0;
};

}  // namespace vessamire::platform
