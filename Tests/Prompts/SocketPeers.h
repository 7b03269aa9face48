// Real socket peers for the prompts socket tests: a recorder of the server's
// callbacks that tests can wait on, and hand-written servers and clients
// built on the platform socket layer, for behaviour the real halves never
// show (a reply cut short, a server that never reads).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Patience.h"
#include "Platform/UnixSockets.h"

namespace vessamire::testing {

namespace sockets = platform::sockets;

// Failsafe for waits that only end early when the code under test is broken.
inline constexpr auto brokenAfter = patience;

// What a PromptSocketServer told its callbacks, in order.
class Recorder {
 public:
  void request(uint64_t id, std::string line) {
    std::lock_guard lock(mutex_);
    requests_.emplace_back(id, std::move(line));
    changed_.notify_all();
  }
  void close(uint64_t id) {
    std::lock_guard lock(mutex_);
    closes_.push_back(id);
    changed_.notify_all();
  }
  std::vector<std::pair<uint64_t, std::string>> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<uint64_t> closes() const {
    std::lock_guard lock(mutex_);
    return closes_;
  }
  // Waits until at least `count` requests (closes) were recorded.
  bool awaitRequests(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, brokenAfter, [&] { return requests_.size() >= count; });
  }
  bool awaitCloses(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, brokenAfter, [&] { return closes_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<uint64_t, std::string>> requests_;
  std::vector<uint64_t> closes_;
};

// Sends every byte over a non-blocking socket; false once the peer is gone.
inline bool sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(socket, bytes);
    switch (sent.kind) {
      case sockets::Transfer::Kind::moved: bytes.remove_prefix(sent.count); break;
      case sockets::Transfer::Kind::interrupted: break;
      case sockets::Transfer::Kind::wouldBlock:
        if (sockets::waitFor(socket, sockets::Direction::writable, -1) == sockets::Wait::failed) return false;
        break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed: return false;
    }
  }
  return true;
}

// Reads until a line feed arrives (true) or the stream ends (false); the
// bytes read go to `into`.
inline bool readLine(int socket, std::string& into) {
  char buffer[4096];
  while (into.find('\n') == std::string::npos) {
    sockets::waitFor(socket, sockets::Direction::readable, -1);
    const auto read = sockets::receive(socket, buffer);
    switch (read.kind) {
      case sockets::Transfer::Kind::moved: into.append(buffer, read.count); break;
      case sockets::Transfer::Kind::interrupted:
      case sockets::Transfer::Kind::wouldBlock: break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed: return false;
    }
  }
  return true;
}

// Reads until the stream ends; the number of bytes read.
inline size_t drainToEnd(int socket) {
  char buffer[4096];
  size_t total = 0;
  for (;;) {
    sockets::waitFor(socket, sockets::Direction::readable, -1);
    const auto read = sockets::receive(socket, buffer);
    switch (read.kind) {
      case sockets::Transfer::Kind::moved: total += read.count; break;
      case sockets::Transfer::Kind::interrupted:
      case sockets::Transfer::Kind::wouldBlock: break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed: return total;
    }
  }
}

// A server that accepts one connection and hands it to `serve` on a thread
// of its own; the connection closes when `serve` returns.
class OneShotServer {
 public:
  OneShotServer(const std::string& path, std::function<void(int)> serve) {
    auto listening = sockets::listen(path, 0600, 4);
    EXPECT_TRUE(listening.hasValue());
    if (!listening) return;
    listener_ = std::move(listening.value());
    thread_ = std::thread([this, serve = std::move(serve)] {
      sockets::waitFor(listener_.get(), sockets::Direction::readable, -1);
      auto connection = sockets::acceptPending(listener_.get());
      if (connection) serve(connection->get());
    });
  }
  ~OneShotServer() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  sockets::Descriptor listener_;
  std::thread thread_;
};

}  // namespace vessamire::testing
