// What can go wrong in the Herdr bridge. A `BridgeError` is a failure the
// user is told about by code and sentence (Herdr's own errors arrive as one
// too); a `SystemError` is the file system or the process table refusing a
// call, reported by the program as a generic failure. `Attempt<T>` carries
// a value or one of the two, so no exception leaves the bridge.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vessamire::herdr {

struct BridgeError {
  std::string code;     // snake case, e.g. "missing_target"
  std::string message;  // a sentence for the user
  friend bool operator==(const BridgeError&, const BridgeError&) = default;

  static BridgeError invalidSocket() { return {"invalid_socket", "Provide an absolute Herdr socket path."}; }
  static BridgeError missingTarget() {
    return {"missing_target", "Provide a Herdr pane ID or native agent session ID."};
  }
  static BridgeError unreadableResponse() { return {"invalid_response", "Herdr returned an unreadable response."}; }
  static BridgeError noResult() { return {"invalid_response", "Herdr returned no result."}; }
  static BridgeError noSnapshot() { return {"invalid_response", "Herdr did not return a session snapshot."}; }
  static BridgeError focusUnconfirmed() {
    return {"invalid_response", "Herdr did not confirm focus on the requested pane."};
  }
  static BridgeError targetNotFound() {
    return {"target_not_found", "The agent pane is no longer available in this Herdr session."};
  }
  static BridgeError ambiguousSession() {
    return {"ambiguous_session", "This session appears in several panes. Provide its pane ID."};
  }
  static BridgeError staleTerminal() { return {"stale_terminal", "The Herdr pane contains a different terminal."}; }
  static BridgeError sessionMismatch() {
    return {"session_mismatch", "The Herdr pane belongs to a different agent session."};
  }
  static BridgeError agentMismatch() { return {"agent_mismatch", "The Herdr pane belongs to a different agent."}; }
  static BridgeError captureFailed() { return {"capture_failed", "Could not capture the Herdr response."}; }
  static BridgeError cannotLaunch(const std::string& executable) {
    return {"herdr_unavailable", "Could not launch Herdr at " + executable + "."};
  }
  static BridgeError timedOut() { return {"herdr_timeout", "Herdr did not respond in time."}; }
  static BridgeError responseTooLarge() { return {"response_too_large", "Herdr returned an oversized response."}; }
  static BridgeError herdrFailed() {
    return {"herdr_failed", "Herdr could not complete the request. Check that the session is running."};
  }
};

// A refused system call: which one, and its errno.
struct SystemError {
  std::string operation;
  int number = 0;
};

using BridgeFailure = std::variant<BridgeError, SystemError>;

template <class T>
class [[nodiscard]] Attempt {
 public:
  Attempt(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Attempt(BridgeError error) : storage_(std::in_place_index<1>, std::move(error)) {}
  Attempt(SystemError error) : storage_(std::in_place_index<1>, std::move(error)) {}
  Attempt(BridgeFailure failure) : storage_(std::in_place_index<1>, std::move(failure)) {}

  bool hasValue() const { return storage_.index() == 0; }
  explicit operator bool() const { return hasValue(); }
  T& value() & { return std::get<0>(storage_); }
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Only when there is no value.
  const BridgeFailure& failure() const { return std::get<1>(storage_); }
  // The bridge error, when there is no value and the failure is one.
  const BridgeError* bridgeError() const {
    return hasValue() ? nullptr : std::get_if<BridgeError>(&failure());
  }

 private:
  std::variant<T, BridgeFailure> storage_;
};

}  // namespace vessamire::herdr
