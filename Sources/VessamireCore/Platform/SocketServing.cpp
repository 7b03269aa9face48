#include "Platform/SocketServing.h"

#include <cerrno>

namespace vessamire::platform::sockets {

namespace {

// Probes what lies at the path. A live server there (of any user) means in
// use. A socket of this user that nothing answers on is a leftover and is
// removed; anything else is left for the bind to fail on.
bool isServedByAnother(const std::string& path) {
  switch (occupant(path)) {
    case PathOccupant::nothing:
    case PathOccupant::otherFile:
      return false;
    case PathOccupant::socketOfThisUser:
    case PathOccupant::socketOfAnotherUser:
      break;
  }
  // Without blocking: a live server whose backlog is full refuses at once
  // with EAGAIN, which still means it is alive.
  auto probe = connect(path, Blocking::no);
  if (probe || probe.error().code == EAGAIN || probe.error().code == EINPROGRESS) return true;
  removeOwnSocket(path);
  return false;
}

}  // namespace

Expected<Descriptor, ClaimFailure> claimPath(const std::string& path, uint32_t mode, int backlog) {
  if (auto made = createDirectories(parentDirectory(path)); !made) return ClaimFailure{made.error()};
  if (!fitsAddress(path)) return ClaimFailure{PathTooLong{}};
  if (isServedByAnother(path)) return ClaimFailure{InUse{}};
  auto listening = listen(path, mode, backlog);
  if (!listening) return ClaimFailure{listening.error()};
  return std::move(listening.value());
}

bool isPeerOfThisUser(int socket) {
  const auto peer = peerUserID(socket);
  return peer && *peer == currentUserID();
}

LineProgress readFirstLine(int socket, std::string& buffer, size_t limit, std::span<char> block) {
  for (;;) {
    const auto read = receive(socket, block);
    switch (read.kind) {
      case Transfer::Kind::moved: {
        const size_t searchFrom = buffer.size();
        buffer.append(block.data(), read.count);
        if (buffer.find('\n', searchFrom) != std::string::npos) return LineProgress::arrived;
        if (buffer.size() > limit) return LineProgress::tooLong;
        continue;
      }
      case Transfer::Kind::interrupted:
        continue;
      case Transfer::Kind::wouldBlock:
        return LineProgress::waiting;
      case Transfer::Kind::endOfStream:
      case Transfer::Kind::failed:
        return LineProgress::ended;
    }
  }
}

}  // namespace vessamire::platform::sockets
