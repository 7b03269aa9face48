/*
 * Finds a pane by reading a snapshot of the session, checks it against everything the caller
 * knows, and on request has it focused. `focus` builds on `resolve`, and both send their commands
 * through `request`, which turns a failed run or an unreadable reply into a failure value. Each
 * step returns at its first failure, so focus is not requested for a pane that did not pass.
 */
#include "Bridge.h"

#include <utility>

namespace vessamire::herdr {

namespace {

// A NUL is refused because a C string would end there and name a different path.
bool isUsableSocket(const std::string& socket) {
  return !socket.empty() && socket.front() == '/' && socket.find('\0') == std::string::npos;
}

// An empty pane id names no pane: it must not stop a session id from
// finding one.
std::optional<std::string> presentPaneID(const std::optional<std::string>& paneID) {
  if (paneID && paneID->empty()) return std::nullopt;
  return paneID;
}

// A pane ID decides alone. Session and agent are left to `checkPane`, so a conflict is reported as
// a mismatch and not as a missing pane.
bool matches(const HerdrPane& pane, const std::optional<std::string>& paneID, const Target& target) {
  if (paneID) return pane.paneID == *paneID;
  // `sessionID` may be dereferenced because `resolve` has refused a target with neither ID.
  if (!pane.agentSession || pane.agentSession->value != *target.sessionID) return false;
  return !target.agent || pane.agentSession->agent == *target.agent;
}

std::optional<BridgeError> checkPane(const HerdrPane& pane, const Target& target) {
  if (target.terminalID && *target.terminalID != pane.terminalID) return BridgeError::staleTerminal();
  // Without an agent session there is nothing to compare the caller's session or agent with.
  if (!pane.agentSession) return std::nullopt;
  if (target.sessionID && *target.sessionID != pane.agentSession->value) return BridgeError::sessionMismatch();
  if (target.agent && *target.agent != pane.agentSession->agent) return BridgeError::agentMismatch();
  return std::nullopt;
}

}  // namespace

Attempt<Binding> Bridge::resolve(const std::string& socket, const Target& target) const {
  if (!isUsableSocket(socket)) return BridgeError::invalidSocket();
  const std::optional<std::string> paneID = presentPaneID(target.paneID);
  if (!paneID && (!target.sessionID || target.sessionID->empty())) return BridgeError::missingTarget();

  Attempt<HerdrResult> result = request({"api", "snapshot"}, socket);
  if (!result) return result.failure();
  if (!result->snapshotPanes) return BridgeError::noSnapshot();

  // Points into `result`, which must stay alive and unchanged until the binding has copied the
  // fields.
  const HerdrPane* found = nullptr;
  for (const HerdrPane& pane : *result->snapshotPanes) {
    if (!matches(pane, paneID, target)) continue;
    // A second match is an error, since taking the first could pick the wrong pane.
    if (found) return BridgeError::ambiguousSession();
    found = &pane;
  }
  if (!found) return BridgeError::targetNotFound();
  if (std::optional<BridgeError> error = checkPane(*found, target)) return std::move(*error);

  Binding binding{.socketPath = socket, .paneID = found->paneID, .terminalID = found->terminalID};
  if (found->agentSession) {
    binding.agent = found->agentSession->agent;
    binding.sessionID = found->agentSession->value;
  } else {
    binding.agent = target.agent;
    binding.sessionID = target.sessionID;
  }
  return binding;
}

Attempt<Binding> Bridge::focus(const std::string& socket, const Target& target) const {
  Attempt<Binding> binding = resolve(socket, target);
  if (!binding) return binding;
  Attempt<HerdrResult> result = request({"pane", "focus", binding->paneID}, socket);
  if (!result) return result.failure();
  const std::optional<HerdrPane>& pane = result->pane;
  // The terminal is compared as well as the pane ID, so a pane whose terminal changed since the
  // snapshot is not reported as focused.
  if (!pane || pane->paneID != binding->paneID || pane->terminalID != binding->terminalID) {
    return BridgeError::focusUnconfirmed();
  }
  binding->focused = true;
  return binding;
}

Attempt<HerdrResult> Bridge::request(const std::vector<std::string>& arguments, const std::string& socket) const {
  Attempt<std::string> bytes = runner_.run(arguments, socket);
  if (!bytes) return bytes.failure();
  return readHerdrReply(*bytes);
}

}  // namespace vessamire::herdr
