/*
 * Runs programs with their standard input and output on pipes, and offers helpers to fork, reap,
 * limit and set up files and terminals for tests. The SpawnedProcess constructor starts the child
 * through exec.spawn, or through startAsUser when a user is given; either way an errno comes back,
 * 0 meaning started. Output then flows from output_ through pending_ to readLine. An exit status
 * can be collected just once, so wait records that in reaped_, which the destructor checks before
 * it kills. Pids from forkRunning have no such owner: the caller must reap them.
 */
#include "SpawnedProcess.h"

#include "ExecArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vessamire::testing {

namespace {
// The -1 makes a repeated call harmless; otherwise it could close an unrelated descriptor that got
// the same number.
void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}
}  // namespace

SpawnedProcess::SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments, Options options) {
  int toChild[2], fromChild[2];
  // Close-on-exec matters here: a child that kept the write end of its own input would never see
  // end of file. The copies made on 0 and 1 do not carry the flag.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  const ExecArguments exec(arguments, options.environment);
  int failure = 0;
  if (options.userID) {
    failure = startAsUser(program, exec, toChild[0], fromChild[1], options);
  } else {
    const auto spawned = exec.spawn(program, {.newSession = options.newSession,
                                              .terminal = options.controllingTerminal,
                                              .duplicates = {{toChild[0], 0}, {fromChild[1], 1}}});
    pid_ = spawned.pid;
    failure = spawned.error;
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  if (failure != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failure);
    // Reaps a child that was forked but could not exec; returns at once when there is no pid.
    wait();
    return;
  }
  started_ = true;
}

// posix_spawn cannot change the user: this child is forked, and after fork
// makes only async-signal-safe calls. Returns the errno of what failed.
int SpawnedProcess::startAsUser(const std::string& program, const ExecArguments& exec, int input, int output,
                                const Options& options) {
  // Reports from child to parent: a successful exec closes the write end, so the parent reads end
  // of file, while a failed step writes its errno first.
  int execCheck[2];
  if (::pipe2(execCheck, O_CLOEXEC) != 0) return errno;
  const char* terminal = options.controllingTerminal ? options.controllingTerminal->c_str() : nullptr;
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(execCheck[0]);
    ::close(execCheck[1]);
    return error;
  }
  if (child == 0) {
    ::dup2(input, 0);
    ::dup2(output, 1);
    int code = 0;
    if (options.newSession || terminal) {
      if (::setsid() < 0) code = errno;
    }
    if (code == 0 && terminal) {
      const int fd = ::open(terminal, O_RDWR);  // a session leader's first terminal becomes its own
      if (fd < 0) code = errno;
      else ::close(fd);
    }
    // Comes after the terminal is opened, which therefore happens with the parent's rights.
    // Setting real, effective and saved IDs together leaves none of the old ones to return to.
    if (code == 0 && ::setresuid(*options.userID, *options.userID, *options.userID) != 0) code = errno;
    // A successful exec does not return, so the lines below run only after a failure.
    if (code == 0) code = exec.execute(program);
    [[maybe_unused]] auto ignored = ::write(execCheck[1], &code, sizeof code);
    ::_exit(127);
  }
  pid_ = child;
  ::close(execCheck[1]);
  // The parent's own write end has to be closed by now, or a read here would never reach end of
  // file.
  return execFailure(execCheck[0]).value_or(0);
}

SpawnedProcess::~SpawnedProcess() {
  // Killing first keeps the wait below from blocking on a child that would not end by itself.
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
  closeIfOpen(input_);
  wait();
  closeIfOpen(output_);
}

// Serves lines from pending_ before reading more: after "ab\ncd" arrives, it returns "ab" and
// keeps "cd" until a newline follows. None means end of file or a read error.
std::optional<std::string> SpawnedProcess::readLine() {
  for (;;) {
    if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    char buffer[4096];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(count));
  }
}

void SpawnedProcess::closeInput() { closeIfOpen(input_); }

// Gives the exit code, or -1 when there is no child, it was already reaped, or a signal ended it.
int SpawnedProcess::wait() {
  if (pid_ <= 0 || reaped_) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copyExecutable(const std::string& source, const std::string& destination) {
  std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
  // Resolves symbolic links first, so the copy is made from the real file.
  std::filesystem::copy_file(std::filesystem::canonical(source), destination,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(destination, std::filesystem::perms(0755));
}

std::string currentExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

ScopedUmask::ScopedUmask(unsigned mask) : previous_(::umask(static_cast<mode_t>(mask))) {}
ScopedUmask::~ScopedUmask() { ::umask(static_cast<mode_t>(previous_)); }

PseudoTerminal::PseudoTerminal() {
  // O_NOCTTY keeps the terminal from becoming the calling process's own controlling terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  char name[128] = {};
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    closeIfOpen(master_);
    return;
  }
  slave_ = name;
}

PseudoTerminal::~PseudoTerminal() { closeIfOpen(master_); }

int forkRunning(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and static destructors the child inherited from the test
  // program.
  if (child == 0) ::_exit(body());
  return child;
}

std::optional<int> reapIfExited(int pid) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child exists but has not changed state.
  if (done == 0) return std::nullopt;
  if (done < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int reap(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int reapKillingSignal(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // 0 stands for a normal exit, as no signal has that number.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Changes the whole calling process for good, so it belongs in a forked child. A write past the
// limit raises SIGXFSZ, whose handler turns it into SIGKILL, giving the process no chance to clean
// up.
void killWhenAFileGrowsPast(size_t bytes) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action {};
  action.sa_handler = [](int) { ::kill(::getpid(), SIGKILL); };
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
  const rlimit size{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(RLIMIT_FSIZE, &size);
}

StartingGun::StartingGun() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    read_ = ends[0];
    write_ = ends[1];
  }
}

StartingGun::~StartingGun() {
  closeIfOpen(read_);
  closeIfOpen(write_);
}

// The start is the end of the pipe: every waiting child's read returns.
void StartingGun::await() {
  // Each waiting child drops its inherited write end first; the read returns only once no process
  // holds one, which fire brings about in the parent.
  closeIfOpen(write_);
  char byte;
  while (::read(read_, &byte, 1) < 0 && errno == EINTR) {
  }
}

void StartingGun::fire() { closeIfOpen(write_); }

bool isSuperUser() { return ::geteuid() == 0; }

bool changeOwner(const std::string& path, unsigned userID) {
  // Acts on a symbolic link itself, not its target; -1 leaves the group unchanged.
  return ::lchown(path.c_str(), static_cast<uid_t>(userID), static_cast<gid_t>(-1)) == 0;
}

bool changeMode(const std::string& path, unsigned mode) { return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }

bool makeSymbolicLink(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str()) == 0;
}

}  // namespace vessamire::testing
