#include "FakeRoomApp.h"

#include <array>
#include <chrono>

#include "Awareness/RoomRequestSocket.h"
#include "Platform/Clock.h"

namespace vessamire::testing {

namespace sockets = platform::sockets;

namespace {

std::optional<std::string> readLine(int connection, double patience) {
  std::string buffer;
  std::array<char, 4096> block;
  const double deadline = platform::monotonicUptime() + patience;
  while (buffer.find('\n') == std::string::npos && buffer.size() <= RoomRequestSocket::lineLimit) {
    const double left = deadline - platform::monotonicUptime();
    if (left <= 0) return std::nullopt;
    if (sockets::waitFor(connection, sockets::Direction::readable, static_cast<int>(left * 1000) + 1) ==
        sockets::Wait::failed) {
      return std::nullopt;
    }
    const auto read = sockets::receive(connection, block);
    switch (read.kind) {
      case sockets::Transfer::Kind::moved: buffer.append(block.data(), read.count); break;
      case sockets::Transfer::Kind::interrupted:
      case sockets::Transfer::Kind::wouldBlock: break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed: return std::nullopt;
    }
  }
  const size_t end = buffer.find('\n');
  if (end == std::string::npos) return std::nullopt;
  return buffer.substr(0, end);
}

void writeAll(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(connection, bytes);
    switch (sent.kind) {
      case sockets::Transfer::Kind::moved: bytes.remove_prefix(sent.count); break;
      case sockets::Transfer::Kind::interrupted: break;
      case sockets::Transfer::Kind::wouldBlock:
        if (sockets::waitFor(connection, sockets::Direction::writable, 20'000) != sockets::Wait::ready) return;
        break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed: return;
    }
  }
}

}  // namespace

FakeRoomApp::FakeRoomApp(VessamireState state, RoomArrangement rules, RoomRequests::ExtraViews extraViews)
    : state_(std::move(state)), rules_(std::move(rules)), extraViews_(std::move(extraViews)) {}

RoomReply FakeRoomApp::answer(std::string_view line, Time now) {
  lines_.emplace_back(line);
  // Every line counts against the limit, a line that does not decode too.
  if (!limiter_.admit(now)) return RoomReply(RoomReply::Status::refused, std::string(busy));
  const auto request = roomLine::decodeRequest(line);
  if (!request) return RoomReply(RoomReply::Status::invalid, std::string(unreadable));
  if (auto problem = RoomRequests::problem(*request)) return RoomReply(RoomReply::Status::invalid, std::move(*problem));

  auto outcome = RoomRequests::apply(*request, state_, rules_, extraViews_);
  if (auto* changed = std::get_if<RoomRequests::Changed>(&outcome.value)) {
    state_ = std::move(changed->state);
    notices_.push_back(changed->change.notice(request->agentKind()));
    return RoomReply(RoomReply::Status::done, changed->change.reply());
  }
  if (auto* unchanged = std::get_if<RoomRequests::Unchanged>(&outcome.value)) {
    return RoomReply(RoomReply::Status::done, std::move(unchanged->sentence));
  }
  return RoomReply(RoomReply::Status::refused, std::move(std::get<RoomRequests::Refused>(outcome.value).sentence));
}

std::optional<RoomReply> FakeRoomApp::serve(int connection, Time now, double patience) {
  const auto line = readLine(connection, patience);
  if (!line) return std::nullopt;
  RoomReply reply = answer(*line, now);
  writeAll(connection, roomLine::encode(reply) + "\n");
  return reply;
}

FakeRoomAppServer::FakeRoomAppServer(const std::string& path, FakeRoomApp app, std::function<Time()> clock)
    : path_(path), app_(std::move(app)), clock_(clock ? std::move(clock) : std::function<Time()>(platform::wallClockNow)) {
  auto listening = sockets::listen(path_, 0600, 16);
  if (!listening) return;
  listener_ = std::move(listening.value());
  thread_ = std::thread([this] { run(); });
}

FakeRoomAppServer::~FakeRoomAppServer() {
  stopping_ = true;
  stop_.signal();
  if (thread_.joinable()) thread_.join();
  if (listener_.isOpen()) sockets::removeOwnSocket(path_);
}

void FakeRoomAppServer::run() {
  const std::array<int, 2> descriptors = {listener_.get(), stop_.descriptor()};
  std::vector<bool> ready;
  while (!stopping_) {
    if (sockets::waitReadable(descriptors, ready, -1) == sockets::Wait::failed) return;
    if (stopping_) return;
    while (auto connection = sockets::acceptPending(listener_.get())) {
      std::lock_guard lock(mutex_);
      (void)app_.serve(connection->get(), clock_());
    }
  }
}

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
