// The client half of "prompts.sock", the Unix stream socket over which the
// hook hands a permission request to the app. One connection carries one
// request line and at most one reply line; both are opaque bytes here.
//
//   auto reply = PromptSocket::ask(requestJSON, PromptSocket::url(dataDirectory),
//                                  PromptSocket::defaultCheckInterval, [&] { return parentAlive(); });
//
// The client never waits for good: every wait (connecting to a full
// backlog, writing the request, reading the reply) is cut into slices of
// the check interval, and `isWanted` is asked after each silent slice. Only
// a server of the same user is spoken to, and only a whole reply line (ended
// by a line feed) counts as a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Expected.h"
#include "Platform/UnixSockets.h"

namespace vessamire {

struct PromptSocket {
  PromptSocket() = delete;

  static constexpr std::string_view fileName = "prompts.sock";
  // The client stops reading a reply once it holds more than this.
  static constexpr size_t lineLimit = 4'194'304;
  static constexpr double defaultCheckInterval = 0.2;

  // A system call failed: its name and errno as read right after it.
  struct System {
    std::string call;
    int32_t code = 0;
    bool operator==(const System&) const = default;
  };
  // The socket path does not fit a Unix socket address.
  struct PathTooLong {
    bool operator==(const PathTooLong&) const = default;
  };
  // Another live server already answers on the socket path.
  struct InUse {
    bool operator==(const InUse&) const = default;
  };
  // The process at the other end runs as another user.
  struct OtherUser {
    bool operator==(const OtherUser&) const = default;
  };
  using Failure = std::variant<System, PathTooLong, InUse, OtherUser>;

  // "<directory>/prompts.sock".
  static std::string url(const std::string& directory);

  // Sends `line` and a line feed, waits for the reply and returns its first
  // non-empty line without the line feed. Nothing when the server cannot be
  // reached or is another user's, when `isWanted` answers false after a
  // silent slice of `checkInterval` seconds, when the server closes without
  // a whole line, or when a reply line outgrows `lineLimit`. `isWanted` is
  // called on the caller's thread. The slice is `checkInterval` in whole
  // milliseconds, truncated; NaN and values below one millisecond poll
  // without waiting, and values beyond 2^31 - 1 ms are capped there.
  [[nodiscard]] static std::optional<std::string> ask(std::string_view line, const std::string& socketPath,
                                                      double checkInterval, const std::function<bool()>& isWanted);

  // A connected stream socket to a server of this user, blocking unless
  // asked otherwise. A non-blocking connect never waits: a listener whose
  // backlog is full fails it at once with System{"connect", EAGAIN}.
  [[nodiscard]] static Expected<platform::sockets::Descriptor, Failure> connected(
      const std::string& socketPath, platform::sockets::Blocking blocking = platform::sockets::Blocking::yes);

  // Writes every byte, repeating after interruptions; false at the first
  // other failure (bytes already written stay written). Empty data is true.
  [[nodiscard]] static bool write(std::string_view bytes, int socket);
};

}  // namespace vessamire
