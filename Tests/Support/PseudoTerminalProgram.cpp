/*
 * Runs a program on the slave end of a pseudo-terminal while a reader thread drains the master end
 * into output_. The reader and the waiting methods share output_, ended_ and stopping_ under
 * lock_, and changed_ wakes the waiters when output arrives or the terminal ends. pid_ and reaped_
 * are used without the lock, so they belong to the test's own thread. waitForExit() first reaps
 * the process, then waits for the reader to finish, so that output() is complete afterwards.
 */
#include "PseudoTerminalProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ExecArguments.h"
#include "SpawnedProcess.h"

namespace vessamire::testing {

namespace {

// Resets the descriptor to -1, so closing the same end again does nothing.
void closeTerminalEnd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool setSize(int fd, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return ::ioctl(fd, TIOCSWINSZ, &size) == 0;
}

}  // namespace

PseudoTerminalProgram::PseudoTerminalProgram(const std::string& program, const std::vector<std::string>& arguments,
                                             Options options) {
  // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    closeTerminalEnd(master_);
    return;
  }
  // The parent holds the terminal open until the program has it, so that
  // the reader never sees a terminal nobody holds before the program ran.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (slave < 0 || ::tcgetattr(slave, &modes) != 0) {
    ADD_FAILURE() << "cannot open " << name << ": " << std::strerror(errno);
    closeTerminalEnd(slave);
    return;
  }
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  if (::tcsetattr(slave, TCSANOW, &modes) != 0 || !setSize(master_, options.columns, options.rows)) {
    ADD_FAILURE() << "cannot set up " << name << ": " << std::strerror(errno);
  }
  // The program leads a session of its own, the terminal its controlling
  // terminal and its standard streams, no signal blocked.
  const ExecArguments exec(arguments, options.environment);
  const auto spawned =
      exec.spawn(program, {.terminal = name, .duplicates = {{0, 1}, {0, 2}}, .clearSignalMask = true});
  // From here on only the program and what it starts hold the slave end, so their letting go of it
  // is what ends the reader.
  closeTerminalEnd(slave);
  if (spawned.error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned.error);
    // With no process to reap and no reader to set ended_, awaitOutput() can return false at once
    // instead of waiting out its deadline.
    reaped_ = true;
    ended_ = true;
    return;
  }
  pid_ = spawned.pid;
  reader_ = std::thread([this] { read(); });
  started_ = true;
}

PseudoTerminalProgram::~PseudoTerminalProgram() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
  {
    // A process the program left behind may still hold the terminal, so the reader is told to stop
    // rather than left to wait for its end. It is joined before master_ closes because it polls
    // and reads that descriptor.
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  if (reader_.joinable()) reader_.join();
  closeTerminalEnd(master_);
}

// Reads until nobody holds the terminal any more (the master then reads
// EIO, after everything written before), or until asked to stop.
void PseudoTerminalProgram::read() {
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (stopping_) return;
    }
    pollfd watched{master_, POLLIN, 0};
    // The 20 ms limit brings a silent terminal's reader back to look at stopping_.
    const int ready = ::poll(&watched, 1, 20);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    std::lock_guard guard(lock_);
    output_.append(buffer, static_cast<size_t>(count));
    changed_.notify_all();
  }
  std::lock_guard guard(lock_);
  ended_ = true;
  changed_.notify_all();
}

std::string PseudoTerminalProgram::output() const {
  std::lock_guard guard(lock_);
  return output_;
}

bool PseudoTerminalProgram::awaitOutput(const std::function<bool(const std::string& output)>& condition) {
  std::unique_lock guard(lock_);
  // One deadline for the whole wait: output that keeps arriving without meeting the condition does
  // not extend it.
  const auto until = std::chrono::steady_clock::now() + testing::patience;
  for (;;) {
    // Runs with lock_ held, so a condition that calls output() on this object would deadlock.
    if (condition(output_)) return true;
    if (ended_) return false;
    if (changed_.wait_until(guard, until) == std::cv_status::timeout) return condition(output_);
  }
}

bool PseudoTerminalProgram::awaitOutput(std::string_view text, size_t from) {
  // `from` lets a test skip what it has already seen: with "ready ready" and from 1, only the
  // second "ready", at byte 6, matches.
  return awaitOutput(
      [&](const std::string& output) { return output.size() >= from && output.find(text, from) != std::string::npos; });
}

void PseudoTerminalProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(master_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ADD_FAILURE() << "cannot type on the terminal: " << std::strerror(errno);
      return;
    }
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

void PseudoTerminalProgram::resize(int columns, int rows) {
  if (!setSize(master_, columns, rows)) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void PseudoTerminalProgram::signal(int number) {
  if (pid_ > 0 && !reaped_ && ::kill(pid_, number) != 0) ADD_FAILURE() << "kill: " << std::strerror(errno);
}

PseudoTerminalProgram::LineModes PseudoTerminalProgram::lineModes() const {
  termios modes{};
  // The master reads the terminal's modes even after the program let go of it.
  if (::tcgetattr(master_, &modes) != 0) {
    ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
    return {};
  }
  return {(modes.c_lflag & ECHO) != 0, (modes.c_lflag & ICANON) != 0};
}

// Polls for the exit every 10 ms. Past the deadline the process is killed and reaped, and `status`
// stays empty, which tells a timeout from the -1 of a program that a signal ended earlier.
std::optional<int> PseudoTerminalProgram::waitForExit(std::chrono::seconds patience) {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + patience;
  std::optional<int> status;
  while (!(status = reapIfExited(pid_))) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      reap(pid_);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Keeps signal() and the destructor from sending a signal to a pid the system may have given to
  // another process.
  reaped_ = true;
  std::unique_lock guard(lock_);
  // The parameter hides the global patience, hence the qualified name. If something still holds
  // the terminal when this time is up, the status is returned all the same.
  changed_.wait_until(guard, std::chrono::steady_clock::now() + testing::patience, [&] { return ended_; });
  return status;
}

}  // namespace vessamire::testing
