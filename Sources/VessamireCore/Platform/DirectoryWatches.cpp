#include "Platform/DirectoryWatches.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace vessamire::platform {

namespace {

constexpr std::uint32_t contentEvents = IN_MODIFY | IN_ATTRIB;
constexpr std::uint32_t nameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t selfGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// An entry unlinked while open elsewhere is no longer reached through the
// directory: what is written to it afterwards is nobody's concern here.
constexpr std::uint32_t watchedEvents = contentEvents | nameEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;

// Watches are counted per user and shared with every other program (editors
// want many): this process takes at most a quarter of them. Beyond that,
// directories go unwatched and are asked about as before.
std::size_t watchBudget() {
  std::size_t limit = 8192;  // the kernel's old default
  std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
  return limit / 4;
}

}  // namespace

struct DirectoryWatches::Hub {
  struct Subscriber {
    std::size_t keptNotices = 0;
    std::vector<Notice> notices;
    bool overflowed = false;
    std::map<int, int> watches;  // watch number → how many adds it answered
  };

  int fd = -1;
  std::size_t budget = 0;
  std::mutex lock;
  int lastSubscriber = 0;
  std::map<int, Subscriber> subscribers;
  std::map<int, std::set<int>> watchers;  // watch number → subscribers

  ~Hub() {
    if (fd >= 0) ::close(fd);
  }

  static std::shared_ptr<Hub> shared() {
    static std::mutex sharing;
    static std::weak_ptr<Hub> current;
    const std::lock_guard guard(sharing);
    if (auto hub = current.lock()) return hub;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    auto hub = std::make_shared<Hub>();
    hub->fd = fd;
    hub->budget = watchBudget();
    current = hub;
    return hub;
  }

  void post(Subscriber& subscriber, Notice notice) {
    if (subscriber.overflowed) return;  // what is kept is no longer trusted anyway
    if (subscriber.notices.size() >= subscriber.keptNotices) {
      subscriber.overflowed = true;
      subscriber.notices.clear();
      return;
    }
    subscriber.notices.push_back(std::move(notice));
  }

  // Forgets a watch for everybody; the kernel's watch is ended too when it
  // still runs (a renamed directory's would follow it to its new place).
  void end(int watch, bool inKernel) {
    const auto found = watchers.find(watch);
    if (found == watchers.end()) return;
    for (const int id : found->second) subscribers[id].watches.erase(watch);
    watchers.erase(found);
    if (inKernel) ::inotify_rm_watch(fd, watch);
  }

  // `id` no longer listens to `watch`; the last to leave ends it.
  void leave(int watch, int id) {
    const auto found = watchers.find(watch);
    if (found == watchers.end()) return;
    found->second.erase(id);
    if (!found->second.empty()) return;
    watchers.erase(found);
    ::inotify_rm_watch(fd, watch);
  }

  void dispatch(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      for (auto& [id, subscriber] : subscribers) {
        subscriber.overflowed = true;
        subscriber.notices.clear();
      }
      return;
    }
    const auto found = watchers.find(event.wd);
    if (found == watchers.end()) return;  // ended already: our own removal, or a gone one
    Notice notice{event.wd, Notice::Kind::changed, {}};
    // The kernel pads a name with zero bytes up to `len`.
    if (event.len > 0) notice.name.assign(event.name, ::strnlen(event.name, event.len));
    if (event.mask & selfGoneEvents) {
      notice.kind = Notice::Kind::gone;
      notice.name.clear();
    } else if (event.mask & nameEvents) {
      notice.kind = Notice::Kind::namesChanged;
    }
    for (const int id : found->second) post(subscribers[id], notice);
    if (notice.kind == Notice::Kind::gone) end(event.wd, (event.mask & IN_IGNORED) == 0);
  }

  void readPending() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (at > count) break;
        dispatch(*event);
      }
    }
  }
};

std::optional<DirectoryWatches> DirectoryWatches::subscribe(std::size_t keptNotices) {
  auto hub = Hub::shared();
  if (!hub) return std::nullopt;
  const std::lock_guard guard(hub->lock);
  const int id = ++hub->lastSubscriber;
  hub->subscribers[id].keptNotices = keptNotices;
  return DirectoryWatches(hub, id);
}

DirectoryWatches::DirectoryWatches(DirectoryWatches&& other) noexcept
    : hub_(std::move(other.hub_)), subscriber_(other.subscriber_) {}

DirectoryWatches& DirectoryWatches::operator=(DirectoryWatches&& other) noexcept {
  if (this != &other) {
    DirectoryWatches ended(std::move(*this));
    hub_ = std::move(other.hub_);
    subscriber_ = other.subscriber_;
  }
  return *this;
}

DirectoryWatches::~DirectoryWatches() {
  if (!hub_) return;
  const std::lock_guard guard(hub_->lock);
  const auto found = hub_->subscribers.find(subscriber_);
  if (found == hub_->subscribers.end()) return;
  for (const auto& [watch, count] : found->second.watches) hub_->leave(watch, subscriber_);
  hub_->subscribers.erase(found);
}

std::optional<int> DirectoryWatches::add(const std::string& path, bool followingLinks) {
  if (!hub_) return std::nullopt;
  const std::lock_guard guard(hub_->lock);
  const std::uint32_t mask = watchedEvents | IN_ONLYDIR | (followingLinks ? 0 : IN_DONT_FOLLOW);
  const int watch = ::inotify_add_watch(hub_->fd, path.c_str(), mask);
  if (watch < 0) return std::nullopt;
  if (!hub_->watchers.contains(watch) && hub_->watchers.size() >= hub_->budget) {
    ::inotify_rm_watch(hub_->fd, watch);
    return std::nullopt;
  }
  ++hub_->subscribers[subscriber_].watches[watch];
  hub_->watchers[watch].insert(subscriber_);
  return watch;
}

void DirectoryWatches::remove(int watch) {
  if (!hub_) return;
  const std::lock_guard guard(hub_->lock);
  auto& mine = hub_->subscribers[subscriber_].watches;
  const auto found = mine.find(watch);
  if (found == mine.end() || --found->second > 0) return;
  mine.erase(found);
  hub_->leave(watch, subscriber_);
}

DirectoryWatches::Drained DirectoryWatches::drain() {
  if (!hub_) return {};
  const std::lock_guard guard(hub_->lock);
  hub_->readPending();
  auto& subscriber = hub_->subscribers[subscriber_];
  Drained drained{std::move(subscriber.notices), subscriber.overflowed};
  subscriber.notices.clear();
  subscriber.overflowed = false;
  return drained;
}

}  // namespace vessamire::platform
