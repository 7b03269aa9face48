#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "Platform/StandardStreams.h"
#include "ThreadCalls.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace standardStreamsTests {

std::atomic<int> interruptions{0};
void countInterruption(int) { ++interruptions; }

// A SIGUSR1 handler installed without SA_RESTART, so a blocked read or
// write that the signal reaches returns EINTR (or a partial count).
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

  // Waits until `thread` sits in the system call `number`, then interrupts
  // it and waits for the handler to have run. Does nothing once the thread
  // has ended.
  void interruptIn(std::thread& thread, const std::atomic<pid_t>& tid, long number) {
    for (;;) {
      const auto call = tid == 0 ? std::optional<long>(-1) : testing::currentSystemCall(tid);
      if (!call) return;
      if (*call == number) break;
      std::this_thread::yield();
    }
    const int before = interruptions;
    ::pthread_kill(thread.native_handle(), SIGUSR1);
    while (interruptions == before) std::this_thread::yield();
  }

 private:
  struct sigaction previous_ {};
};

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  void closeEnd(int index) {
    ::close(ends[index]);
    ends[index] = -1;
  }
  int ends[2] = {-1, -1};
};

TEST(StandardStreams, ReadsOnAfterInterruptions) {
  InterruptingSignal signal;
  Pipe pipe;
  std::atomic<pid_t> tid{0};
  platform::BoundedInput input;
  std::thread reader([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    input = platform::readBounded(pipe.ends[0], 100, 4);
  });
  for (int i = 0; i < 3; ++i) signal.interruptIn(reader, tid, SYS_read);
  ASSERT_EQ(::write(pipe.ends[1], "hello world", 11), 11);
  pipe.closeEnd(1);
  reader.join();
  EXPECT_FALSE(input.failed);
  EXPECT_FALSE(input.reachedLimit);
  EXPECT_EQ(input.bytes, "hello world");
}

TEST(StandardStreams, StopsAtTheLimitInChunks) {
  Pipe pipe;
  ASSERT_EQ(::write(pipe.ends[1], "abcdefghij", 10), 10);
  const auto input = platform::readBounded(pipe.ends[0], 7, 3);
  EXPECT_EQ(input.bytes, "abcdefg");
  EXPECT_TRUE(input.reachedLimit);
  char rest[8] = {};
  EXPECT_EQ(::read(pipe.ends[0], rest, sizeof rest), 3);
  EXPECT_EQ(std::string(rest), "hij");
}

TEST(StandardStreams, ReportsAFailedRead) {
  Pipe pipe;
  const auto input = platform::readBounded(pipe.ends[1], 10, 4);  // the writing end cannot be read
  EXPECT_TRUE(input.failed);
}

TEST(StandardStreams, WritesOnAfterInterruptions) {
  InterruptingSignal signal;
  Pipe pipe;
  const std::string bytes(1'048'576, 'x');  // far more than the pipe holds
  std::atomic<pid_t> tid{0};
  bool written = false;
  std::thread writer([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    written = platform::writeAll(pipe.ends[1], bytes);
    pipe.closeEnd(1);  // a writer that gives up early ends the reading below
  });
  for (int i = 0; i < 3; ++i) signal.interruptIn(writer, tid, SYS_write);
  std::string received;
  char buffer[65536];
  while (received.size() < bytes.size()) {
    const ssize_t count = ::read(pipe.ends[0], buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
  }
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(received, bytes);
}

TEST(StandardStreams, ReportsAFailedWrite) {
  Pipe pipe;
  EXPECT_FALSE(platform::writeAll(pipe.ends[0], "x"));  // the reading end cannot be written
  EXPECT_TRUE(platform::writeAll(pipe.ends[0], ""));
}

}  // namespace standardStreamsTests
}  // namespace
}  // namespace vessamire
