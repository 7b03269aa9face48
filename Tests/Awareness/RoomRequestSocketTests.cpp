/*
 * Checks the client side of the room socket: send writes a request as one line, reads one line
 * back and reports it as answered, noAnswer or notRunning. The tests put different servers at the
 * other end, from a missing one to one that replies in pieces. OneConnection runs such a server on
 * a thread for a single connection, and `within` bounds the client so that a broken one fails the
 * test instead of stalling it unnoticed. Time-outs that are meant to run out are short, while
 * those that guard against breakage are long.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "Awareness/RoomRequestSocket.h"
#include "FakeRoomApp.h"
#include "Patience.h"
#include "SocketQueues.h"
#include "Platform/UnixSockets.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomRequestSocketTests {

namespace sockets = platform::sockets;
using Delivery = RoomRequestSocket::Delivery;
using testing::TemporaryDirectory;

// Failsafe for waits that only end early when the code under test is broken.
constexpr auto brokenAfter = testing::patience;
// waitFor takes milliseconds as an int, while send takes its time-out as seconds in a double.
constexpr int brokenAfterMilliseconds = static_cast<int>(std::chrono::milliseconds(brokenAfter).count());
// For sends that are expected to run out of time, or to fail before that, so the tests stay quick.
constexpr double shortTimeout = 0.2;
// For an exchange with a peer that answers: only a broken one lasts that long.
constexpr double answerTime = static_cast<double>(testing::patience.count());

const RoomRequest lanternAway(RoomRequest::Kind::arrange, {RoomRequest::Step::move("lantern", 4, 4)}, AgentKind::codex);
// Has no line feed at the end. Each server adds it or leaves it out, as its case needs.
const std::string doneLine = R"({"status":"done","message":"Done: Moved the lantern."})";
const Delivery doneDelivery = Delivery::answered(RoomReply(RoomReply::Status::done, "Done: Moved the lantern."));

// Keeps sending until the bytes are gone, because one send may take only a part of them. It gives
// up silently on an error or time-out: in some cases the client closes while the server is still
// writing, and that is no failure of the server.
void sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = sockets::send(socket, bytes);
    if (sent.kind == sockets::Transfer::Kind::moved) {
      // Drops just what was sent, so the next round goes on in the right place.
      bytes.remove_prefix(sent.count);
    } else if (sent.kind == sockets::Transfer::Kind::wouldBlock) {
      // The socket's buffer is full; waiting for room avoids spinning until the client reads.
      if (sockets::waitFor(socket, sockets::Direction::writable, brokenAfterMilliseconds) != sockets::Wait::ready) return;
    } else if (sent.kind != sockets::Transfer::Kind::interrupted) {
      return;
    }
  }
}

// Reads until a line feed (the line, without it) or the end of the stream.
std::string readLine(int socket) {
  std::string bytes;
  char block[4096];
  while (bytes.find('\n') == std::string::npos) {
    // On a time-out the bytes read so far are returned, so the result may be an unfinished line.
    if (sockets::waitFor(socket, sockets::Direction::readable, brokenAfterMilliseconds) != sockets::Wait::ready) break;
    const auto read = sockets::receive(socket, block);
    // Appends by count, as the block is not closed with a NUL. An interrupted or blocked read just
    // goes round again.
    if (read.kind == sockets::Transfer::Kind::moved) bytes.append(block, read.count);
    else if (read.kind != sockets::Transfer::Kind::interrupted && read.kind != sockets::Transfer::Kind::wouldBlock) break;
  }
  // Without a line feed find gives npos, and substr then returns everything. Bytes behind a line
  // feed are dropped, so this suits one line per connection.
  return bytes.substr(0, bytes.find('\n'));
}

// Waits until the client closes its end (or the failsafe passes).
void awaitClose(int socket) {
  char block[4096];
  for (;;) {
    if (sockets::waitFor(socket, sockets::Direction::readable, brokenAfterMilliseconds) != sockets::Wait::ready) return;
    // What arrives is read and thrown away; only the end of the stream, an error or the time-out
    // ends the loop.
    const auto read = sockets::receive(socket, block);
    if (read.kind == sockets::Transfer::Kind::endOfStream || read.kind == sockets::Transfer::Kind::failed) return;
  }
}

// Accepts one connection and hands it to `serve` on a thread of its own;
// the connection closes when `serve` returns.
class OneConnection {
 public:
  // Listens before the thread starts, so a client may connect as soon as the constructor returns:
  // its connection waits in the queue until the thread accepts it.
  OneConnection(const std::string& path, std::function<void(int)> serve) {
    auto listening = sockets::listen(path, 0600, 4);
    EXPECT_TRUE(listening.hasValue());
    // No thread has been started at this point, which is why the destructor asks joinable() first.
    if (!listening) return;
    listener_ = std::move(listening.value());
    // The thread uses this object through `this`, so the object must not move or go away while it
    // runs. The thread member rules out copies, and the destructor waits for the thread.
    thread_ = std::thread([this, serve = std::move(serve)] {
      if (sockets::waitFor(listener_.get(), sockets::Direction::readable, brokenAfterMilliseconds) != sockets::Wait::ready) {
        return;
      }
      auto connection = sockets::acceptPending(listener_.get());
      // `connection` belongs to the thread's function, so it closes as soon as that function ends.
      if (connection) serve(connection->get());
    });
  }
  ~OneConnection() {
    // Has to happen before the members are destroyed: the thread still uses listener_, and
    // destroying a thread that can be joined ends the program. It also means that whatever `serve`
    // wrote can be read once the server is gone.
    if (thread_.joinable()) thread_.join();
  }

 private:
  sockets::Descriptor listener_;
  std::thread thread_;
};

// Runs `send` on a thread and waits for it no longer than the failsafe,
// which outlasts any send's own time-out.
std::optional<Delivery> within(const std::function<Delivery()>& send) {
  // The launch policy makes sure of a thread of its own. Without it the call might be put off
  // until get(), and wait_for could never report it as ready.
  auto future = std::async(std::launch::async, send);
  // Twice the failsafe, so that a send given answerTime can reach its own time-out first.
  if (future.wait_for(2 * brokenAfter) != std::future_status::ready) {
    ADD_FAILURE() << "send is still waiting";
    return std::nullopt;  // the future's destructor still waits; the test run's own time-out ends it
  }
  return future.get();
}

TEST(RoomRequestSocket, AServerOfAnotherUserIsNotRunning) {
  // Only root can switch to another user, so an ordinary test run leaves this out.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
  constexpr uint32_t nobody = 65534;
  TemporaryDirectory directory;
  const std::string folder = directory / "n";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
  // The folder inside belongs to the other user, who also has to be able to pass through this
  // directory to reach it. 0711 lets others through without letting them list it.
  ASSERT_EQ(::chmod(directory.path().c_str(), 0711), 0);
  const std::string path = RoomRequestSocket::url(folder);

  // Through this pipe the child tells that it is listening, so the parent does not connect too
  // early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // The exit status says how far the child got: 100 could not switch user, 10 could not listen,
    // 11 accepted no connection, 12 received part of a request, and 0 accepted a connection that
    // brought nothing.
    int status = 100;
    // The group goes first, since after giving up root the process may no longer change it.
    if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
      // Mode 0666 opens the socket to other users, so file permissions are not what keeps the
      // client away.
      auto listening = sockets::listen(path, 0666, 4);
      status = 10;
      if (listening) {
        const char byte = 1;
        [[maybe_unused]] const auto told = ::write(ready[1], &byte, 1);
        status = 11;
        if (sockets::waitFor(listening->get(), sockets::Direction::readable, brokenAfterMilliseconds) ==
            sockets::Wait::ready) {
          if (auto connection = sockets::acceptPending(listening->get())) {
            // The reply is waiting before the client sends anything, so a client that did not
            // check whose server this is would report it as done.
            sendAll(connection->get(), doneLine + "\n");  // answers at once
            // An empty line means that the client closed without sending a byte.
            status = readLine(connection->get()).empty() ? 0 : 12;
          }
        }
      }
    }
    ::_exit(status);
  }
  ::close(ready[1]);
  char byte = 0;
  // Waits until the child listens. The parent has closed its own writing end, so a child that
  // fails earlier makes this read return 0 instead of blocking for good.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, 5), Delivery::notRunning());
  int status = 0;
  // Collects the child, so that its exit status can be read and no zombie is left behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The other user's server answered, but never saw a byte of the request.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RoomRequestSocket, PathInTheDataDirectory) {
  EXPECT_EQ(RoomRequestSocket::url("/data/Vessamire"), "/data/Vessamire/room.sock");
}

TEST(RoomRequestSocket, NobodyThereIsNotRunning) {
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  // There is no file at the path yet.
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, shortTimeout), Delivery::notRunning());

  {
    auto listening = sockets::listen(path, 0600, 4);
    ASSERT_TRUE(listening.hasValue());
  }  // the socket file stays; nobody listens on it
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, shortTimeout), Delivery::notRunning());

  // An ordinary file in place of a socket counts as nobody there.
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, directory.write("plain", "x"), shortTimeout), Delivery::notRunning());
  // A name of 120 characters cannot fit into a Unix socket address, which holds 108 bytes on Linux
  // and 104 on macOS. The path has to be turned down, not cut short.
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, directory.path() + "/" + std::string(120, 'x'), shortTimeout),
            Delivery::notRunning());
}

TEST(RoomRequestSocket, AFullBacklogIsNoAnswerAtTheDeadline) {
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  // A backlog of 0 keeps the queue as short as the system allows.
  auto listener = sockets::listen(path, 0600, 0);
  ASSERT_TRUE(listener.hasValue());
  // Queue connections nobody accepts until the listener turns the next away.
  std::vector<sockets::Descriptor> queued;
  for (;;) {
    // Non-blocking, so a full queue shows up as the error EAGAIN instead of holding up the test.
    auto client = sockets::connect(path, sockets::Blocking::no);
    if (!client) {
      ASSERT_EQ(client.error().code, EAGAIN);
      break;
    }
    queued.push_back(std::move(client.value()));
    // Ends the test if the queue never fills, instead of using up the descriptors.
    ASSERT_LT(queued.size(), 1000u);
  }
  const auto delivery = within([&] { return RoomRequestSocket::send(lanternAway, path, shortTimeout); });
  // A server exists but does not take the connection, so this is noAnswer and not notRunning: the
  // client keeps trying until its time is up.
  EXPECT_EQ(delivery, Delivery::noAnswer());
}

TEST(RoomRequestSocket, APeerThatNeverReadsIsNoAnswerAtTheDeadline) {
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  OneConnection server(path, awaitClose);
  // Far more than the socket buffers hold.
  const std::string line(16 << 20, 'x');
  // sendLine sends the text as it is, here 16,777,216 bytes that are no request. The server never
  // replies, so the 0.2 s deadline has to end the exchange.
  const auto delivery = within([&] { return RoomRequestSocket::sendLine(line, path, shortTimeout); });
  EXPECT_EQ(delivery, Delivery::noAnswer());
}

TEST(RoomRequestSocket, RepliesAsServersSendThem) {
  // Beyond the limit and the one read block taken past it.
  const std::string big(40'000, 'y');
  struct Case {
    const char* name;
    std::function<void(int)> serve;
    Delivery expected;
    // Used by the cases that name no time-out of their own, where the server's behaviour should
    // end the exchange well before the deadline.
    double timeout = answerTime;
  };
  // Builds a server that reads the request, sends a fixed reply and then holds the connection
  // open. The client therefore has to stop at the line feed; it cannot rely on the stream ending.
  const auto answer = [](std::string reply) {
    // Takes a copy of the reply, because the returned function runs later, when the parameter is
    // gone.
    return [reply](int connection) {
      readLine(connection);
      sendAll(connection, reply);
      awaitClose(connection);
    };
  };
  // The first line that is not empty is the reply, and bytes behind it do not matter. It has to be
  // a reply the client can read: an unknown status, a line over the limit or a stream that ends
  // without any text all give noAnswer. A refusal is still an answer.
  const Case cases[] = {
      {"one line", answer(doneLine + "\n"), doneDelivery},
      {"after empty lines", answer("\n\n\n" + doneLine + "\n"), doneDelivery},
      {"more bytes after the line", answer(doneLine + "\n{\"status\":\"refused\"" + big), doneDelivery},
      {"refused", answer(R"({"message":"Nothing was changed. No.","status":"refused"})" "\n"),
       Delivery::answered(RoomReply(RoomReply::Status::refused, "Nothing was changed. No."))},
      {"in pieces",
       [](int connection) {
         // Each piece is read before the next one goes.
         readLine(connection);
         // The line goes in three parts, characters 0 to 9, 10 to 29 and the rest. Waiting for the
         // client to read each part keeps them from being joined in the buffer.
         sendAll(connection, doneLine.substr(0, 10));
         EXPECT_TRUE(testing::awaitPeerRead(connection));
         sendAll(connection, doneLine.substr(10, 20));
         EXPECT_TRUE(testing::awaitPeerRead(connection));
         sendAll(connection, doneLine.substr(30) + "\n");
         awaitClose(connection);
       },
       doneDelivery},
      {"without a line feed, then closing",
       [](int connection) {
         // Returns without awaitClose, so the connection closes and the end of the stream has to
         // do for the missing line feed.
         readLine(connection);
         sendAll(connection, doneLine);
       },
       doneDelivery},
      {"a line longer than the limit",
       answer(R"({"status":"done","message":")" + big + "\"}\n"), Delivery::noAnswer()},
      {"not a reply", answer(R"({"status":"ok","message":"fine"})" "\n"), Delivery::noAnswer()},
      {"only line feeds, then closing",
       [](int connection) {
         readLine(connection);
         sendAll(connection, "\n\n");
       },
       Delivery::noAnswer()},
      {"closing at once", [](int) {}, Delivery::noAnswer()},
      {"closing after reading", [](int connection) { readLine(connection); }, Delivery::noAnswer()},
      {"never answering", awaitClose, Delivery::noAnswer(), 2},
  };
  for (const auto& c : cases) {
    // Each case needs its own server, as OneConnection takes a single connection. Declared after
    // the directory, the server is finished before the directory is removed.
    TemporaryDirectory directory;
    const std::string path = RoomRequestSocket::url(directory.path());
    OneConnection server(path, c.serve);
    EXPECT_EQ(within([&] { return RoomRequestSocket::send(lanternAway, path, c.timeout); }), c.expected) << c.name;
  }
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  OneConnection silent(path, awaitClose);
  // The silent server again with the 0.2 s time-out, next to the 2 s in the table.
  EXPECT_EQ(within([&] { return RoomRequestSocket::send(lanternAway, path, shortTimeout); }), Delivery::noAnswer());
}

TEST(RoomRequestSocket, SendsOneCompactLine) {
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  // Written by the server's thread. The block below ends by joining that thread, so reading this
  // afterwards is no data race.
  std::string received;
  {
    OneConnection server(path, [&](int connection) {
      received = readLine(connection);
      sendAll(connection, doneLine + "\n");
    });
    EXPECT_EQ(within([&] { return RoomRequestSocket::send(lanternAway, path, answerTime); }), doneDelivery);
  }
  EXPECT_EQ(roomLine::decodeRequest(received), lanternAway);
  // Reading the request back would accept other spellings too; this one pins the exact text, which
  // readLine returns without its line feed.
  EXPECT_EQ(received, roomLine::encode(lanternAway));
}

TEST(RoomRequestSocket, TheFakeAppJudgesAndLimits) {
  TemporaryDirectory directory;
  const std::string path = RoomRequestSocket::url(directory.path());
  VessamireState room;
  // Fills the room with every piece of the standard catalogue at its own placement, so a tidy can
  // bring it back to this state.
  for (const Piece& piece : PieceCatalogue::standard().pieces) room.pieces.push_back({piece.id, piece.placement, false});
  // The clock stands still at 1000, so the requests below fall into one window and none of them is
  // ever forgotten.
  testing::FakeRoomAppServer app(path, testing::FakeRoomApp(room), [] { return Time{1000}; });
  ASSERT_TRUE(app.isListening());
  // The fake app answers each request: the budget only bounds a broken one.

  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::done,
                                         "Done: Moved the lantern to column 4, row 4. The user sees that you did it, "
                                         "and Undo on the Room page takes it back.")));
  // The lantern is an object without a facing, hence the nullopt.
  EXPECT_EQ(app.state().placement("lantern"), (RoomPlacement{4, 4, RoomPlacement::Layer::object, std::nullopt}));
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::refused, "Nothing was changed. It is already there.")));
  EXPECT_EQ(RoomRequestSocket::send(RoomRequest(RoomRequest::Kind::tidy, {}, std::nullopt), path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::done,
                                         "Done: Put every piece back where it started. The user sees that you did it, "
                                         "and Undo on the Room page takes it back.")));
  // send would always add a version, so the line without one goes out through sendLine. It is
  // invalid but still uses up one of the five places.
  EXPECT_EQ(RoomRequestSocket::sendLine("{\"kind\":\"tidy\"}", path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::invalid, std::string(testing::FakeRoomApp::unreadable))));
  EXPECT_EQ(RoomRequestSocket::send(RoomRequest(RoomRequest::Kind::arrange, {}, std::nullopt), path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::invalid, "Give at least one step.")));
  // Five requests were admitted at the same moment: the sixth waits.
  EXPECT_EQ(RoomRequestSocket::send(lanternAway, path, answerTime),
            Delivery::answered(RoomReply(RoomReply::Status::refused, std::string(testing::FakeRoomApp::busy))));
  // Two notices for six requests: only the move and the tidy changed the room.
  EXPECT_EQ(app.notices(), (std::vector<std::string>{"Codex moved the lantern", "An agent tidied up the room"}));
  // The sixth line did reach the app and was recorded, although it was answered as busy.
  EXPECT_EQ(app.lines().size(), 6u);
}

}  // namespace roomRequestSocketTests
}  // namespace
}  // namespace vessamire
