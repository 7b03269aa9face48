#include "Awareness/RoomRequestSocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/UnixSockets.h"
#include "Prompts/PromptSocket.h"

namespace vessamire {

namespace sockets = platform::sockets;
using Delivery = RoomRequestSocket::Delivery;

namespace {

constexpr size_t readBlock = 4096;
// How long to wait before trying a connect again while the app's backlog is
// full: short, since the app drains its backlog quickly when it runs.
constexpr double connectRetrySeconds = 0.01;

// A moment `timeout` seconds after `start`; NaN and negative timeouts give
// `start` itself, so no wait is left.
double deadlineAfter(double start, double timeout) {
  if (!(timeout > 0)) return start;
  return start + timeout;
}

double secondsLeft(double deadline) { return deadline - platform::monotonicUptime(); }

// The time left for poll: whole milliseconds, at least 1, at most 2^31 − 1.
int pollMilliseconds(double seconds) {
  const double milliseconds = std::max(seconds * 1000.0, 1.0);
  if (milliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int>(milliseconds);
}

// Connects without blocking. A full backlog is tried again until the
// deadline and then gives up as `noAnswer` (someone is there, but did not
// take the call); every other failure means nobody is there.
std::variant<sockets::Descriptor, Delivery> connectBefore(const std::string& path, double deadline) {
  for (;;) {
    auto socket = PromptSocket::connected(path, sockets::Blocking::no);
    if (socket) return std::move(socket.value());
    const auto* system = std::get_if<PromptSocket::System>(&socket.error());
    if (system == nullptr || system->code != EAGAIN) return Delivery::notRunning();
    const double left = secondsLeft(deadline);
    if (!(left > 0)) return Delivery::noAnswer();
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, connectRetrySeconds)));
  }
}

// Writes every byte, retrying short and interrupted writes and waiting for
// room in the socket until the deadline. False at any other failure, a
// write that writes nothing, or the deadline.
bool writeBefore(int socket, std::string_view bytes, double deadline) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(socket, bytes);
    switch (sent.kind) {
      case sockets::Transfer::Kind::moved:
        if (sent.count == 0) return false;
        bytes.remove_prefix(sent.count);
        continue;
      case sockets::Transfer::Kind::interrupted:
        continue;
      case sockets::Transfer::Kind::wouldBlock:
        break;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed:
        return false;
    }
    const double left = secondsLeft(deadline);
    if (!(left > 0)) return false;
    if (sockets::waitFor(socket, sockets::Direction::writable, pollMilliseconds(left)) == sockets::Wait::failed) {
      return false;
    }
  }
  return true;
}

// Reads until a line feed, the end of the stream, a read error or more
// than the line limit; none when the deadline passes first or the wait
// itself fails.
std::optional<std::string> receiveBefore(int socket, double deadline) {
  std::string buffer;
  std::array<char, readBlock> block;
  for (;;) {
    if (buffer.size() > RoomRequestSocket::lineLimit) return buffer;
    if (buffer.find('\n') != std::string::npos) return buffer;
    const double left = secondsLeft(deadline);
    if (!(left > 0)) return std::nullopt;
    switch (sockets::waitFor(socket, sockets::Direction::readable, pollMilliseconds(left))) {
      case sockets::Wait::ready:
        break;
      case sockets::Wait::interrupted:
        continue;
      case sockets::Wait::timedOut:
      case sockets::Wait::failed:
        return std::nullopt;
    }
    const auto read = sockets::receive(socket, block);
    switch (read.kind) {
      case sockets::Transfer::Kind::moved:
        buffer.append(block.data(), read.count);
        continue;
      case sockets::Transfer::Kind::interrupted:
      case sockets::Transfer::Kind::wouldBlock:
        continue;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed:
        return buffer;
    }
  }
}

// The first piece between line feeds that is not empty; the whole buffer
// when it holds no line feed; none for nothing but line feeds.
std::optional<std::string_view> firstLine(std::string_view buffer) {
  size_t start = 0;
  while (start < buffer.size()) {
    const size_t end = std::min(buffer.find('\n', start), buffer.size());
    if (end > start) return buffer.substr(start, end - start);
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string RoomRequestSocket::url(const std::string& dataDirectory) {
  return platform::joinPath(dataDirectory, fileName);
}

Delivery RoomRequestSocket::send(const RoomRequest& request, const std::string& socketPath, double timeout) {
  return sendLine(roomLine::encode(request), socketPath, timeout);
}

Delivery RoomRequestSocket::sendLine(std::string_view line, const std::string& socketPath, double timeout) {
  const double sendingDeadline = deadlineAfter(platform::monotonicUptime(), timeout);
  auto connected = connectBefore(socketPath, sendingDeadline);
  if (auto* failed = std::get_if<Delivery>(&connected)) return std::move(*failed);
  const auto socket = std::move(std::get<sockets::Descriptor>(connected));

  std::string bytes(line);
  bytes += '\n';
  if (!writeBefore(socket.get(), bytes, sendingDeadline)) return Delivery::noAnswer();

  const double replyDeadline = deadlineAfter(platform::monotonicUptime(), timeout);
  const auto received = receiveBefore(socket.get(), replyDeadline);
  if (!received) return Delivery::noAnswer();
  const auto first = firstLine(*received);
  if (!first) return Delivery::noAnswer();
  auto reply = roomLine::decodeReply(*first);
  if (!reply) return Delivery::noAnswer();
  return Delivery::answered(std::move(*reply));
}

}  // namespace vessamire
