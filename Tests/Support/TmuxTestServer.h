// A real tmux server of a test's own: a private socket name, its socket
// directory and home in a temporary directory the server owns, no
// configuration file, /bin/sh as the shell and a UTF-8 locale (tmux prints a
// listing's TABs as "_" without one). The server is killed when the object
// goes away. `attachClient` attaches a real client on a pseudo-terminal
// through `script`.
//
//   TmuxTestServer server;
//   ASSERT_TRUE(server.start("exec cat")) << server.failure();
//   auto panes = server.driver().panes();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Eventually.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"
#include "Terminal/TmuxMultiplexer.h"

namespace vessamire::testing {

class TmuxTestServer {
 public:
  TmuxTestServer();
  ~TmuxTestServer();
  TmuxTestServer(const TmuxTestServer&) = delete;
  TmuxTestServer& operator=(const TmuxTestServer&) = delete;

  // Starts the server with one session "main" (100 by 30) whose pane runs
  // `command`; `sessionOptions` go to "new-session" before the command. False
  // (see `failure`) when tmux is missing or refused.
  [[nodiscard]] bool start(const std::string& command, const std::vector<std::string>& sessionOptions = {});
  const std::string& failure() const { return failure_; }

  // The tmux program's path; empty when tmux is not installed.
  const std::string& program() const { return program_; }
  // The socket name given with "-L".
  const std::string& name() const { return name_; }
  // "-L" and the server's name.
  std::vector<std::string> socketArguments() const { return {"-L", name_}; }
  // Runs commands with the server's environment.
  std::shared_ptr<const ProcessCommandRunner> runner() const { return runner_; }
  // The server's socket directory and home.
  const TemporaryDirectory& directory() const { return directory_; }
  // A driver for this server, running its commands through `runner`
  // (this server's runner when none).
  TmuxMultiplexer driver(std::shared_ptr<const CommandRunner> runner = nullptr) const;

  // A tmux command on this server, outside any driver.
  Expected<std::string, MultiplexerError> control(std::vector<std::string> arguments) const;
  // The first line of a command's output; empty when it failed.
  std::string firstLine(std::vector<std::string> arguments) const;
  // The server process's pid.
  std::optional<int32_t> serverPID() const;
  // Attaches a client to `session` on a pseudo-terminal and waits until the
  // server lists it; the client's pid, or none when it did not attach.
  std::optional<int32_t> attachClient(const std::string& session);

 private:
  TemporaryDirectory directory_;
  std::string program_;
  std::string name_;
  std::shared_ptr<ProcessCommandRunner> runner_;
  std::vector<std::unique_ptr<SpawnedProcess>> clients_;
  std::string failure_;
  bool started_ = false;
};

}  // namespace vessamire::testing
