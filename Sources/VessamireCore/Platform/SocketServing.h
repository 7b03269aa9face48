// What a socket server of this user needs around the socket calls: taking
// its path as the only server, telling whether a peer is this user, and
// reading a connection's first line without waiting.
//
// A server never takes over a path that a live server answers on (its own
// earlier run, another program, another user): it gets InUse. A socket of
// this user that nothing answers on is what a server left behind when it
// ended, and is replaced. Anything else at the path (a regular file, a
// directory, a symbolic link, a dead socket of another user) is never
// touched, and the bind fails.
//
//   auto listening = sockets::claimPath(path, 0600, backlog);
//   if (!listening && std::holds_alternative<sockets::InUse>(listening.error())) tellAlreadyRunning();
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "Foundation/Expected.h"
#include "Platform/Files.h"
#include "Platform/UnixSockets.h"

namespace vessamire::platform::sockets {

// The path does not fit a socket address (see fitsAddress).
struct PathTooLong {
  bool operator==(const PathTooLong&) const = default;
};
// A live server already answers on the path.
struct InUse {
  bool operator==(const InUse&) const = default;
};
// A SystemFailure names "mkdir" (the parent directory), "socket", "bind",
// "chmod" or "listen", with errno.
using ClaimFailure = std::variant<SystemFailure, PathTooLong, InUse>;

// Makes the parent directory, clears a leftover socket of this user and
// listens on `path` (non-blocking, the file given `mode` before anyone can
// connect). Probing for a live server connects without blocking, so a server
// whose backlog is full still counts as live.
[[nodiscard]] Expected<Descriptor, ClaimFailure> claimPath(const std::string& path, uint32_t mode, int backlog);

// True when the process at the other end of `socket` runs as this user.
bool isPeerOfThisUser(int socket);

// How far a connection's first line has come.
enum class LineProgress {
  waiting,  // nothing more to read for now
  arrived,  // the buffer holds a line feed (and maybe bytes after it)
  tooLong,  // more than the limit and still no line feed
  ended,    // the peer closed, or the connection failed, before a line feed
};
// Reads what the non-blocking `socket` holds now, through `block`, onto
// `buffer`, until one of the above.
LineProgress readFirstLine(int socket, std::string& buffer, size_t limit, std::span<char> block);

}  // namespace vessamire::platform::sockets
