// A real tmux server of a test's own: a private socket name, its socket
// directory and home in the test's temporary directory, no configuration
// file, /bin/sh as the shell and a UTF-8 locale (tmux prints a listing's
// TABs as "_" without one). The server is killed when the object goes away.
//
//   TmuxTestServer server(directory);
//   ASSERT_TRUE(server.start("exec cat")) << server.failure();
//   auto panes = server.driver().panes();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Eventually.h"
#include "TemporaryDirectory.h"
#include "Terminal/TmuxMultiplexer.h"

namespace vessamire::testing {

// The installed tmux program; empty when there is none.
std::string tmuxProgram();


class TmuxTestServer {
 public:
  explicit TmuxTestServer(const TemporaryDirectory& directory);
  ~TmuxTestServer();
  TmuxTestServer(const TmuxTestServer&) = delete;
  TmuxTestServer& operator=(const TmuxTestServer&) = delete;

  // Starts the server with one session "main" (100 by 30) whose pane runs
  // `command`; false (see `failure`) when tmux is missing or refused.
  bool start(const std::string& command);
  const std::string& failure() const { return failure_; }

  const std::string& program() const { return program_; }
  // The socket name given with "-L".
  const std::string& name() const { return name_; }
  std::shared_ptr<const CommandRunner> runner() const { return runner_; }
  // A driver for this server, running its commands through `runner`
  // (this server's runner when none).
  TmuxMultiplexer driver(std::shared_ptr<const CommandRunner> runner = nullptr) const;

  // A tmux command on this server, outside any driver.
  Expected<std::string, MultiplexerError> control(std::vector<std::string> arguments) const;
  // The first line of a command's output; empty when it failed.
  std::string firstLine(std::vector<std::string> arguments) const;
  // The server process's pid.
  std::optional<int32_t> serverPID() const;

 private:
  std::string program_;
  std::string name_;
  std::shared_ptr<const CommandRunner> runner_;
  std::string failure_;
  bool started_ = false;
};

}  // namespace vessamire::testing
