/*
 * Starts one child with its standard streams on files in a temporary directory, collects its exit
 * status once and reads the files back on request. When the start fails, pid_ stays -1, and wait()
 * and the destructor then leave processes alone. wait() blocks in waitpid while a Failsafe thread
 * stands by to kill the child once the time is up.
 */
#include "ProgramRun.h"

#include "ExecArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace vessamire::testing {

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

int openOrFail(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
  return fd;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input, Options options) {
  input_ = openOrFail(files_.write("input", input), O_RDONLY);
  const int output = openOrFail(files_ / "output", O_WRONLY | O_CREAT | O_TRUNC);
  const int error = openOrFail(files_ / "error", O_WRONLY | O_CREAT | O_TRUNC);
  int closedPipe[2] = {-1, -1};
  if (options.closedOutput && ::pipe2(closedPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  // With the reading end gone before the program starts, its first write already meets a broken
  // pipe.
  if (closedPipe[0] >= 0) ::close(closedPipe[0]);

  const ExecArguments exec(arguments, options.environment);
  const int standardOutput = options.closedOutput ? closedPipe[1] : output;
  const auto spawned = exec.spawn(program, {.duplicates = {{input_, 0}, {standardOutput, 1}, {error, 2}}});
  // Only the parent's copies close here; input_ stays open for inputConsumed().
  for (int fd : {output, error, closedPipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (spawned.error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned.error);
    return;
  }
  pid_ = spawned.pid;
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  if (input_ >= 0) ::close(input_);
}

int ProgramRun::wait(std::chrono::seconds failsafe) {
  if (pid_ <= 0 || reaped_) return status_;
  Failsafe guard(pid_, failsafe);
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  // Joins the failsafe's thread, so fired() can no longer change when it is read next.
  guard.cancel();
  killed_ = guard.fired();
  reaped_ = true;
  // A program that calls exit(3) gives 3; one ended by SIGKILL has no exit code and gives -1.
  status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

std::string ProgramRun::output() const { return fileBytes(files_ / "output"); }
std::string ProgramRun::error() const { return fileBytes(files_ / "error"); }

uint64_t ProgramRun::inputConsumed() const {
  // The child's descriptor 0 is a duplicate of input_ and shares its file offset: after the
  // program reads 10 bytes, the position here is 10.
  const off_t offset = ::lseek(input_, 0, SEEK_CUR);
  return offset < 0 ? 0 : static_cast<uint64_t>(offset);
}

struct Failsafe::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::atomic<bool> fired = false;
  std::thread thread;
};

Failsafe::Failsafe(int pid, std::chrono::seconds after) : state_(new State) {
  state_->thread = std::thread([state = state_, pid, after] {
    std::unique_lock lock(state->mutex);
    // False only when the time ran out uncancelled; the predicate also catches a cancel that came
    // before this wait began.
    if (!state->changed.wait_for(lock, after, [&] { return state->cancelled; })) {
      state->fired = true;
      ::kill(pid, SIGKILL);
    }
  });
}

Failsafe::~Failsafe() {
  cancel();
  delete state_;
}

void Failsafe::cancel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
  // A second cancel, as from the destructor after wait(), finds nothing left to join.
  if (state_->thread.joinable()) state_->thread.join();
}

bool Failsafe::fired() const { return state_->fired; }

}  // namespace vessamire::testing
