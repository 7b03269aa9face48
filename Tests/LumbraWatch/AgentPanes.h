// Agents in panes, for the tests of answering and jumping.
//
// AgentPanes: a private tmux server whose panes run stand-ins named
// "claude" (their processes pass the agent test): copies of sleep, of bash,
// and of cat that puts its terminal in raw mode and writes every byte it
// receives to a file, so what an answer types is seen exactly. The parts
// under test read this machine's real process table and run tmux with the
// server's own environment; their home is the server's directory, so
// nothing of the user's is read.
//
// HerdrAgentPane: Herdr, which Linux lacks, as the fake `herdr` program
// found where Herdr usually lies in the home (~/.local/bin), with one pane
// "w1:p2" whose foreground is a Claude Code agent in /work/app, in a
// process table given as values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeHerdr.h"
#include "MachineProcesses.h"
#include "PaneSurvey.h"
#include "Platform/Files.h"
#include "ProcessTables.h"
#include "Sessions/AgentSession.h"
#include "SpawnedProcess.h"
#include "Terminal/ListingText.h"
#include "TmuxTestServer.h"

namespace vessamire::watch::testing {

using vessamire::testing::eventually;

// A one-part Claude Code question with `options` choices.
inline AgentQuestion choices(size_t options, bool freeText = true) {
  AgentQuestion::Part part;
  part.text = "Which way?";
  for (size_t i = 1; i <= options; ++i) part.options.push_back({"Way " + std::to_string(i), std::nullopt});
  part.allowsFreeText = freeText;
  return AgentQuestion{AgentQuestion::Kind::question, {part}};
}

// A Claude Code session in `folder` waiting on `question`.
inline AgentSession asking(std::string id, std::optional<std::string> folder,
                           std::optional<AgentQuestion> question = choices(3)) {
  AgentSession session{.id = std::move(id),
                       .kind = AgentKind::claudeCode,
                       .workingDirectory = std::move(folder),
                       .status = SessionStatus::waitingForUser,
                       .startedAt = 0,
                       .lastActivityAt = TimeBase::distantFuture};
  session.question = std::move(question);
  return session;
}

// What a file holds; empty when it cannot be read.
inline std::string contents(const std::string& path) { return platform::readFile(path).value_or(""); }

class AgentPanes : public ::testing::Test {
 protected:
  static constexpr Time now = 800'000'000;

  void SetUp() override {
    ASSERT_TRUE(server.start("exec cat")) << server.failure();
    home = std::filesystem::canonical(directory.path()).string();
    vessamire::testing::copyExecutable("/bin/cat", directory / "bin/claude");
    vessamire::testing::copyExecutable("/bin/sleep", directory / "sleeping/claude");
    vessamire::testing::copyExecutable("/bin/cat", directory / "stand-in/sh");
    vessamire::testing::copyExecutable("/bin/bash", directory / "bash/claude");
  }

  // A folder below the home, made when missing.
  std::string folder(const std::string& name) const {
    std::filesystem::create_directories(home + "/" + name);
    return home + "/" + name;
  }

  // Opens a pane in `in` running `command` in a new window of `session`,
  // or beside the active pane of `session` when `split`; its id.
  std::string openPane(const std::string& in, const std::string& command, const std::string& session = "main",
                       bool split = true) const {
    const std::string verb = split ? "split-window" : "new-window";
    return server.firstLine({verb, "-d", "-P", "-F", "#{pane_id}", "-t", session, "-c", in, command});
  }

  // The pane command of an agent that records every byte it receives.
  std::string recordingAgent(const std::string& record) const {
    return "stty raw -echo; exec " + (directory / "bin/claude") + " >> " + record;
  }

  // What tmux names as the pane's foreground program.
  std::string foreground(const std::string& pane) const {
    return server.firstLine({"display-message", "-p", "-t", pane, "#{pane_current_command}"});
  }

  // Types `text` into the pane outside the parts under test.
  void typeDirectly(const std::string& pane, const std::string& text) const {
    ASSERT_TRUE(server.control({"send-keys", "-t", pane, "-l", "--", text}).hasValue());
  }

