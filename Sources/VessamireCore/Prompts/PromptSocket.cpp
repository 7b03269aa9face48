#include "Prompts/PromptSocket.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "Platform/Files.h"

namespace vessamire {

namespace sockets = platform::sockets;

namespace {

constexpr size_t readBufferBytes = 65'536;

int sliceMilliseconds(double checkInterval) {
  const double milliseconds = checkInterval * 1000.0;
  if (!(milliseconds >= 1.0)) return 0;  // also NaN
  if (milliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int>(milliseconds);
}

bool isSameUser(int socket) {
  const auto peer = sockets::peerUserID(socket);
  return peer && *peer == sockets::currentUserID();
}

// Connects without ever blocking: a server whose backlog is full makes the
// connect fail with EAGAIN at once, and the attempt is repeated after each
// slice for as long as the answer is wanted.
std::optional<sockets::Descriptor> connectWaiting(const std::string& path, int slice,
                                                  const std::function<bool()>& isWanted) {
  for (;;) {
    auto socket = sockets::connect(path, sockets::Blocking::no);
    if (socket) return std::move(socket.value());
    if (socket.error().code != EAGAIN) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    if (!isWanted()) return std::nullopt;
  }
}

// Writes every byte of a non-blocking socket, waiting for room in slices.
bool sendWaiting(int socket, std::string_view bytes, int slice, const std::function<bool()>& isWanted) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(socket, bytes);
    switch (sent.kind) {
      case sockets::Transfer::Kind::moved:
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
    switch (sockets::waitFor(socket, sockets::Direction::writable, slice)) {
      case sockets::Wait::ready:
      case sockets::Wait::interrupted:
        break;
      case sockets::Wait::timedOut:
        if (!isWanted()) return false;
        break;
      case sockets::Wait::failed:
        return false;
    }
  }
  return true;
}

// Reads until the end of the stream, a read error or more than the line
// limit; none when the wait is given up or the wait itself fails.
std::optional<std::string> receiveWaiting(int socket, int slice, const std::function<bool()>& isWanted) {
  std::string reply;
  std::array<char, readBufferBytes> buffer;
  while (reply.size() <= PromptSocket::lineLimit) {
    switch (sockets::waitFor(socket, sockets::Direction::readable, slice)) {
      case sockets::Wait::ready:
        break;
      case sockets::Wait::interrupted:
        continue;
      case sockets::Wait::timedOut:
        if (!isWanted()) return std::nullopt;
        continue;
      case sockets::Wait::failed:
        return std::nullopt;
    }
    const auto read = sockets::receive(socket, buffer);
    switch (read.kind) {
      case sockets::Transfer::Kind::moved:
        reply.append(buffer.data(), read.count);
        continue;
      case sockets::Transfer::Kind::interrupted:
      case sockets::Transfer::Kind::wouldBlock:
        continue;
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed:
        return reply;
    }
  }
  return reply;
}

// The first non-empty line that a line feed ends. Bytes after the last line
// feed are a reply cut short (by the server's send time-out, a reset or the
// read limit) and never count, so half a JSON object is never taken as one.
std::optional<std::string> firstWholeLine(std::string_view bytes) {
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
    if (end > start) return std::string(bytes.substr(start, end - start));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string PromptSocket::url(const std::string& directory) {
  return platform::joinPath(directory, fileName);
}

Expected<sockets::Descriptor, PromptSocket::Failure> PromptSocket::connected(const std::string& socketPath,
                                                                              sockets::Blocking blocking) {
  if (!sockets::fitsAddress(socketPath)) return Failure{PathTooLong{}};
  auto socket = sockets::connect(socketPath, blocking);
  if (!socket) {
    const auto& failure = socket.error();
    return Failure{System{failure.call, failure.code}};
  }
  if (!isSameUser(socket->get())) return Failure{OtherUser{}};
  return std::move(socket.value());
}

bool PromptSocket::write(std::string_view bytes, int socket) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(socket, bytes);
    switch (sent.kind) {
      case sockets::Transfer::Kind::moved:
        bytes.remove_prefix(sent.count);
        break;
      case sockets::Transfer::Kind::interrupted:
        break;
      case sockets::Transfer::Kind::wouldBlock:
      case sockets::Transfer::Kind::endOfStream:
      case sockets::Transfer::Kind::failed:
        return false;
    }
  }
  return true;
}

std::optional<std::string> PromptSocket::ask(std::string_view line, const std::string& socketPath,
                                             double checkInterval, const std::function<bool()>& isWanted) {
  if (!sockets::fitsAddress(socketPath)) return std::nullopt;
  const int slice = sliceMilliseconds(checkInterval);
  auto socket = connectWaiting(socketPath, slice, isWanted);
  // A server of another user could read the request and answer in the
  // user's name; it is not spoken to at all.
  if (!socket || !isSameUser(socket->get())) return std::nullopt;

  std::string request(line);
  request += '\n';
  if (!sendWaiting(socket->get(), request, slice, isWanted)) return std::nullopt;

  const auto reply = receiveWaiting(socket->get(), slice, isWanted);
  if (!reply) return std::nullopt;
  return firstWholeLine(*reply);
}

}  // namespace vessamire
