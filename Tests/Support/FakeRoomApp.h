// The Lumbra app's half of "room.sock", as far as tests need it: the core's
// RoomRequestDesk answering on a RoomSocketServer, with the game state the
// app would keep, the notices it would show and every line it was sent. A
// change and an unchanged tidy answer `done`, a refused step `refused`, a
// malformed or ill-formed request `invalid`, and any line over the rate
// limit (a malformed one counts too) `refused` with `busy`.
//
//   FakeRoomAppServer app(RoomRequestSocket::url(dataDirectory), FakeRoomApp(starterState));
//   ... run lumbra-mcp with VESSAMIRE_DATA_DIR=dataDirectory ...
//   EXPECT_EQ(app.notices(), std::vector<std::string>{"Claude Code moved the armchair"});
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestDesk.h"
#include "Awareness/RoomRequests.h"
#include "Awareness/RoomSocketServer.h"
#include "Foundation/Time.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::testing {

class FakeRoomApp {
 public:
  static constexpr std::string_view busy = RoomRequestDesk::busy;
  static constexpr std::string_view unreadable = RoomRequestDesk::unreadable;

  explicit FakeRoomApp(VessamireState state, RoomArrangement rules = RoomArrangement::standardSettings(),
                       RoomRequests::ExtraViews extraViews = {});

  // The reply to one request line (without its line feed) arriving at
  // `now`; a change is kept and its notice recorded.
  RoomReply answer(std::string_view line, Time now);

  const VessamireState& state() const { return state_; }
  // The app's notices of changes, in order ("Codex moved the armchair").
  const std::vector<std::string>& notices() const { return notices_; }
  // Every request line answered, in order.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  VessamireState state_;
  RoomRequestDesk desk_;
  std::vector<std::string> notices_;
  std::vector<std::string> lines_;
};

// A FakeRoomApp listening on a socket path, served by a RoomSocketServer
// until it is destroyed (which removes the socket file). `clock` dates each
// request for the limiter.
class FakeRoomAppServer {
 public:
  FakeRoomAppServer(const std::string& path, FakeRoomApp app, std::function<Time()> clock = {});
  ~FakeRoomAppServer();
  FakeRoomAppServer(const FakeRoomAppServer&) = delete;
  FakeRoomAppServer& operator=(const FakeRoomAppServer&) = delete;

  bool isListening() const { return listening_; }
  VessamireState state() const;
  std::vector<std::string> notices() const;
  std::vector<std::string> lines() const;

 private:
  FakeRoomApp app_;
  std::function<Time()> clock_;
  mutable std::mutex mutex_;
  RoomSocketServer server_;
  bool listening_ = false;
};

}  // namespace vessamire::testing
