/*
 * Judges request lines for the server and hands results to the watch through two flags, a list of
 * notices and a wake-up. answer holds the host's lock while it reads and replaces the game state,
 * and releases it before taking the notices' lock.
 */
#include "RoomDesk.h"

#include "Awareness/RoomRequestSocket.h"
#include "Platform/Clock.h"

namespace vessamire::watch {

RoomDesk::RoomDesk(const std::string& dataDirectory, HostPass& host, std::mutex& hostLock,
                   const platform::sockets::Wakeup& wake)
    : host_(host),
      hostLock_(hostLock),
      wake_(wake),
      server_(RoomRequestSocket::url(dataDirectory), [this](std::string_view line) { return answer(line); }) {}

bool RoomDesk::start() { return server_.start().hasValue(); }

std::vector<std::string> RoomDesk::takeNotices() {
  std::lock_guard guard(noticesLock_);
  // Leaves an empty list behind, so each notice is handed out once.
  return std::exchange(notices_, {});
}

std::string RoomDesk::answer(std::string_view line) {
  std::unique_lock guard(hostLock_);
  RoomRequestDesk::Outcome outcome = desk_.answer(line, platform::wallClockNow(), host_.game());
  const bool kept = outcome.state.has_value();
  if (kept) {
    host_.game() = std::move(*outcome.state);
    changed_ = true;
    roomChanged_ = true;
  }
  guard.unlock();
  if (outcome.notice) {
    std::lock_guard noticesGuard(noticesLock_);
    notices_.push_back(*outcome.notice);
  }
  // Signalled last, so the woken watch finds flags and notices in place.
  if (kept || outcome.notice) wake_.signal();
  return roomLine::encode(outcome.reply);
}

}  // namespace vessamire::watch
