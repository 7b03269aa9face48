// The Herdr bridge: finds the pane of Herdr's session that hosts an agent,
// checks it is still the pane the caller means, and can have Herdr focus it
// for every attached client. It only runs `herdr` through a
// `CommandRunning` and reads the replies; every failure comes back as an
// `Attempt` failure, and nothing is started before the socket and the
// target have been checked.
//
//   HerdrCommand command{"/usr/bin/herdr", environment, 5.0};
//   Attempt<Binding> binding = Bridge(command).focus("/tmp/herdr.sock", {.sessionID = "s1"});
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BridgeError.h"
#include "HerdrReply.h"

namespace vessamire::herdr {

// The pane found, as both operations return it.
struct Binding {
  int schemaVersion = 1;
  std::string socketPath;
  std::string paneID;
  std::string terminalID;
  std::optional<std::string> agent;      // the pane's agent session's, else the caller's
  std::optional<std::string> sessionID;  // the pane's agent session's, else the caller's
  bool focused = false;
  friend bool operator==(const Binding&, const Binding&) = default;
};

// What the caller knows of the pane; an empty pane id counts as none.
struct Target {
  std::optional<std::string> sessionID;
  std::optional<std::string> agent;
  std::optional<std::string> paneID;
  std::optional<std::string> terminalID;
};

// Runs `herdr` with these arguments for the socket and returns the bytes of
// its reply.
class CommandRunning {
 public:
  virtual ~CommandRunning() = default;
  virtual Attempt<std::string> run(const std::vector<std::string>& arguments, const std::string& socket) const = 0;
};

class Bridge {
 public:
  explicit Bridge(const CommandRunning& runner) : runner_(runner) {}

  // Finds and checks the pane; `focused` is false.
  Attempt<Binding> resolve(const std::string& socket, const Target& target) const;
  // Resolves, then has Herdr focus the pane and confirm it; `focused` is true.
  Attempt<Binding> focus(const std::string& socket, const Target& target) const;

 private:
  Attempt<HerdrResult> request(const std::vector<std::string>& arguments, const std::string& socket) const;

  const CommandRunning& runner_;
};

}  // namespace vessamire::herdr
