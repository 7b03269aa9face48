// A process table looked up by pid, with the walks jump resolution makes
// over it: a process's chain of parents up to a GUI application, where an
// agent process lives (an application, reached as an ancestor or through
// an attached multiplexer client, or nothing above it worth naming), and
// the terminal coordinates its hook reported. Holds a reference to the
// table, which must outlive it. Where two processes share a pid, lookups
// find the first in table order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Jump/JumpTarget.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

class ProcessIndex {
 public:
  // Where a process lives.
  struct Application {
    int32_t pid = 0;
    JumpTarget::Route route;
    std::optional<std::string> focusURL;
  };
  struct Host {
    // `under` names the topmost process when it is worth naming.
    struct None {
      std::optional<std::string> under;
    };
    std::variant<None, Application> value;

    const Application* application() const { return std::get_if<Application>(&value); }
    std::optional<std::string> under() const {
      const auto* none = std::get_if<None>(&value);
      return none ? none->under : std::nullopt;
    }
    bool isNoneWithoutName() const {
      const auto* none = std::get_if<None>(&value);
      return none && !none->under;
    }
  };

  // The process itself, then its parent and so on; it ends before pid 0 or
  // 1, before a pid seen already, at a parent missing from the table, or
  // at a GUI application, which is then the last process and `application`.
  struct Chain {
    std::vector<const RunningProcess*> processes;
    std::optional<int32_t> application;
  };

  explicit ProcessIndex(const ProcessTable& table);

  const RunningProcess* process(int32_t pid) const;
  Chain chain(const RunningProcess& from) const;
  // See JumpResolver: the application above `process`, else the attached
  // client of the multiplexer server at the top of its chain, else none
  // (under the top's name unless it is a shell or an agent of `kind`).
  Host host(const RunningProcess& process, AgentKind kind) const;
  // The context reported along the chain of the agent (route ancestor) or
  // of the latest attached client reaching `application`, with the
  // nearest known terminal device; none when nothing at all is known.
  std::optional<LifecycleTerminalContext> terminalContext(const RunningProcess& process, int32_t application,
                                                          const JumpTarget::Route& route) const;

  // The start time unless absent or NaN.
  static std::optional<Time> knownStart(const RunningProcess& process);
  // Started later than `other` (an unknown start counts as the distant
  // past), or at the same time with a larger pid.
  static bool startedLater(const RunningProcess& process, const RunningProcess& other);

 private:
  // The latest-started process named `lowercasedName` (case-insensitively)
  // whose chain reaches an application and that `accept(process, chain)`
  // lets through, with that chain.
  template <class Accept>
  std::optional<std::pair<const RunningProcess*, Chain>> latestClient(const std::string& lowercasedName,
                                                                      Accept accept) const;

  const ProcessTable& table_;
  std::unordered_map<int32_t, const RunningProcess*> byPID_;
};

}  // namespace vessamire
