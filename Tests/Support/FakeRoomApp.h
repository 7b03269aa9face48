// The Lumbra app's half of "room.sock", as far as tests need it: it reads
// one request line per connection, admits it with RoomRequestLimiter,
// judges it with RoomRequests::apply on the game state it holds, keeps the
// state of a change, answers with one RoomReply line and records the notice
// the app would show. The app's own choices are fixed here: a change and an
// unchanged tidy answer `done`, a refused step `refused`, a malformed or
// ill-formed request `invalid`, and any line over the rate limit (a
// malformed one counts too) `refused` with `busy`.
//
//   FakeRoomAppServer app(RoomRequestSocket::url(dataDirectory), FakeRoomApp(starterState));
//   ... run lumbra-mcp with VESSAMIRE_DATA_DIR=dataDirectory ...
//   EXPECT_EQ(app.notices(), std::vector<std::string>{"Claude Code moved the armchair"});
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestLimiter.h"
#include "Awareness/RoomRequests.h"
#include "Foundation/Time.h"
#include "Platform/UnixSockets.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::testing {

class FakeRoomApp {
 public:
  static constexpr std::string_view busy = "Too many changes at once. Wait a moment, then try again.";
  static constexpr std::string_view unreadable = "That request could not be read.";

  explicit FakeRoomApp(VessamireState state, RoomArrangement rules = RoomArrangement::standardSettings(),
                       RoomRequests::ExtraViews extraViews = {});

  // The reply to one request line (without its line feed) arriving at
  // `now`; a change is kept and its notice recorded.
  RoomReply answer(std::string_view line, Time now);

  // Serves one accepted connection: reads up to the first line feed (at
  // most RoomRequestSocket::lineLimit bytes, waiting at most `patience`
  // seconds), answers it at `now` and writes the reply line. None, and
  // nothing written, when no whole line came.
  std::optional<RoomReply> serve(int connection, Time now, double patience = 20);

  const VessamireState& state() const { return state_; }
  // The app's notices of changes, in order ("Codex moved the armchair").
  const std::vector<std::string>& notices() const { return notices_; }
  // Every request line answered, in order.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  VessamireState state_;
  RoomArrangement rules_;
  RoomRequests::ExtraViews extraViews_;
  RoomRequestLimiter limiter_;
  std::vector<std::string> notices_;
  std::vector<std::string> lines_;
};

// A FakeRoomApp listening on a socket path, serving every connection in
// turn on a thread of its own until it is destroyed (which removes the
// socket file). `clock` dates each request for the limiter.
class FakeRoomAppServer {
 public:
  FakeRoomAppServer(const std::string& path, FakeRoomApp app, std::function<Time()> clock = {});
  ~FakeRoomAppServer();
  FakeRoomAppServer(const FakeRoomAppServer&) = delete;
  FakeRoomAppServer& operator=(const FakeRoomAppServer&) = delete;

  bool isListening() const { return listener_.isOpen(); }
  VessamireState state() const;
  std::vector<std::string> notices() const;
  std::vector<std::string> lines() const;

 private:
  void run();

  std::string path_;
  FakeRoomApp app_;
  std::function<Time()> clock_;
  mutable std::mutex mutex_;
  platform::sockets::Descriptor listener_;
  platform::sockets::Wakeup stop_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace vessamire::testing
