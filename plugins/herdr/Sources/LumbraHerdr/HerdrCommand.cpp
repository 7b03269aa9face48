#include "HerdrCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "ScratchDirectory.h"

namespace vessamire::herdr {

const HerdrCommand::Limits HerdrCommand::Limits::standard{};
const HerdrCommand::Timing HerdrCommand::Timing::standard{};

namespace {

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Starts the program with standard input from the null device, output and
// error into the capture files, and every signal at its default and
// unblocked (whatever this process ignores or blocks). Returns its pid, or
// the errno of the failed start.
struct Launch {
  pid_t pid = -1;
  int error = 0;
};

Launch launch(const std::string& executable, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment, const ScratchDirectory& scratch) {
  std::vector<std::string> argumentTexts{executable};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int error = posix_spawn_file_actions_init(&actions)) return {-1, error};
  if (int error = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return {-1, error};
  }
  sigset_t defaults, unblocked;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&unblocked);
  int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, scratch.outputFile(), 1);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, scratch.errorFile(), 2);
  if (!error) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (!error) error = posix_spawnattr_setsigmask(&attributes, &unblocked);
  if (!error) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (!error) error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error ? Launch{-1, error} : Launch{pid, 0};
}

enum class Ending { exited, signaled, timedOut, unknown };

struct Exit {
  Ending ending = Ending::unknown;
  int status = 0;  // the exit status when `exited`
};

// Waits under `lock` until `ended` or `seconds` pass; true once ended.
bool waitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, const bool& ended,
             double seconds) {
  const auto isEnded = [&] { return ended; };
  if (std::isnan(seconds) || seconds <= 0) return ended;
  if (seconds > 1e9) {
    changed.wait(lock, isEnded);
    return true;
  }
  const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  return changed.wait_for(lock, span, isEnded);
}

// Waits for the process until the time-out; one still running then gets
// SIGTERM, and SIGKILL after the grace period. Always reaps it. A watcher
// thread notices the exit without reaping (WNOWAIT), so the pid stays the
// process's own, and safe to signal, until this function reaps it.
Exit awaitExit(pid_t pid, double timeout, double grace) {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  std::thread watcher;
  try {
    watcher = std::thread([&] {
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> hold(mutex);
      ended = true;
      changed.notify_all();
    });
  } catch (const std::system_error&) {
    // Without a watcher there is no way to wait with a time-out: end it now.
    ::kill(pid, SIGKILL);
    ended = true;
  }
  bool timedOut = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (!waitFor(changed, lock, ended, timeout)) {
      timedOut = true;
      ::kill(pid, SIGTERM);
      if (!waitFor(changed, lock, ended, grace)) ::kill(pid, SIGKILL);
    }
  }
  if (watcher.joinable()) watcher.join();
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (timedOut) return {Ending::timedOut};
  if (reaped != pid) return {Ending::unknown};
  if (WIFEXITED(status)) return {Ending::exited, WEXITSTATUS(status)};
  return {Ending::signaled};
}

}  // namespace

Attempt<std::string> HerdrCommand::run(const std::vector<std::string>& arguments, const std::string& socket) const {
  Attempt<ScratchDirectory> made = ScratchDirectory::make();
  if (!made) return made.failure();
  // Declared before anything that may return, so it is removed last, once
  // the process has been reaped.
  ScratchDirectory scratch = std::move(made).value();

  // A NUL would cut an argument short on its way to the program (a pane id
  // from Herdr's reply could then name another pane): such a run is not
  // started at all.
  bool cut = holdsNul(executable_) || holdsNul(socket);
  for (const std::string& argument : arguments) cut = cut || holdsNul(argument);
  if (cut) return BridgeError::cannotLaunch(executable_);

  std::map<std::string, std::string> environment = environment_;
  environment["HERDR_SOCKET_PATH"] = socket;
  const Launch launched = launch(executable_, arguments, environment, scratch);
  scratch.closeFiles();
  if (launched.pid < 0) return BridgeError::cannotLaunch(executable_);

  const Exit exit = awaitExit(launched.pid, timeout_, Timing::standard.terminationGrace);
  const size_t limit = Limits::standard.replyBytes;
  switch (exit.ending) {
    case Ending::timedOut:
      return BridgeError::timedOut();
    case Ending::signaled:
    case Ending::unknown:
      return BridgeError::herdrFailed();
    case Ending::exited:
      break;
  }
  Attempt<std::string> reply = scratch.read(exit.status == 0 ? "stdout" : "stderr", limit + 1);
  if (!reply) return reply;
  if (reply->size() > limit) return BridgeError::responseTooLarge();
  if (exit.status == 0) return reply;
  // A failed run never yields a reply: only Herdr's own error passes on.
  if (std::optional<BridgeError> error = herdrErrorIn(*reply)) return std::move(*error);
  return BridgeError::herdrFailed();
}

}  // namespace vessamire::herdr
