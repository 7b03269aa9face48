// lumbra-watch's side of "room.sock": agents' lumbra-mcp send arrange and
// tidy requests, which are judged on the fold's game state under the
// watch's lock, kept when they change the room, and told to the user. The
// watch learns of a change through the wake-up and the `take` calls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Awareness/RoomRequestDesk.h"
#include "Awareness/RoomSocketServer.h"
#include "Host/HostPass.h"
#include "Platform/UnixSockets.h"

namespace vessamire::watch {

class RoomDesk {
 public:
  RoomDesk(const std::string& dataDirectory, HostPass& host, std::mutex& hostLock,
           const platform::sockets::Wakeup& wake);

  // Serves the socket; false when it cannot (agents then hear that nobody
  // answers, and the watch goes on without it).
  bool start();
  // Stops serving and removes the socket.
  void stop() { server_.stop(); }

  // Whether a request changed the game state since the last call.
  bool takeChanged() { return changed_.exchange(false); }
  // Whether a request changed the room since the last call.
  bool takeRoomChanged() { return roomChanged_.exchange(false); }
  // The user's notices of changes since the last call ("Codex moved the armchair").
  std::vector<std::string> takeNotices();

 private:
  std::string answer(std::string_view line);

  HostPass& host_;
  std::mutex& hostLock_;
  const platform::sockets::Wakeup& wake_;
  RoomRequestDesk desk_;
  std::atomic<bool> changed_ = false;
  std::atomic<bool> roomChanged_ = false;
  std::mutex noticesLock_;
  std::vector<std::string> notices_;
  RoomSocketServer server_;  // last: its worker stops before the rest goes
};

}  // namespace vessamire::watch
