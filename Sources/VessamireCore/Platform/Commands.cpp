/*
 * Spawns a program in its own process group and serves its pipes from one poll loop until it is
 * done. runCommand first builds the exec vectors and pipes, then spawns, closes its copies of the
 * child's ends and makes its own ends non-blocking. Each pass of the loop sends the signals that
 * are due, checks whether the leader has ended, waits, and then moves bytes with drain and feed.
 * The leader stays a zombie while the loop runs and is reaped only after the last group signal,
 * because its pid is also the group id.
 */
#include "Platform/Commands.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "Platform/ChildPipe.h"
#include "Platform/UnixSockets.h"

extern char** environ;

namespace vessamire::platform {

const CommandRequest::Timing CommandRequest::Timing::standard{};

namespace {

using Clock = std::chrono::steady_clock;
using sockets::Descriptor;

// Without a pidfd the exit is noticed by checking this often.
constexpr int exitCheckMilliseconds = 10;

// The spawn call takes C strings, which end at the first NUL; such a text would be cut short
// silently.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Writing into a pipe whose reader is gone raises SIGPIPE in the writing
// thread. It is blocked here for the call; one raised meanwhile is taken
// back before the mask is restored, unless one was pending already.
class BlockedBrokenPipeSignal {
 public:
  BlockedBrokenPipeSignal() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    // Remembered so that the destructor leaves a signal alone that was pending before this object
    // existed.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BlockedBrokenPipeSignal() {
    if (!wasPending_) {
      sigset_t pending;
      sigemptyset(&pending);
      ::sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec immediately{0, 0};
        // A zero timeout takes the pending signal without waiting; only an interrupted call is
        // repeated.
        while (::sigtimedwait(&set_, nullptr, &immediately) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BlockedBrokenPipeSignal(const BlockedBrokenPipeSignal&) = delete;
  BlockedBrokenPipeSignal& operator=(const BlockedBrokenPipeSignal&) = delete;

 private:
  sigset_t set_;
  sigset_t previous_;
  bool wasPending_ = false;
};

// NaN and negative values count as zero; values beyond `longest` as none.
std::optional<Clock::duration> checkedSeconds(double seconds, double longest) {
  // Written as a negated comparison because every comparison with NaN is false, so NaN lands here
  // too.
  if (!(seconds >= 0)) seconds = 0;
  // With the standard limit of 1e9 seconds the cast below stays in range: 1e18 nanoseconds fit a
  // signed 64-bit count, which ends near 9.2e18.
  if (!(seconds <= longest)) return std::nullopt;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The argument and environment vectors as the spawn call wants them.
struct ExecVectors {
  std::string executable;
  std::vector<std::string> texts;
  std::vector<std::string> environmentTexts;
  std::vector<char*> argv;
  std::vector<char*> envp;
  bool inheritEnvironment = true;

  char* const* environment() const { return inheritEnvironment ? environ : const_cast<char* const*>(envp.data()); }
};

std::optional<ExecVectors> execVectors(const CommandRequest& request) {
  ExecVectors vectors;
  vectors.executable = request.executable;
  if (holdsNul(vectors.executable)) return std::nullopt;
  // The child changes directory before it executes, so a relative path must be anchored here:
  // "bin/tool" called from /home/me becomes "/home/me/bin/tool". argv[0] keeps the path as given,
  // and if getcwd fails the path stays relative.
  if (request.workingDirectory && !vectors.executable.empty() && vectors.executable.front() != '/') {
    std::array<char, 4096> here{};
    if (::getcwd(here.data(), here.size()) != nullptr) {
      vectors.executable = std::string(here.data()) + "/" + vectors.executable;
    }
  }
  vectors.texts.push_back(request.executable);
  for (const auto& argument : request.arguments) {
    if (holdsNul(argument)) return std::nullopt;
    vectors.texts.push_back(argument);
  }
  if (request.environment) {
    vectors.inheritEnvironment = false;
    for (const auto& [name, value] : *request.environment) {
      if (holdsNul(name) || holdsNul(value)) return std::nullopt;
      vectors.environmentTexts.push_back(name + "=" + value);
    }
  }
  // Pointers are taken only once all the strings are in place: a push_back that reallocates would
  // move them, and short strings keep their characters inside the object.
  for (auto& text : vectors.texts) vectors.argv.push_back(text.data());
  vectors.argv.push_back(nullptr);
  for (auto& text : vectors.environmentTexts) vectors.envp.push_back(text.data());
  vectors.envp.push_back(nullptr);
  return vectors;
}

// Starts the program as the leader of a new process group; returns its pid
// or the spawn's error number.
Expected<pid_t, SystemFailure> spawn(const CommandRequest& request, const ExecVectors& vectors,
                                     std::optional<int> inputReadEnd, int outputWriteEnd,
                                     std::optional<int> errorWriteEnd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (inputReadEnd) {
    posix_spawn_file_actions_adddup2(&actions, *inputReadEnd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outputWriteEnd, 1);
  if (errorWriteEnd) {
    posix_spawn_file_actions_adddup2(&actions, *errorWriteEnd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // File actions run in the order they were added. The pipe ends, all at 3 or above, must be
  // duplicated onto 0 to 2 before this closes them.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (request.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory->c_str());

  sigset_t everySignal;
  sigset_t noSignal;
  sigfillset(&everySignal);
  sigemptyset(&noSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // Group 0 means a new group whose id is the child's own pid, which runCommand relies on when it
  // signals -group.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Ignored signals and the signal mask survive an exec. Without these two settings the child
  // would start with SIGPIPE blocked, as runCommand blocks it around the spawn.
  posix_spawnattr_setsigdefault(&attributes, &everySignal);
  posix_spawnattr_setsigmask(&attributes, &noSignal);

  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  const int error = ::posix_spawn(&pid, vectors.executable.c_str(), &actions, &attributes,
                                  const_cast<char* const*>(vectors.argv.data()), vectors.environment());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return SystemFailure{"posix_spawn", error};
  return pid;
}

// When no pidfd can be had, the result is not open and runCommand falls back to checking every
// exitCheckMilliseconds.
Descriptor openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return Descriptor{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
#else
  (void)pid;
  return Descriptor{};
#endif
}

// True once the child has ended; it stays unreaped.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  info.si_pid = 0;
  // With WNOHANG, waitid also returns 0 when nothing has ended, so si_pid tells the two cases
  // apart. WNOWAIT leaves the zombie, and with it the group id, in place.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Blocks until the child ends. Afterwards the pid may be reused, so no signal may be sent to the
// group from then on.
siginfo_t reap(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
  }
  return info;
}

// Reads what is available without waiting; closes the descriptor at end of
// file or on an error other than "try again".
void drain(Descriptor& output, std::string& into) {
  std::array<char, 65536> buffer;
  // Needs a non-blocking descriptor; on a blocking one, read would wait here instead of reporting
  // EAGAIN.
  while (output.isOpen()) {
    const ssize_t count = ::read(output.get(), buffer.data(), buffer.size());
    if (count > 0) {
      into.append(buffer.data(), static_cast<size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      output.reset();
    }
  }
}

// Writes what the pipe takes now; closes it when everything is written or
// the reader is gone.
void feed(Descriptor& input, std::string_view bytes, size_t& written) {
  // `written` carries the position between calls: if the pipe takes 65,536 of 100,000 bytes, the
  // next call offers the remaining 34,464. Empty input skips the loop and closes the pipe at once,
  // so the child sees end of file.
  while (input.isOpen() && written < bytes.size()) {
    const ssize_t count = ::write(input.get(), bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      input.reset();
    }
  }
  input.reset();
}

int millisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
  if (deadline <= now) return 0;
  // Rounded up, since 0.4 ms cut down to 0 would make the loop spin until the deadline. The cap of
  // one minute keeps the value within int; the caller simply computes the rest on its next pass.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return wait > 60'000 ? 60'000 : static_cast<int>(wait);
}

}  // namespace

Expected<FinishedCommand, SystemFailure> runCommand(const CommandRequest& request) {
  auto vectors = execVectors(request);
  if (!vectors) return SystemFailure{"posix_spawn", EINVAL};
  if (request.workingDirectory && holdsNul(*request.workingDirectory)) return SystemFailure{"posix_spawn", EINVAL};

  std::optional<ChildPipe> input;
  if (request.input) {
    auto made = makeChildPipe();
    if (!made) return made.error();
    input = std::move(made).value();
  }
  auto output = makeChildPipe();
  if (!output) return output.error();
  std::optional<ChildPipe> errors;
  if (request.capturesStandardError) {
    auto made = makeChildPipe();
    if (!made) return made.error();
    errors = std::move(made).value();
  }

  // Lives until the function returns, so it covers every write made by feed.
  BlockedBrokenPipeSignal quietPipes;
  const auto start = Clock::now();
  auto launched = spawn(request, *vectors, input ? std::optional<int>(input->readEnd.get()) : std::nullopt,
                        output->writeEnd.get(), errors ? std::optional<int>(errors->writeEnd.get()) : std::nullopt);
  if (!launched) return launched.error();
  const pid_t pid = *launched;
  // The group's id is the leader's pid; it stays ours until the leader is reaped.
  const pid_t group = pid;
  // As long as this process held a write end itself, reading the output would never reach end of
  // file.
  output->writeEnd.reset();
  Descriptor inputEnd;
  if (input) {
    // With this copy closed, a write fails once the child's side has no reader left, and feed then
    // stops.
    input->readEnd.reset();
    inputEnd = std::move(input->writeEnd);
    // Each end of a pipe has its own status flags, so the child's end stays blocking as programs
    // expect.
    sockets::setBlocking(inputEnd.get(), false);
  }
  Descriptor outputEnd = std::move(output->readEnd);
  sockets::setBlocking(outputEnd.get(), false);
  Descriptor errorEnd;
  if (errors) {
    errors->writeEnd.reset();
    errorEnd = std::move(errors->readEnd);
    sockets::setBlocking(errorEnd.get(), false);
  }
  Descriptor pidfd = openPidfd(pid);

  const auto timeout = checkedSeconds(request.timeout, request.timing.longestTimeout);
  // A grace beyond the longest timeout counts as zero, unlike such a timeout, which means no
  // deadline.
  const auto grace = checkedSeconds(request.timing.killGrace, request.timing.longestTimeout).value_or(Clock::duration{});
  // Both deadlines exist together or not at all: one flag says which, and the
  // points themselves are always plain values.
  const bool timed = timeout.has_value();
  const Clock::time_point termAt = start + timeout.value_or(Clock::duration{});
  // A timeout of 5 with the standard grace gives SIGTERM at 5 s and SIGKILL at 6 s after the
  // start. With no grace both are sent in the same pass.
  const Clock::time_point killAt = termAt + grace;

  FinishedCommand finished;
  const std::string_view bytes = request.input ? std::string_view(*request.input) : std::string_view();
  size_t written = 0;
  bool leaderEnded = false;
  bool killSent = false;
  for (;;) {
    const auto now = Clock::now();
    if (timed && !finished.timeoutExpired && now >= termAt) {
      ::kill(-group, SIGTERM);
      finished.timeoutExpired = true;
    }
    if (timed && !killSent && now >= killAt) {
      ::kill(-group, SIGKILL);
      killSent = true;
    }
    if (!leaderEnded) leaderEnded = hasEnded(pid);
    // Unwritten input does not hold the loop, as a program may end without reading it. Open output
    // does, because descendants may still be writing after the leader has ended.
    if (killSent || (leaderEnded && !outputEnd.isOpen() && !errorEnd.isOpen())) break;

    std::array<pollfd, 4> watched{};
    nfds_t count = 0;
    // A closed descriptor gets no slot and yields null, which the checks after poll skip. The four
    // slots suffice for output, errors, input and pidfd, and the fixed array keeps the returned
    // pointers valid.
    const auto watch = [&](const Descriptor& fd, short events) -> pollfd* {
      if (!fd.isOpen()) return nullptr;
      watched[count] = pollfd{fd.get(), events, 0};
      return &watched[count++];
    };
    pollfd* outputWatch = watch(outputEnd, POLLIN);
    pollfd* errorWatch = watch(errorEnd, POLLIN);
    pollfd* inputWatch = watch(inputEnd, POLLOUT);
    // A pidfd stays readable once its process has ended, so watching it further would make every
    // poll return at once.
    if (!leaderEnded) watch(pidfd, POLLIN);
    int wait = -1;
    if (timed && !finished.timeoutExpired) wait = millisecondsUntil(termAt, now);
    if (timed && finished.timeoutExpired) wait = millisecondsUntil(killAt, now);
    // Without a pidfd nothing wakes poll when the leader ends, so an endless wait (-1) or one of
    // 5000 ms is cut to 10 ms.
    if (!leaderEnded && !pidfd.isOpen() && (wait < 0 || wait > exitCheckMilliseconds)) wait = exitCheckMilliseconds;
    // An interrupted poll leaves every revents at 0, so the pass does nothing more and the loop
    // starts over.
    if (::poll(watched.data(), count, wait) < 0 && errno != EINTR) {
      // Nothing more can be watched; the group must not outlive the call.
      ::kill(-group, SIGKILL);
      break;
    }
    // Any event counts, not just POLLIN: a hang-up may come alone, and only the read that follows
    // finds end of file and closes the descriptor.
    if (outputWatch && outputWatch->revents != 0) drain(outputEnd, finished.standardOutput);
    if (errorWatch && errorWatch->revents != 0) drain(errorEnd, finished.standardError);
    if (inputWatch && inputWatch->revents != 0) feed(inputEnd, bytes, written);
  }

  drain(outputEnd, finished.standardOutput);
  drain(errorEnd, finished.standardError);
  const siginfo_t ending = reap(pid);
  // Picks up what was written between the drain above and the leader's end.
  drain(outputEnd, finished.standardOutput);
  drain(errorEnd, finished.standardError);
  // Deaths by signal with and without a core dump have different codes, and both count as
  // signalled. si_status holds the exit status or the signal number accordingly.
  if (ending.si_code == CLD_EXITED) {
    finished.ending = FinishedCommand::Ending::exited;
  } else {
    finished.ending = FinishedCommand::Ending::signalled;
  }
  finished.code = ending.si_status;
  return finished;
}

}  // namespace vessamire::platform
