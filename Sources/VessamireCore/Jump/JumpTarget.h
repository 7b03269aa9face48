// What jumping to a session resolves to: the GUI application to bring
// forward with the agent process it hosts (`JumpTarget`), or the reason
// there is none (`JumpFailure`, whose `hint` is the line the user sees).
// All three are plain values, equal when their cases and payloads are.
//
//   const JumpResolution resolution = JumpResolver::resolve(session, table, known);
//   if (const auto* target = resolution.target()) bringForward(target->applicationPID);
//   else show(resolution.failure()->hint());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Lifecycle/LifecycleTerminalContext.h"

namespace vessamire {

struct JumpTarget {
  // The agent runs under a multiplexer server that no application owns; a
  // client of that multiplexer, attached from a terminal window, belongs to
  // the application. `name` is the server's process name as listed, in its
  // own letter case ("tmux").
  struct AttachedClient {
    std::string name;
    bool operator==(const AttachedClient&) const = default;
  };
  // The application is an ancestor of the agent process.
  struct Ancestor {
    bool operator==(const Ancestor&) const = default;
  };
  using Route = std::variant<AttachedClient, Ancestor>;

  int32_t applicationPID = 0;
  int32_t agentPID = 0;
  Route route = Ancestor{};
  // The first focus link on the way from the agent (or the attached client)
  // up to the application.
  std::optional<std::string> focusURL;
  // The agent's terminal as its lifecycle hook reported it; absent when
  // nothing is known.
  std::optional<LifecycleTerminalContext> terminalContext;

  bool operator==(const JumpTarget&) const = default;
};

struct JumpFailure {
  // No GUI application hosts the agent; `under` names the topmost process
  // above the agent when it is neither a shell, nor an agent, nor a
  // multiplexer with an attached client (for example sshd).
  struct NoHostApplication {
    std::optional<std::string> under;
    bool operator==(const NoHostApplication&) const = default;
  };
  struct NoWorkingDirectory {
    bool operator==(const NoWorkingDirectory&) const = default;
  };
  struct NoAgentProcess {
    bool operator==(const NoAgentProcess&) const = default;
  };
  using Case = std::variant<NoHostApplication, NoWorkingDirectory, NoAgentProcess>;

  Case value;

  static JumpFailure noHostApplication(std::optional<std::string> under = std::nullopt);
  static JumpFailure noWorkingDirectory() { return {NoWorkingDirectory{}}; }
  static JumpFailure noAgentProcess() { return {NoAgentProcess{}}; }

  // "No window found", "No window (sshd)", "Session has no directory",
  // "No matching local agent".
  std::string hint() const;

  bool operator==(const JumpFailure&) const = default;
};

struct JumpResolution {
  std::variant<JumpTarget, JumpFailure> value;

  static JumpResolution application(JumpTarget target) { return {std::move(target)}; }
  static JumpResolution unavailable(JumpFailure failure) { return {std::move(failure)}; }

  // The target, or null when unavailable.
  const JumpTarget* target() const { return std::get_if<JumpTarget>(&value); }
  // The failure, or null when there is a target.
  const JumpFailure* failure() const { return std::get_if<JumpFailure>(&value); }

  bool operator==(const JumpResolution&) const = default;
};

}  // namespace vessamire
