/*
 * Each pass of runOnce sleeps in poll on the wake pipe and the watched descriptor, then runs
 * posted tasks, the input handler and due timers, in that order. Other threads share only posted_,
 * guarded by mutex_, and the pipe; timers and the watched descriptor have no lock and belong to
 * the loop's thread.
 */
#include "MainLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lumbra {

MainLoop::MainLoop() {
  // Without a pipe both ends stay -1: poll skips the negative descriptor, and posted tasks wait
  // until the loop next wakes for another reason.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

MainLoop::~MainLoop() {
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void MainLoop::post(Task task) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = posted_.empty();
    posted_.push_back(std::move(task));
  }
  // One byte per batch is enough: the loop takes every posted task at once.
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  if (wasEmpty && wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }
}

void MainLoop::after(Clock::duration delay, Task task) { timers_.emplace(Clock::now() + delay, std::move(task)); }

void MainLoop::watch(int fd, Task onReadable) {
  watched_ = fd;
  onReadable_ = std::move(onReadable);
}

void MainLoop::runOnce(Clock::duration limit) {
  const Clock::time_point now = Clock::now();
  Clock::duration wait = limit;
  // An overdue timer gives a negative difference, raised to zero because poll treats a negative
  // timeout as endless.
  if (!timers_.empty()) wait = std::min(wait, std::max(Clock::duration::zero(), timers_.begin()->first - now));
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) wait = Clock::duration::zero();
  }
  // Rounded up, so a timer is never woken for before it is due.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  pollfd fds[2] = {{wake_[0], POLLIN, 0}, {watched_, POLLIN, 0}};
  const nfds_t count = watched_ >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(milliseconds, 60'000)));
  // An interrupted wait carries on, so posted tasks and due timers still run.
  if (ready < 0 && errno != EINTR) return;

  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    char drain[64];
    // The pipe is non-blocking, so the read fails once it is empty and the loop ends.
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
  }
  std::vector<Task> tasks;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch lets tasks run without the lock: a task may call post itself, and what it
    // posts runs in the next pass.
    tasks.swap(posted_);
  }
  for (Task& task : tasks) task();

  // Any event counts, not just POLLIN, so a hang-up or an error also reaches the handler.
  if (ready > 0 && count == 2 && fds[1].revents != 0 && onReadable_) onReadable_();

  // Read once, so a timer that sets itself again with a positive delay cannot keep this loop going
  // for ever.
  const Clock::time_point due = Clock::now();
  while (!timers_.empty() && timers_.begin()->first <= due) {
    // Moved out and erased before it runs, because the task may add timers and change which one is
    // first.
    Task task = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    task();
  }
}

void MainLoop::run() {
  for (;;) runOnce(std::chrono::seconds(60));
}

}  // namespace lumbra
