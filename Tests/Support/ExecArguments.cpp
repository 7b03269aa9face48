/*
 * Starts a program from argument and environment arrays laid out in advance, either in an already
 * forked child through execute or in a new one through spawn. execFailure then tells a parent that
 * forked whether the exec went through.
 */
#include "ExecArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::testing {

ExecArguments::ExecArguments(const std::vector<std::string>& arguments,
                             const std::optional<std::map<std::string, std::string>>& environment)
    : arguments_(arguments), inherit_(!environment) {
  // argv_ points into the strings of arguments_, so that vector must not change afterwards.
  for (auto& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  if (environment) {
    for (const auto& [name, value] : *environment) environmentTexts_.push_back(name + "=" + value);
    // A second loop, because growing environmentTexts_ can move its strings and leave earlier
    // pointers dangling.
    for (auto& text : environmentTexts_) envp_.push_back(text.data());
    envp_.push_back(nullptr);
  }
}

int ExecArguments::execute(const std::string& program) const {
  if (inherit_) ::execv(program.c_str(), argv_.data());
  else ::execve(program.c_str(), argv_.data(), envp_.data());
  return errno;
}

ExecArguments::Spawned ExecArguments::spawn(const std::string& program, const ChildSetup& setup) const {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  short flags = 0;
  if (setup.newSession || setup.terminal) flags |= POSIX_SPAWN_SETSID;
  sigset_t none;
  sigemptyset(&none);
  if (setup.clearSignalMask) {
    flags |= POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigmask(&attributes, &none);
  }
  posix_spawnattr_setflags(&attributes, flags);
  // File actions run in the order added, so a later duplicate onto 0 replaces the terminal as
  // standard input.
  if (setup.terminal) posix_spawn_file_actions_addopen(&actions, 0, setup.terminal->c_str(), O_RDWR, 0);
  for (const auto& [from, to] : setup.duplicates) posix_spawn_file_actions_adddup2(&actions, from, to);
  Spawned spawned;
  char* const* environment = inherit_ ? environ : envp_.data();
  spawned.error = ::posix_spawn(&spawned.pid, program.c_str(), &actions, &attributes, argv_.data(), environment);
  if (spawned.error != 0) spawned.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

std::optional<int> execFailure(int readEnd) {
  int code = 0;
  ssize_t count;
  do {
    count = ::read(readEnd, &code, sizeof code);
  } while (count < 0 && errno == EINTR);
  ::close(readEnd);
  // A successful exec closes the write end and read returns 0. The parent must have closed its own
  // copy first, or the read would wait forever.
  if (count == sizeof code) return code;
  return std::nullopt;
}

}  // namespace vessamire::testing
