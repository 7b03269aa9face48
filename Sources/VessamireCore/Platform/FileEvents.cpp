/*
 * Runs one background thread that sleeps in poll on two descriptors, one for inotify and one
 * eventfd used only to end it. Watches are added and removed from the callers' threads directly on
 * the inotify descriptor, while the reader turns the kernel's records into handler calls.
 * Destruction sets the flag, wakes the thread, joins it and only then closes the descriptors.
 */
#include "Platform/FileEvents.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vessamire::platform {

namespace {
constexpr uint32_t fileEventsWatchedEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// IN_UNMOUNT is absent from the requested mask because the kernel sends it unasked. Unlinking a
// file that is still open or has another hard link raises IN_ATTRIB instead, so it is heard as
// `changed`.
constexpr uint32_t goneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

FileEvents::FileEvents(Handler handler) : handler_(std::move(handler)) {
  notifyDescriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wakeDescriptor_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (notifyDescriptor_ >= 0 && wakeDescriptor_ >= 0) reader_ = std::thread([this] { run(); });
}

FileEvents::~FileEvents() {
  // Set before the write, so the woken reader finds it true. The join below means the object must
  // not be destroyed from inside its own handler.
  stopping_ = true;
  if (wakeDescriptor_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeDescriptor_, &one, sizeof one);
  }
  if (reader_.joinable()) reader_.join();
  if (notifyDescriptor_ >= 0) ::close(notifyDescriptor_);
  if (wakeDescriptor_ >= 0) ::close(wakeDescriptor_);
}

std::optional<int> FileEvents::add(const std::string& path) {
  if (notifyDescriptor_ < 0) return std::nullopt;
  // The reader may deliver an event for this number before the caller has received it from `add`.
  const int watch = ::inotify_add_watch(notifyDescriptor_, path.c_str(), fileEventsWatchedEvents | IN_MASK_ADD);
  if (watch < 0) return std::nullopt;
  return watch;
}

void FileEvents::remove(int watch) {
  if (notifyDescriptor_ >= 0) ::inotify_rm_watch(notifyDescriptor_, watch);
}

void FileEvents::run() {
  // The records are read in place through a cast, so the buffer needs their alignment.
  alignas(inotify_event) char buffer[16384];
  pollfd descriptors[2] = {{notifyDescriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}};
  while (!stopping_) {
    if (::poll(descriptors, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopping_ || (descriptors[1].revents & POLLIN)) return;
    for (;;) {
      const ssize_t count = ::read(notifyDescriptor_, buffer, sizeof buffer);
      // The descriptor does not block: a failing read (EAGAIN) means the queue is drained, and
      // control returns to poll.
      if (count <= 0) break;
      for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Records vary in length: the fixed part is followed by `len` bytes of name, zero when
        // there is none. Advancing before the checks lets `continue` move on to the next record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // A removed watch says so with IN_IGNORED alone: that is our own doing,
        // or follows a delete or rename already reported.
        if (event->mask == IN_IGNORED) continue;
        if (event->mask & IN_Q_OVERFLOW) {
          handler_(-1, Kind::overflowed);
          continue;
        }
        handler_(event->wd, (event->mask & goneEvents) ? Kind::gone : Kind::changed);
      }
    }
  }
}

}  // namespace vessamire::platform
