// The app's half of "room.sock": it listens on the socket path, accepts
// connections of this user only, reads one request line from each, hands
// the line to `handler` and writes back the reply line the handler returns,
// then closes the connection.
//
//   RoomSocketServer server(RoomRequestSocket::url(dataDirectory), [&](std::string_view line) {
//     return roomLine::encode(desk.answer(line, platform::wallClockNow(), state).reply);
//   });
//   if (auto started = server.start(); !started) report(started.error());
//
// One worker thread owns every socket and runs the handler, one line at a
// time. A connection has `patience` from its acceptance to deliver its line
// (at most RoomRequestSocket::lineLimit bytes before the line feed); one
// that sends more, goes away first or takes longer is closed without an
// answer, and while it waits the others are served. Each single write of a
// reply waits at most `replySendTimeout` for room. The socket file has mode
// 0600, and a path another live server answers on is never taken over.
// `start` and `stop` are for the owner's thread; the handler must not throw,
// call them or destroy the server.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Platform/SocketServing.h"

namespace vessamire {

class RoomSocketServer {
 public:
  // The reply line for one request line, both without their line feed.
  using Handler = std::function<std::string(std::string_view line)>;

  struct Timing {
    // From acceptance to the request's line feed.
    std::chrono::milliseconds patience = std::chrono::seconds(5);
    // Each single write of a reply waits at most this long for room.
    std::chrono::microseconds replySendTimeout = std::chrono::seconds(2);
    static const Timing standard;
  };
  struct Limits {
    int backlog = 16;
    static const Limits standard;
  };

  // Why the server could not start: the path's claim failed (see
  // platform::sockets::claimPath: in use, too long, or a system call), or no
  // worker thread could be made (SystemFailure "pthread_create").
  using Failure = platform::sockets::ClaimFailure;
  struct Listening {};

  // Does no I/O. An empty handler closes every connection without an answer.
  RoomSocketServer(std::string socketPath, Handler handler, Timing timing = Timing::standard);
  // Stops.
  ~RoomSocketServer();
  RoomSocketServer(const RoomSocketServer&) = delete;
  RoomSocketServer& operator=(const RoomSocketServer&) = delete;

  // Creates the parent directory, claims the path and starts serving. Does
  // nothing while already listening. A leftover socket of this user that
  // nothing answers on is replaced; a live server at the path gives InUse
  // and keeps serving; any other file stays, and the bind fails.
  [[nodiscard]] Expected<Listening, Failure> start();

  // Stops serving, closes every connection without an answer and removes
  // the socket file when this server was listening and it is still a socket
  // of this user. Does nothing when not listening; a stopped server may
  // start again.
  void stop();

 private:
  class Worker;

  const std::string path_;
  const Handler handler_;
  const Timing timing_;
  std::mutex lifecycle_;
  std::unique_ptr<Worker> worker_;  // while listening
};

}  // namespace vessamire
