/*
 * Runs a tmux server for one test and drives it through command lines. The constructor fixes the
 * socket name and environment, start creates the session that brings the server up, and control,
 * on which the queries are built, puts the socket arguments before each command. The destructor
 * sends the kill only when start succeeded.
 */
#include "TmuxTestServer.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>

#include "Platform/Processes.h"
#include "Terminal/ListingText.h"

namespace vessamire::testing {

namespace {

std::string findTmux() {
  for (const char* path : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// The socket lies in the test's directory; no configuration file and no
// home directory of the user's is read.
std::map<std::string, std::string> serverEnvironment(const std::string& directory) {
  // The server and its attached clients get the same values: tmux looks for its socket under
  // TMUX_TMPDIR, so a client with another value would not find this server by name.
  return {{"TMUX_TMPDIR", directory}, {"HOME", directory}, {"PATH", "/usr/bin:/bin"},
          {"SHELL", "/bin/sh"},       {"TERM", "xterm"},   {"LANG", "C.UTF-8"}};
}

std::set<int32_t> clientPIDs(const std::string& listed) {
  std::set<int32_t> pids;
  for (const auto line : listing::lines(listed)) {
    if (const auto pid = listing::decimalInt32(line)) pids.insert(*pid);
  }
  return pids;
}

}  // namespace

TmuxTestServer::TmuxTestServer() : program_(findTmux()) {
  // The process id separates test programs running at once, the counter separates servers within
  // one; it is atomic so that threads can create servers too.
  static std::atomic<int> serial{0};
  name_ = "vessamire-" + std::to_string(platform::currentProcessID()) + "-" + std::to_string(serial++);
  runner_ = std::make_shared<ProcessCommandRunner>(20);
  runner_->environment = serverEnvironment(directory_.path());
  runner_->workingDirectory = directory_.path();
}

TmuxTestServer::~TmuxTestServer() {
  // The server is stopped while the runner and the socket directory still exist; its clients are
  // released next.
  if (started_) (void)control({"kill-server"});
  clients_.clear();
}

bool TmuxTestServer::start(const std::string& command, const std::vector<std::string>& sessionOptions) {
  if (program_.empty()) {
    failure_ = "tmux is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  // tmux takes the trailing argument as the pane's command, so the session options must go in
  // before it.
  std::vector<std::string> arguments{"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", "100", "-y", "30"};
  arguments.insert(arguments.end(), sessionOptions.begin(), sessionOptions.end());
  arguments.push_back(command);
  const auto started = control(std::move(arguments));
  started_ = started.hasValue();
  if (!started_) failure_ = debugDescription(started.error());
  return started_;
}

TmuxMultiplexer TmuxTestServer::driver(std::shared_ptr<const CommandRunner> runner) const {
  return TmuxMultiplexer(program_, socketArguments(), runner ? std::move(runner) : runner_);
}

Expected<std::string, MultiplexerError> TmuxTestServer::control(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"-L", name_});
  return runner_->succeed(program_, arguments);
}

std::string TmuxTestServer::firstLine(std::vector<std::string> arguments) const {
  const auto output = control(std::move(arguments));
  // Without a newline find gives npos, and substr then takes the whole output.
  return output ? output->substr(0, output->find('\n')) : "";
}

std::optional<int32_t> TmuxTestServer::serverPID() const {
  const std::string line = firstLine({"display-message", "-p", "#{pid}"});
  int32_t pid = 0;
  const auto* end = line.data() + line.size();
  const auto [at, error] = std::from_chars(line.data(), end, pid);
  // The whole line must be the number: "123" passes, while "123x" leaves `at` before `end` and
  // gives none.
  if (line.empty() || error != std::errc{} || at != end) return std::nullopt;
  return pid;
}

std::optional<int32_t> TmuxTestServer::attachClient(const std::string& session) {
  const auto before = control({"list-clients", "-F", "#{client_pid}"});
  // The process started below is script, not the tmux client, so the client's pid is learned from
  // the server: with 10 listed before and 10 and 12 after, 12 is the new one.
  const auto earlier = clientPIDs(before ? *before : "");
  const std::string command = program_ + " -L " + name_ + " attach-session -t " + session;
  SpawnedProcess::Options options;
  options.environment = serverEnvironment(directory_.path());
  options.newSession = true;
  clients_.push_back(std::make_unique<SpawnedProcess>("/usr/bin/script",
                                                      std::vector<std::string>{"script", "-qfc", command, "/dev/null"},
                                                      options));
  std::optional<int32_t> attached;
  eventually([&] {
    const auto listed = control({"list-clients", "-F", "#{client_pid}"});
    if (!listed) return false;
    for (const int32_t pid : clientPIDs(*listed)) {
      if (!earlier.contains(pid)) attached = pid;
    }
    return attached.has_value();
  });
  return attached;
}

}  // namespace vessamire::testing
