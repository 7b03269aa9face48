// The app's half of "prompts.sock". It accepts connections of the same user
// only, hands each connection's first line to `onRequest` once, tells
// `onClose` when a client whose request was delivered goes away, and writes
// the app's reply line back through `answer`.
//
//   PromptSocketServer server(PromptSocket::url(dataDirectory), PromptSocket::lineLimit,
//                             [&](auto id, std::string line) { ... server.answer(id, decision); },
//                             [&](auto id) { ... });
//   if (auto started = server.start(); !started) report(started.error());
//
// One worker thread owns every socket and all connection state and runs
// both callbacks, one at a time. `answer` may be called from any thread,
// callbacks included; `start` and `stop` wait for the worker (called from a
// callback they run in place). Connection ids start at 1, grow by one per
// accepted connection and are never reused. The socket file has mode 0600.
// Callbacks must not throw, and must not destroy the server. Destroying the
// server closes every socket but leaves the socket file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Expected.h"
#include "Prompts/PromptSocket.h"

namespace vessamire {

class PromptSocketServer {
 public:
  using ConnectionID = uint64_t;
  using RequestHandler = std::function<void(ConnectionID, std::string line)>;
  using CloseHandler = std::function<void(ConnectionID)>;

  struct Timing {
    // Each single write of a reply waits at most this long for room.
    std::chrono::microseconds replySendTimeout = std::chrono::seconds(2);
    static const Timing standard;
  };
  struct Limits {
    int backlog = 16;
    static const Limits standard;
  };

  // `lineLimit`: the most bytes a connection may hold while no line feed
  // has arrived; beyond it the connection is dropped without a callback.
  // Does no I/O.
  PromptSocketServer(std::string socketPath, size_t lineLimit, RequestHandler onRequest, CloseHandler onClose,
                     Timing timing = Timing::standard);
  ~PromptSocketServer();
  PromptSocketServer(const PromptSocketServer&) = delete;
  PromptSocketServer& operator=(const PromptSocketServer&) = delete;

  struct Listening {};
  // Creates the parent directory, binds and listens. Does nothing while
  // already listening. A file left at the path is removed only when it is a
  // socket of this user that nothing answers on; a live server gives
  // InUse, and any other file stays and makes the bind fail ("listen",
  // EADDRINUSE). A directory that cannot be made gives System{"mkdir", errno};
  // a failed bind, chmod or listen gives System{"listen", errno}.
  [[nodiscard]] Expected<Listening, PromptSocket::Failure> start();

  // Stops listening, closes every connection without a callback and removes
  // the socket file when it is a socket of this user, listening or not.
  void stop();

  // Writes `reply` and a line feed to the connection (nothing when there is
  // no reply) and closes it, without calling `onClose`. Queued; an id that is
  // no longer open is ignored.
  void answer(ConnectionID id, std::optional<std::string> reply);

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace vessamire
