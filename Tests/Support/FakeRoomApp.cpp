/*
 * Answers room requests as the app would, keeping the state, notices and lines that result, first
 * as a plain object and then behind a socket server. In the server one mutex covers both the
 * answering and the getters, which return copies.
 */
#include "FakeRoomApp.h"

#include "Platform/Clock.h"

namespace vessamire::testing {

FakeRoomApp::FakeRoomApp(VessamireState state, RoomArrangement rules, RoomRequests::ExtraViews extraViews)
    : state_(std::move(state)), desk_(std::move(rules), std::move(extraViews)) {}

RoomReply FakeRoomApp::answer(std::string_view line, Time now) {
  lines_.emplace_back(line);
  auto outcome = desk_.answer(line, now, state_);
  // An outcome without a state leaves the kept one as it was.
  if (outcome.state) state_ = std::move(*outcome.state);
  if (outcome.notice) notices_.push_back(std::move(*outcome.notice));
  return std::move(outcome.reply);
}

FakeRoomAppServer::FakeRoomAppServer(const std::string& path, FakeRoomApp app, std::function<Time()> clock)
    : app_(std::move(app)),
      clock_(clock ? std::move(clock) : std::function<Time()>(platform::wallClockNow)),
      server_(path, [this](std::string_view line) {
        std::lock_guard lock(mutex_);
        return roomLine::encode(app_.answer(line, clock_()));
      }) {
  listening_ = server_.start().hasValue();
}

// Stops serving while the members the handler uses still exist.
FakeRoomAppServer::~FakeRoomAppServer() { server_.stop(); }

VessamireState FakeRoomAppServer::state() const {
  std::lock_guard lock(mutex_);
  return app_.state();
}

std::vector<std::string> FakeRoomAppServer::notices() const {
  std::lock_guard lock(mutex_);
  return app_.notices();
}

std::vector<std::string> FakeRoomAppServer::lines() const {
  std::lock_guard lock(mutex_);
  return app_.lines();
}

}  // namespace vessamire::testing