  // An agent (bash named claude, with job control) that records what it
  // reads in `agentRecord`; a "~" typed into it runs a stand-in shell (cat
  // named sh) in front of it, which records what reaches it in
  // `shellRecord`. The pane's id.
  std::string openAgentThatCanBeHidden(const std::string& in, const std::string& agentRecord,
                                       const std::string& shellRecord) const {
    const std::string loop = "set -m; stty raw -echo; while IFS= read -r -N 1 c; do if [ \"$c\" = \"~\" ]; then " +
                             (directory / "stand-in/sh") + " >> " + shellRecord + "; else printf %s \"$c\" >> " +
                             agentRecord + "; fi; done";
    return openPane(in, "exec " + (directory / "bash/claude") + " -c '" + loop + "' claude");
  }

  // An agent (a sleeper named claude) in session "other", in a pane that is
  // not the active one of a window that is not the current one, while the
  // user's client shows session "main".
  struct AwayAgent {
    std::string pane;
    int32_t client = 0;  // the client's pid
  };
  std::optional<AwayAgent> openAgentAwayFromTheClient(const std::string& in) {
    if (!server.control({"new-session", "-d", "-s", "other", "-c", home, "exec cat"})) return std::nullopt;
    const std::string pane = openPane(in, "exec " + (directory / "sleeping/claude") + " 86400", "other");
    if (pane.empty() || !server.control({"new-window", "-t", "other", "exec cat"})) return std::nullopt;
    const auto client = server.attachClient("main");
    if (!client) return std::nullopt;
    return AwayAgent{pane, *client};
  }

  // "<session> <pane id>" that the client with this pid shows; "" for none.
  std::string clientShows(int32_t client) const {
    const auto clients = server.control({"list-clients", "-F", "#{client_pid} #{session_name} #{pane_id}"});
    const std::string listed = clients ? *clients : "";
    const std::string pid = std::to_string(client) + " ";
    for (const std::string_view line : vessamire::listing::lines(listed)) {
      if (line.starts_with(pid)) return std::string(line.substr(pid.size()));
    }
    return "";
  }

  // "11" when the pane is the active one of the current window, as tmux prints it.
  std::string activeness(const std::string& pane) const {
    return server.firstLine({"display-message", "-p", "-t", pane, "#{window_active}#{pane_active}"});
  }

  Surroundings surroundings() const {
    return Surroundings{.runner = server.runner(),
                        .processes = [] { return MachineProcesses::read(); },
                        .environment = {},
                        .home = home,
                        .clock = [] { return now; }};
  }

  vessamire::testing::TmuxTestServer server;
  const vessamire::testing::TemporaryDirectory& directory = server.directory();
  std::string home;
};

class HerdrAgentPane : public ::testing::Test {
 protected:
  static constexpr const char* pane = "w1:p2";

  void SetUp() override {
    std::filesystem::create_directories(home / ".local");
    ASSERT_TRUE(vessamire::testing::makeSymbolicLink(herdr.directory().path(), home / ".local/bin"));
    herdr.answer("agent-list", R"({"result":{"agents":[{"pane_id":"w1:p2","terminal_id":"t-7","agent":"claude",)"
                               R"("agent_status":"blocked","cwd":"/work/app"}]}})");
    herdr.answer("pane-process-info-w1:p2",
                 R"({"result":{"process_info":{"shell_pid":200,"foreground_processes":[{"pid":201}]}}})");
  }

  // The Herdr server, the pane's shell and the agent in front of it.
  static ProcessTable table() {
    using vessamire::testing::runningProcess;
    return ProcessTable{{runningProcess(100, 1, "herdr", {"herdr", "server"}),
                         runningProcess(200, 100, "zsh", {"-zsh"}, "/work/app"),
                         runningProcess(201, 200, "claude", {"claude"}, "/work/app")},
                        {}};
  }

  Surroundings surroundings() const {
    return Surroundings{.runner = std::make_shared<ProcessCommandRunner>(20),
                        .processes = [] { return table(); },
                        .environment = {},
                        .home = home.path(),
                        .clock = [] { return 800'000'000.0; }};
  }

  // The command lines that acted on the pane (all but the listings).
  std::vector<std::vector<std::string>> actions() const {
    std::vector<std::vector<std::string>> acted;
    for (auto& call : herdr.calls()) {
      const bool listing = call.size() >= 2 && ((call[0] == "agent" && call[1] == "list") || call[1] == "process-info");
      if (!listing) acted.push_back(std::move(call));
    }
    return acted;
  }

  vessamire::testing::FakeHerdr herdr;
  vessamire::testing::TemporaryDirectory home;
};

}  // namespace vessamire::watch::testing
