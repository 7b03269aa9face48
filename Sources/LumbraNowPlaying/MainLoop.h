// The streamer's main queue: one thread runs every task, timer and input
// handler in turn, so the streamer's state needs no lock. Other threads
// hand it work with `post`, which wakes it through a descriptor of its own.
// One input descriptor can be watched; timers fire no earlier than asked.
//
//   MainLoop loop;
//   loop.after(std::chrono::milliseconds(150), [&] { report(); });
//   loop.run();  // never returns; the tasks end the process
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace lumbra {

class MainLoop {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // From any thread: runs `task` on the loop's thread, in posting order.
  void post(Task task);
  // On the loop's thread: runs `task` once, `delay` from now.
  void after(Clock::duration delay, Task task);
  // On the loop's thread: calls `onReadable` whenever `fd` is readable,
  // has reached its end, failed or is not open.
  void watch(int fd, Task onReadable);

  // Waits until something is due (at most `limit`) and runs it.
  void runOnce(Clock::duration limit);
  [[noreturn]] void run();

 private:
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<Task> posted_;
  std::multimap<Clock::time_point, Task> timers_;
  int watched_ = -1;
  Task onReadable_;
};

}  // namespace lumbra
