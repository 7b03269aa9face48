/*
 * Asks the kernel how many sent bytes are still queued, and polls until that is zero.
 */
#include "SocketQueues.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include "Eventually.h"

namespace vessamire::testing {

std::optional<size_t> unreadByPeer(int socket) {
  int unread = 0;
  if (::ioctl(socket, SIOCOUTQ, &unread) != 0 || unread < 0) return std::nullopt;
  return static_cast<size_t>(unread);
}

bool awaitPeerRead(int socket) {
  // An empty optional never equals 0u, so a failing ioctl counts as not yet read.
  return eventually([&] { return unreadByPeer(socket) == 0u; });
}

}  // namespace vessamire::testing
