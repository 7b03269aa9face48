#include "TmuxTestServer.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Platform/Processes.h"

namespace vessamire::testing {

std::string tmuxProgram() {
  for (const char* path : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

TmuxTestServer::TmuxTestServer(const TemporaryDirectory& directory)
    : program_(tmuxProgram()), name_("vessamire-" + std::to_string(platform::currentProcessID())) {
  auto process = std::make_shared<ProcessCommandRunner>(20);
  // The socket lies in the test's directory; no configuration file and no
  // home directory of the user's is read.
  process->environment = std::map<std::string, std::string>{
      {"TMUX_TMPDIR", directory.path()}, {"HOME", directory.path()}, {"PATH", "/usr/bin:/bin"},
      {"SHELL", "/bin/sh"}, {"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
  process->workingDirectory = directory.path();
  runner_ = process;
}

TmuxTestServer::~TmuxTestServer() {
  if (started_) (void)control({"kill-server"});
}

bool TmuxTestServer::start(const std::string& command) {
  if (program_.empty()) {
    failure_ = "tmux is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  const auto started = control({"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", "100", "-y", "30", command});
  started_ = started.hasValue();
  if (!started_) failure_ = debugDescription(started.error());
  return started_;
}

TmuxMultiplexer TmuxTestServer::driver(std::shared_ptr<const CommandRunner> runner) const {
  return TmuxMultiplexer(program_, {"-L", name_}, runner ? std::move(runner) : runner_);
}

Expected<std::string, MultiplexerError> TmuxTestServer::control(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"-L", name_});
  return runner_->succeed(program_, arguments);
}

std::string TmuxTestServer::firstLine(std::vector<std::string> arguments) const {
  const auto output = control(std::move(arguments));
  return output ? output->substr(0, output->find('\n')) : "";
}

std::optional<int32_t> TmuxTestServer::serverPID() const {
  const std::string line = firstLine({"display-message", "-p", "#{pid}"});
  int32_t pid = 0;
  const auto* end = line.data() + line.size();
  const auto [at, error] = std::from_chars(line.data(), end, pid);
  if (line.empty() || error != std::errc{} || at != end) return std::nullopt;
  return pid;
}

}  // namespace vessamire::testing
