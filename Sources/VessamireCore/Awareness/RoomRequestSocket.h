// lumbra-mcp's side of "room.sock": one connection per request, carrying
// one request line to the app and one reply line back.
//
//   switch (deliveryCase(RoomRequestSocket::send(request, RoomRequestSocket::url(dataDirectory)))) ...
//
// `send` blocks the calling thread but never without end: connecting and
// writing share one deadline of `timeout` seconds from the start of the
// call (a listener whose backlog stays full, or a peer that stops reading,
// cannot hold it), and the reply has its own deadline of `timeout` seconds
// from the end of the write. Only a server of this user is spoken to: a
// socket of another user counts as nobody listening. Never throws.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "Awareness/RoomRequest.h"

namespace vessamire {

struct RoomRequestSocket {
  RoomRequestSocket() = delete;

  static constexpr std::string_view fileName = "room.sock";
  // The reply is read no further once more than this many bytes arrived.
  static constexpr size_t lineLimit = 16'384;
  static constexpr double defaultTimeout = 5;

  // What became of a request.
  struct Delivery {
    // The app answered with a reply that decodes.
    struct Answered {
      RoomReply reply;
      bool operator==(const Answered&) const = default;
    };
    // Nobody accepted the connection (no socket file, nobody listening, a
    // server of another user, a path too long): the app is not running.
    struct NotRunning {
      bool operator==(const NotRunning&) const = default;
    };
    // The request could not be encoded, connected in time or written, or no
    // readable reply came before the deadline.
    struct NoAnswer {
      bool operator==(const NoAnswer&) const = default;
    };
    using Case = std::variant<Answered, NotRunning, NoAnswer>;

    Case value;

    static Delivery answered(RoomReply reply) { return {Answered{std::move(reply)}}; }
    static Delivery notRunning() { return {NotRunning{}}; }
    static Delivery noAnswer() { return {NoAnswer{}}; }

    // The reply of an answered delivery; null otherwise.
    const RoomReply* reply() const {
      const auto* found = std::get_if<Answered>(&value);
      return found ? &found->reply : nullptr;
    }

    bool operator==(const Delivery&) const = default;
  };

  // "<dataDirectory>/room.sock".
  static std::string url(const std::string& dataDirectory);

  // Sends the request as one compact JSON line and waits for the reply: the
  // first non-empty line of what arrived before a line feed, the end of the
  // stream or more than `lineLimit` bytes (the whole of it when no line feed
  // came), decoded as a RoomReply. `timeout` in seconds; NaN or ≤ 0 leaves
  // no time to wait (one connect and one write are still tried), and waits
  // longer than 2^31 − 1 ms are cut there.
  [[nodiscard]] static Delivery send(const RoomRequest& request, const std::string& socketPath,
                                     double timeout = defaultTimeout);

  // The transport under `send`: `line` (without its line feed) is sent as
  // is. For callers that already hold the encoded line, and for tests.
  [[nodiscard]] static Delivery sendLine(std::string_view line, const std::string& socketPath, double timeout);
};

}  // namespace vessamire
