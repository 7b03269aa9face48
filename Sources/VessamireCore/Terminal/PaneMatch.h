// Where a session's agent is hosted, as pane matching found it: the pane,
// the agent process (pid and start time, which tell a restarted agent
// apart), what tied the session to it, and whether the agent holds the
// pane's foreground so that typed text reaches it. Plain values, equal
// when their cases and every field are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"
#include "Foundation/Time.h"
#include "Terminal/HostedPane.h"

namespace vessamire {

struct HostedTarget {
  // What tied the session to the agent, strongest first: the pane or the
  // caller reported the session's id; the id stands in the agent's command
  // line; the agent is the only plausible one by kind, directory and start.
  enum class Evidence { reported, commandLine, onlyCandidate };

  HostedPane pane;
  int32_t agentPID = 0;
  // The agent process's start time, as its RunningProcess had it.
  std::optional<Time> agentStartedAt;
  Evidence evidence = Evidence::onlyCandidate;
  // The agent, not a shell or another program, holds the pane's foreground.
  bool isInForeground = false;

  bool acceptsInput() const { return isInForeground; }
  bool operator==(const HostedTarget&) const = default;
};

template <>
struct EnumNames<HostedTarget::Evidence> {
  static constexpr std::array<std::string_view, 3> names{"reported", "commandLine", "onlyCandidate"};
};

struct PaneMatch {
  // An agent process was chosen and a pane hosts it.
  struct Hosted {
    HostedTarget target;
    bool operator==(const Hosted&) const = default;
  };
  // An agent process was chosen but no pane hosts it.
  struct NotHosted {
    bool operator==(const NotHosted&) const = default;
  };
  // Several agent processes fit equally.
  struct Ambiguous {
    bool operator==(const Ambiguous&) const = default;
  };
  // No agent process fits.
  struct None {
    bool operator==(const None&) const = default;
  };
  using Case = std::variant<Hosted, NotHosted, Ambiguous, None>;

  Case value;

  static PaneMatch hosted(HostedTarget target) { return {Hosted{std::move(target)}}; }
  static PaneMatch notHosted() { return {NotHosted{}}; }
  static PaneMatch ambiguous() { return {Ambiguous{}}; }
  static PaneMatch none() { return {None{}}; }

  // The target of a hosted match; null otherwise.
  const HostedTarget* target() const {
    const auto* hosted = std::get_if<Hosted>(&value);
    return hosted ? &hosted->target : nullptr;
  }

  bool operator==(const PaneMatch&) const = default;
};

// Why a reply is not typed, with the short hint the user sees.
enum class ReplyRefusal { noLongerHosted, targetChanged, agentNotInFront };

template <>
struct EnumNames<ReplyRefusal> {
  static constexpr std::array<std::string_view, 3> names{"noLongerHosted", "targetChanged", "agentNotInFront"};
};

// "Pane not found", "Pane changed", "Agent is not in front".
std::string_view hint(ReplyRefusal refusal);

}  // namespace vessamire
