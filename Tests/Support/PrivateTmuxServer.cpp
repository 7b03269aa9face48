/*
 * Runs a tmux server apart from the user's own, with its socket, home and working directory in a
 * temporary directory. control carries each tmux command to it under the server's own name; start
 * must succeed before attachClient can find a session.
 */
#include "PrivateTmuxServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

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

std::map<std::string, std::string> serverEnvironment(const std::string& directory) {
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

PrivateTmuxServer::PrivateTmuxServer() : program_(findTmux()) {
  // The process ID separates concurrent test programs and the counter separates servers within
  // one, as in vessamire-4321-0 and vessamire-4321-1.
  static std::atomic<int> serial{0};
  name_ = "vessamire-" + std::to_string(platform::currentProcessID()) + "-" + std::to_string(serial++);
  runner_ = std::make_shared<ProcessCommandRunner>(20);
  runner_->environment = serverEnvironment(directory_.path());
  runner_->workingDirectory = directory_.path();
}

PrivateTmuxServer::~PrivateTmuxServer() {
  // The server is killed and the clients dropped here, while the socket directory, a member, still
  // exists.
  if (started_) (void)control({"kill-server"});
  clients_.clear();
}

bool PrivateTmuxServer::start(const std::vector<std::string>& arguments) {
  if (program_.empty()) return false;
  // An empty configuration keeps the machine's tmux settings out of the tests.
  std::vector<std::string> line{"-f", "/dev/null"};
  line.insert(line.end(), arguments.begin(), arguments.end());
  started_ = control(line).has_value();
  return started_;
}

std::optional<std::string> PrivateTmuxServer::control(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"-L", name_});
  auto output = runner_->succeed(program_, arguments);
  if (!output) return std::nullopt;
  return std::move(*output);
}

std::optional<int32_t> PrivateTmuxServer::attachClient(const std::string& session) {
  const auto before = control({"list-clients", "-F", "#{client_pid}"}).value_or("");
  const std::string command = program_ + " -L " + name_ + " attach-session -t " + session;
  SpawnedProcess::Options options;
  options.environment = serverEnvironment(directory_.path());
  options.newSession = true;
  // attach-session needs a terminal, which script provides; the process started here is therefore
  // not the tmux client whose PID is returned.
  clients_.push_back(std::make_unique<SpawnedProcess>("/usr/bin/script",
                                                      std::vector<std::string>{"script", "-qfc", command, "/dev/null"},
                                                      options));
  std::optional<int32_t> attached;
  const auto earlier = clientPIDs(before);
  eventually([&] {
    const auto listed = control({"list-clients", "-F", "#{client_pid}"});
    if (!listed) return false;
    // The new client is the one missing from the earlier listing: with 41 before and 41, 57 now,
    // it is 57. A failed listing just means another try.
    for (const int32_t pid : clientPIDs(*listed)) {
      if (!earlier.contains(pid)) attached = pid;
    }
    return attached.has_value();
  });
  return attached;
}

}  // namespace vessamire::testing
