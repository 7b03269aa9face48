/*
 * Wraps the socket calls so that results come back as values: an owning descriptor, a failure with
 * its errno, or a small kind to switch on. `connect` and `listen` check the path, make a
 * close-on-exec socket and hand it over when the remaining calls succeed; on failure its
 * destructor closes it. `receive` and `send` make one system call each and leave retrying after an
 * interruption to the caller, who can use the poll functions between attempts. `Wakeup` adds a
 * pipe whose read end can sit among the polled descriptors.
 */
#include "Platform/UnixSockets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vessamire::platform::sockets {

namespace {

// Copies without a bound of its own, so the path must have passed `fitsAddress`. The zeroed
// structure supplies the NUL after the path.
sockaddr_un address(const std::string& path) {
  sockaddr_un result;
  std::memset(&result, 0, sizeof result);
  result.sun_family = AF_UNIX;
  std::memcpy(result.sun_path, path.data(), path.size());
  return result;
}

Expected<Descriptor, SystemFailure> streamSocket(bool nonBlocking) {
  const int flags = SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
  Descriptor socket{::socket(AF_UNIX, flags, 0)};
  if (!socket.isOpen()) return SystemFailure{"socket", errno};
  return socket;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this check, assigning a descriptor to itself would close it and lose its number.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

void Descriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Hands ownership to the caller, who must now close the number; this object becomes empty and its
// destructor does nothing.
int Descriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool fitsAddress(std::string_view path) {
  return !path.empty() && path.size() <= Limits::pathBytes && path.find('\0') == std::string_view::npos;
}

Expected<Descriptor, SystemFailure> connect(const std::string& path, Blocking blocking) {
  if (!fitsAddress(path)) return SystemFailure{"connect", ENAMETOOLONG};
  auto socket = streamSocket(blocking == Blocking::no);
  if (!socket) return socket;
  const sockaddr_un target = address(path);
  for (;;) {
    if (::connect(socket->get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return socket;
    if (errno != EINTR) break;
  }
  const int code = errno;
  return SystemFailure{"connect", code};
}

Expected<Descriptor, SystemFailure> listen(const std::string& path, uint32_t mode, int backlog) {
  if (!fitsAddress(path)) return SystemFailure{"bind", ENAMETOOLONG};
  auto socket = streamSocket(true);
  if (!socket) return socket;
  const sockaddr_un target = address(path);
  // Creates the socket file. A path that already exists fails with EADDRINUSE, so a leftover
  // socket has to be removed first, and this failure leaves the existing file in place.
  if (::bind(socket->get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return SystemFailure{"bind", errno};
  }
  // Nobody can connect before listen(), so the file's mode is right before
  // the first client can reach it.
  const char* call = nullptr;
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) call = "chmod";
  else if (::listen(socket->get(), backlog) != 0) call = "listen";
  if (!call) return socket;
  // Saved before `unlink`, which may overwrite errno.
  const int code = errno;
  ::unlink(path.c_str());  // the file this call just bound; nobody else uses it
  return SystemFailure{call, code};
}

std::optional<Descriptor> acceptPending(int listening, bool* outOfDescriptors) {
  if (outOfDescriptors) *outOfDescriptors = false;
  for (;;) {
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return Descriptor{fd};
    // A client that gave up while queued does not end the pass.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (outOfDescriptors) {
      *outOfDescriptors = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    }
    return std::nullopt;
  }
}

std::optional<UserID> peerUserID(int socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
    return std::nullopt;
  }
  return static_cast<UserID>(credentials.uid);
}

// The effective user, which is also what SO_PEERCRED reports, so the result can be compared with
// `peerUserID`.
UserID currentUserID() { return static_cast<UserID>(::geteuid()); }

bool setBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  // Skips the second call when the mode is already the wanted one; the other status flags are
  // kept.
  return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

bool setSendTimeout(int socket, int64_t microseconds) {
  // Zero would mean no bound at all.
  const int64_t bounded = microseconds < 1 ? 1 : microseconds;
  timeval timeout{};
  // 2,500,000 microseconds become 2 seconds and 500,000 microseconds.
  timeout.tv_sec = static_cast<time_t>(bounded / 1'000'000);
  timeout.tv_usec = static_cast<suseconds_t>(bounded % 1'000'000);
  return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

Transfer receive(int fd, std::span<char> buffer) {
  const ssize_t count = ::read(fd, buffer.data(), buffer.size());
  if (count > 0) return {Transfer::Kind::moved, static_cast<size_t>(count), 0};
  // A read into an empty buffer also returns zero, so `buffer` needs room for at least one byte if
  // this is to mean the peer has finished.
  if (count == 0) return {Transfer::Kind::endOfStream, 0, 0};
  if (errno == EINTR) return {Transfer::Kind::interrupted, 0, EINTR};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {Transfer::Kind::wouldBlock, 0, errno};
  return {Transfer::Kind::failed, 0, errno};
}

Transfer send(int socket, std::string_view bytes) {
  // Answered without a system call, since a zero count from the call below is reported as a
  // failure.
  if (bytes.empty()) return {Transfer::Kind::moved, 0, 0};
  const ssize_t count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (count > 0) return {Transfer::Kind::moved, static_cast<size_t>(count), 0};
  if (count == 0) return {Transfer::Kind::failed, 0, 0};
  if (errno == EINTR) return {Transfer::Kind::interrupted, 0, EINTR};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {Transfer::Kind::wouldBlock, 0, errno};
  return {Transfer::Kind::failed, 0, errno};
}

Wait waitFor(int fd, Direction direction, int milliseconds) {
  pollfd entry{};
  entry.fd = fd;
  switch (direction) {
    case Direction::readable: entry.events = POLLIN; break;
    case Direction::writable: entry.events = POLLOUT; break;
  }
  const int result = ::poll(&entry, 1, milliseconds < 0 ? -1 : milliseconds);
  if (result > 0) return Wait::ready;
  if (result == 0) return Wait::timedOut;
  return errno == EINTR ? Wait::interrupted : Wait::failed;
}

Wait waitReadable(std::span<const int> descriptors, std::vector<bool>& ready, int milliseconds) {
  std::vector<pollfd> entries(descriptors.size());
  for (size_t i = 0; i < descriptors.size(); ++i) {
    entries[i].fd = descriptors[i];
    entries[i].events = POLLIN;
  }
  // Sized and cleared before the poll, so a timeout, an interruption or a failure leaves one false
  // flag per descriptor and no stale result.
  ready.assign(descriptors.size(), false);
  const int result = ::poll(entries.data(), entries.size(), milliseconds < 0 ? -1 : milliseconds);
  if (result == 0) return Wait::timedOut;
  if (result < 0) return errno == EINTR ? Wait::interrupted : Wait::failed;
  // Hang-ups and errors are reported even though just POLLIN was asked for, so they set the flag
  // too and the next read tells which it was.
  for (size_t i = 0; i < entries.size(); ++i) ready[i] = entries[i].revents != 0;
  return Wait::ready;
}

PathOccupant occupant(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // A path that cannot be examined, for example for lack of permission, counts as another file,
    // so `removeOwnSocket` leaves it alone.
    return errno == ENOENT ? PathOccupant::nothing : PathOccupant::otherFile;
  }
  if (!S_ISSOCK(status.st_mode)) return PathOccupant::otherFile;
  return status.st_uid == ::geteuid() ? PathOccupant::socketOfThisUser : PathOccupant::socketOfAnotherUser;
}

bool removeOwnSocket(const std::string& path) {
  if (occupant(path) != PathOccupant::socketOfThisUser) return false;
  return ::unlink(path.c_str()) == 0;
}

Wakeup::Wakeup() {
  int ends[2];
  // When no pipe can be made, both ends stay closed and `isValid` is false.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = Descriptor{ends[0]};
    write_ = Descriptor{ends[1]};
  }
}

void Wakeup::signal() const {
  const char byte = 1;
  // A full pipe already wakes the reader; the result does not matter.
  [[maybe_unused]] const ssize_t ignored = ::write(write_.get(), &byte, 1);
}

void Wakeup::drain() const {
  char buffer[256];
  // Both ends are non-blocking, so the loop stops once the pipe is empty. Several signals sent
  // before a drain therefore merge into one wake-up.
  while (::read(read_.get(), buffer, sizeof buffer) > 0) {
  }
}

}  // namespace vessamire::platform::sockets
