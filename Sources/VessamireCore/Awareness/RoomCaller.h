// Which guardian of the room the agent calling lumbra-mcp is. The agent
// never says who it is, so lumbra-mcp's own ancestors are matched against
// the process references the app stored with each guardian and offstage
// session: the nearest ancestor that is an agent, together with the
// ancestors beyond it of the same kind (an agent started through a launcher
// of its own kind), is the caller's run, and the guardian whose reference
// names a process of that run is the caller.
//
// Pure: ancestry and snapshot are values; nothing reads the system. When no
// guardian can be named, `explanation` gives the note shown to the agent.
//
//   const RoomCaller caller = RoomCaller::identify(ancestry, snapshot);
//   if (const auto* handle = caller.handle()) markAsYou(*handle);
//   else note = caller.explanation();
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Awareness/RoomSnapshot.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct RoomCaller {
  // The caller is exactly this guardian.
  struct Guardian {
    std::string handle;
    bool operator==(const Guardian&) const = default;
  };
  // The app follows the caller's session but the room does not show it.
  struct Offstage {
    AgentKind agent;
    bool operator==(const Offstage&) const = default;
  };
  // The caller is an agent of this kind the room knows no session of.
  struct Unlisted {
    AgentKind agent;
    bool operator==(const Unlisted&) const = default;
  };
  // Several guardians could be the caller, or the app itself could not tell.
  struct Ambiguous {
    AgentKind agent;
    bool operator==(const Ambiguous&) const = default;
  };
  // None of the ancestors is a known agent.
  struct NoAgent {
    bool operator==(const NoAgent&) const = default;
  };
  using Case = std::variant<Guardian, Offstage, Unlisted, Ambiguous, NoAgent>;

  // How many sessions the room shows at most, as the offstage note says.
  static constexpr int shownSessions = 4;

  Case value;

  static RoomCaller guardian(std::string handle) { return {Guardian{std::move(handle)}}; }
  static RoomCaller offstage(AgentKind agent) { return {Offstage{agent}}; }
  static RoomCaller unlisted(AgentKind agent) { return {Unlisted{agent}}; }
  static RoomCaller ambiguous(AgentKind agent) { return {Ambiguous{agent}}; }
  static RoomCaller noAgent() { return {NoAgent{}}; }

  // `ancestry` nearest first (the parent, then its parent, ...). The caller's
  // kind is the first agent kind, in declared order, its nearest agent
  // ancestor belongs to. One guardian of that kind naming a process of the
  // run: that guardian; several: ambiguous. None: offstage when an offstage
  // reference names a process of the run, else ambiguous when a guardian of
  // the kind carries the app's ambiguity flag, else unlisted.
  [[nodiscard]] static RoomCaller identify(const std::vector<RunningProcess>& ancestry, const RoomSnapshot& snapshot);

  // The guardian's handle; null for every other case.
  const std::string* handle() const {
    const auto* found = std::get_if<Guardian>(&value);
    return found ? &found->handle : nullptr;
  }

  // The note for the agent when no guardian is named; none for a guardian.
  std::optional<std::string> explanation() const;

  bool operator==(const RoomCaller&) const = default;
};

}  // namespace vessamire
