// Runs the `herdr` program once: its arguments, the environment given with
// HERDR_SOCKET_PATH set to the socket, standard input from the null device,
// standard output and error captured in files of a private scratch
// directory (0700, files 0600) under $TMPDIR or the system's temporary
// directory, and read only after it has exited.
//
// Guarantees: a reply is returned only from an exit with status 0, and at
// most 4 MiB of it. A non-zero exit gives Herdr's own error when standard
// error holds its error object, else "herdr_failed"; a herdr ended by a
// signal is "herdr_failed". A herdr still running at the time-out gets
// SIGTERM, then SIGKILL after `Timing::standard.terminationGrace`, and is
// reaped before "herdr_timeout" is returned. The scratch directory is
// removed on every way out, only once the process is gone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Bridge.h"

namespace vessamire::herdr {

class HerdrCommand final : public CommandRunning {
 public:
  struct Limits {
    size_t replyBytes = 4 * 1024 * 1024;  // a reply of one byte more is refused
    static const Limits standard;
  };
  struct Timing {
    double terminationGrace = 1.0;  // seconds between SIGTERM and SIGKILL
    static const Timing standard;
  };

  // `timeout` in seconds; NaN or a value not above 0 times out at once
  // (after the program was started), infinity never does.
  HerdrCommand(std::string executable, std::map<std::string, std::string> environment, double timeout)
      : executable_(std::move(executable)), environment_(std::move(environment)), timeout_(timeout) {}

  Attempt<std::string> run(const std::vector<std::string>& arguments, const std::string& socket) const override;

  const std::string& executable() const { return executable_; }
  const std::map<std::string, std::string>& environment() const { return environment_; }
  double timeout() const { return timeout_; }

 private:
  std::string executable_;
  std::map<std::string, std::string> environment_;
  double timeout_;
};

}  // namespace vessamire::herdr
