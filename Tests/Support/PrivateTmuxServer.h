// A tmux server of the test's own: a private socket name in a temporary
// socket directory, no configuration file, no home directory of the user's,
// a UTF-8 locale (tmux prints a listing's TABs as "_" without one). The
// server is killed when the object goes away. `attachClient` attaches a
// real client on a pseudo-terminal through `script`.
//
//   PrivateTmuxServer tmux;
//   ASSERT_TRUE(tmux.start({"new-session", "-d", "-s", "main", "exec cat"}));
//   auto panes = PaneFocusQuery::tmux(tmux.program(), tmux.socketArguments(), *tmux.runner());
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SpawnedProcess.h"
#include "Eventually.h"
#include "TemporaryDirectory.h"
#include "Terminal/CommandRunner.h"

namespace vessamire::testing {

class PrivateTmuxServer {
 public:
  PrivateTmuxServer();
  ~PrivateTmuxServer();
  PrivateTmuxServer(const PrivateTmuxServer&) = delete;
  PrivateTmuxServer& operator=(const PrivateTmuxServer&) = delete;

  // The tmux program's path; empty when tmux is not installed.
  const std::string& program() const { return program_; }
  // "-L" and the server's name.
  std::vector<std::string> socketArguments() const { return {"-L", name_}; }
  // Runs commands with the server's environment.
  std::shared_ptr<const ProcessCommandRunner> runner() const { return runner_; }
  const TemporaryDirectory& directory() const { return directory_; }

  // Starts the server with its first command ("-f /dev/null" in front).
  [[nodiscard]] bool start(const std::vector<std::string>& arguments);
  // A tmux command on this server; none when it fails.
  std::optional<std::string> control(std::vector<std::string> arguments) const;
  // Attaches a client to `session` on a pseudo-terminal and waits until the
  // server lists it; the client's pid, or none when it did not attach.
  std::optional<int32_t> attachClient(const std::string& session);

 private:
  TemporaryDirectory directory_;
  std::string program_;
  std::string name_;
  std::shared_ptr<ProcessCommandRunner> runner_;
  std::vector<std::unique_ptr<SpawnedProcess>> clients_;
  bool started_ = false;
};


}  // namespace vessamire::testing
