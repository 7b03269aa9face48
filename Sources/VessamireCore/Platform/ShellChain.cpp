/*
 * Spawns a shell and feeds its input pipe from a second thread while the calling thread sits in
 * waitpid. The two threads share a stop pipe that carries no bytes: closing its write end tells
 * the feeder to give up. The order at the end is fixed: wait for the shell, close the stop pipe,
 * join the feeder, then return.
 */
#include "Platform/ShellChain.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Platform/ChildPipe.h"
#include "Platform/UnixSockets.h"

extern char** environ;

namespace vessamire::platform {

namespace {

using sockets::Descriptor;

void writeAllUnlessStopped(int fd, std::string_view input, int stop) {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t count = ::write(fd, input.data() + written, input.size() - written);
    if (count > 0) {
      written += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    // Reached when the pipe is full. The stop pipe's closing shows up as POLLHUP, which poll
    // reports unasked, so any revents there ends the feeding. After EINTR both revents are still 0
    // and the write is tried again.
    pollfd watched[2] = {{fd, POLLOUT, 0}, {stop, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (watched[1].revents != 0) return;
  }
}

// Writes `input` into the non-blocking `fd` until it is all written, the
// reader is gone, or `stop` becomes readable, then closes `fd` so the reader
// sees the end of its input. SIGPIPE stays blocked in this thread, and one
// raised here is dropped with the thread.
void shellChainFeed(Descriptor fd, std::string_view input, int stop) {
  writeAllUnlessStopped(fd.get(), input, stop);
}

}  // namespace

Expected<ShellEnding, SystemFailure> runShellChain(const std::string& command, std::string_view input,
                                                   int outputFd) {
  if (command.find('\0') != std::string::npos) return SystemFailure{"posix_spawn", EINVAL};
  auto shellInput = makeChildPipe();
  if (!shellInput) return shellInput.error();
  Descriptor& readEnd = shellInput->readEnd;
  Descriptor& writeEnd = shellInput->writeEnd;
  int stopFds[2];
  if (::pipe2(stopFds, O_CLOEXEC) != 0) return SystemFailure{"pipe2", errno};
  Descriptor stopRead{stopFds[0]};
  Descriptor stopWrite{stopFds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, readEnd.get(), 0);
  // dup2 onto itself clears close-on-exec, so an output already on 1 stays.
  posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  // Must follow both dup2 actions, since it closes the descriptors they copy from.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t everySignal;
  sigset_t noSignal;
  sigfillset(&everySignal);
  sigemptyset(&noSignal);
  // Ignored signals and the blocked mask survive an exec, so without these flags the shell would
  // inherit a SIGPIPE set to SIG_IGN.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setsigdefault(&attributes, &everySignal);
  posix_spawnattr_setsigmask(&attributes, &noSignal);
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  std::string line = command;
  char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return SystemFailure{"posix_spawn", error};
  // While this copy stayed open, the feeder would never get EPIPE after the last reader had gone.
  readEnd.reset();

  // A blocking write on a full pipe would never return to the poll that watches for the stop.
  sockets::setBlocking(writeEnd.get(), false);
  // The thread borrows the caller's bytes and the raw stop descriptor; both outlive it because of
  // the join below.
  std::thread feeder([fd = std::move(writeEnd), input, stop = stopRead.get()]() mutable {
    shellChainFeed(std::move(fd), input, stop);
  });

  int status = 0;
  pid_t waited = -1;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Saved first, because the close and the join may change errno.
  const int waitError = errno;
  // Before the join: a background child that keeps the pipe open unread would otherwise leave the
  // feeder polling.
  stopWrite.reset();
  feeder.join();
  if (waited < 0) return SystemFailure{"waitpid", waitError};
  if (WIFSIGNALED(status)) return ShellEnding{ShellEnding::Kind::signalled, WTERMSIG(status)};
  return ShellEnding{ShellEnding::Kind::exited, WEXITSTATUS(status)};
}

}  // namespace vessamire::platform
