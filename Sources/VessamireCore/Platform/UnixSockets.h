// Unix-domain stream sockets behind one small interface: connecting,
// listening, accepting, waiting for readiness, reads and writes that never
// wait, and the user on the other end. Every descriptor made here is
// close-on-exec, and no send raises SIGPIPE (a gone peer is an EPIPE result).
//
//   auto socket = sockets::connect(path, sockets::Blocking::no);
//   if (socket && sockets::peerUserID(socket->get()) == sockets::currentUserID()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform::sockets {

// Owns one descriptor and closes it when destroyed or reset; move-only.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes the descriptor (a close error is ignored).
  void reset();
  int release();

 private:
  int fd_ = -1;
};

using UserID = uint32_t;

struct Limits {
  // The socket path's bytes, without the NUL. The wire format was fixed on a
  // system whose address holds 104 path bytes, so paths stay within what
  // both hold, and a path that fits one system fits the other.
  static constexpr size_t pathBytes = 103;
};

// True when the path is not empty, holds no NUL and has at most
// Limits::pathBytes bytes.
bool fitsAddress(std::string_view path);

enum class Blocking { yes, no };

// A connected stream socket. Failures name "socket" or "connect" with errno;
// a path that does not fit is "connect" with ENAMETOOLONG. A non-blocking
// connect to a listener whose backlog is full fails at once with EAGAIN.
Expected<Descriptor, SystemFailure> connect(const std::string& path, Blocking blocking);

// A non-blocking listening socket bound to `path`, its file given `mode`
// before anyone can connect (between bind and listen). Failures name
// "socket", "bind", "chmod" or "listen" with errno; the descriptor is closed.
Expected<Descriptor, SystemFailure> listen(const std::string& path, uint32_t mode, int backlog);

// The next pending connection, non-blocking; none when nothing is pending or
// accepting failed. `outOfDescriptors` is set when it failed for want of a
// descriptor or memory: the client stays queued and the listener readable.
std::optional<Descriptor> acceptPending(int listening, bool* outOfDescriptors = nullptr);

// The user id of the process at the other end (for a connecting client, the
// listener's user; for an accepted socket, the client's). None on failure.
std::optional<UserID> peerUserID(int socket);
UserID currentUserID();

// Blocking mode on or off; false when the flags cannot be changed.
bool setBlocking(int fd, bool blocking);
// Bounds each blocking send (at least one microsecond); false when it
// cannot be set.
bool setSendTimeout(int socket, int64_t microseconds);

struct Transfer {
  enum class Kind { moved, endOfStream, wouldBlock, interrupted, failed };
  Kind kind = Kind::failed;
  size_t count = 0;  // bytes moved, for `moved`
  int code = 0;      // errno, for `failed`
};

// One read() into `buffer`. endOfStream for zero bytes.
Transfer receive(int fd, std::span<char> buffer);
// One send() without SIGPIPE; never waits on a non-blocking socket.
// Sending nothing is `moved` with count 0.
Transfer send(int socket, std::string_view bytes);

enum class Wait { ready, timedOut, interrupted, failed };
enum class Direction { readable, writable };

// Waits up to `milliseconds` (negative: without end) for `fd`. A hang-up or
// an error on the descriptor counts as ready: the next read or send says which.
Wait waitFor(int fd, Direction direction, int milliseconds);
// Waits for any of `descriptors` to become readable; `ready` gets one flag
// per descriptor, set for those that are.
Wait waitReadable(std::span<const int> descriptors, std::vector<bool>& ready, int milliseconds);

// What lies at a socket path, without following a symbolic link.
enum class PathOccupant { nothing, socketOfThisUser, socketOfAnotherUser, otherFile };
PathOccupant occupant(const std::string& path);
// Unlinks the path when it is a socket of this user; true when removed.
bool removeOwnSocket(const std::string& path);

// A descriptor that another thread can make readable, to end a wait.
class Wakeup {
 public:
  Wakeup();
  int descriptor() const { return read_.get(); }
  bool isValid() const { return read_.isOpen() && write_.isOpen(); }
  void signal() const;
  void drain() const;

 private:
  Descriptor read_;
  Descriptor write_;
};

}  // namespace vessamire::platform::sockets
