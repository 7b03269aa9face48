// What the peer of a Unix stream socket has not read yet: the kernel charges
// the bytes sent to the sender until the peer takes them. For tests that
// send in pieces and need each piece read before the next one goes, however
// late the reader runs.
//
//   sendAll(connection, firstHalf);
//   ASSERT_TRUE(awaitPeerRead(connection));
//   sendAll(connection, secondHalf);
#pragma once

#include <cstddef>
#include <optional>

namespace vessamire::testing {

// The bytes sent on `socket` that its peer has not read; none when the
// kernel does not say.
std::optional<size_t> unreadByPeer(int socket);

// Waits until the peer has read everything sent on `socket`; false when
// the patience (Patience.h) ran out first.
bool awaitPeerRead(int socket);

}  // namespace vessamire::testing
