#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../Prompts/SocketPeers.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomSocketServer.h"
#include "FileSystemFixtures.h"
#include "Platform/UnixSockets.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomSocketServerTests {

namespace fs = std::filesystem;
namespace sockets = platform::sockets;
using Delivery = RoomRequestSocket::Delivery;
using testing::TemporaryDirectory;

constexpr uint32_t nobody = 65534;
// Long enough that a client still within it was never dropped for it.
constexpr auto endless = std::chrono::minutes(10);

const RoomRequest lanternAway(RoomRequest::Kind::arrange, {RoomRequest::Step::move("lantern", 4, 4)}, AgentKind::codex);
const RoomReply moved(RoomReply::Status::done, "Done: Moved the lantern.");

// The lines a server's handler heard; each answered with `moved`.
class Heard {
 public:
  RoomSocketServer::Handler handler() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      return roomLine::encode(moved);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A raw client: connects, sends `bytes` and returns everything the server
// writes until it closes.
std::string talk(const std::string& path, std::string_view bytes) {
  auto connected = sockets::connect(path, sockets::Blocking::no);
  if (!connected) return "(not connected)";
  testing::sendAll(connected->get(), bytes);
  std::string received;
  testing::readLine(connected->get(), received);  // up to the first line feed or the end
  const size_t more = testing::drainToEnd(connected->get());
  return more == 0 ? received : received + "(and " + std::to_string(more) + " bytes more)";
}

class RoomSocketServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<RoomSocketServer> makeServer(RoomSocketServer::Timing timing = {endless}) {
    return std::make_unique<RoomSocketServer>(path, heard.handler(), timing);
  }
  void serve(RoomSocketServer::Timing timing = {endless}) {
    server = makeServer(timing);
    ASSERT_TRUE(server->start().hasValue());
  }
  // The server answers at once: the time-out only bounds a broken exchange.
  Delivery send() {
    return RoomRequestSocket::send(lanternAway, path, static_cast<double>(testing::patience.count()));
  }

  TemporaryDirectory directory;
  // Its folder does not exist yet: the server makes it.
  std::string path = RoomRequestSocket::url(directory / "data");
  Heard heard;
  std::unique_ptr<RoomSocketServer> server;
};

TEST_F(RoomSocketServerTest, AnswersTheClientWithTheHandlersLine) {
  EXPECT_EQ(RoomSocketServer::Timing::standard.patience, std::chrono::seconds(5));
  serve(RoomSocketServer::Timing::standard);
  EXPECT_EQ(send(), Delivery::answered(moved));
  EXPECT_EQ(send(), Delivery::answered(moved));
  EXPECT_EQ(heard.lines(), (std::vector<std::string>{roomLine::encode(lanternAway), roomLine::encode(lanternAway)}));

  EXPECT_TRUE(fs::is_socket(fs::symlink_status(path)));
  EXPECT_EQ(testing::modeOf(path), 0600u);
}

TEST_F(RoomSocketServerTest, TheReplyIsOneLineAndTheConnectionThenCloses) {
  serve();
  // Bytes after the line feed are not a second request.
  EXPECT_EQ(talk(path, "first\nsecond\n"), roomLine::encode(moved) + "\n");
  EXPECT_EQ(heard.lines(), std::vector<std::string>{"first"});
}

TEST_F(RoomSocketServerTest, ASecondServerOnThePathIsInUseAndTheFirstKeepsServing) {
  serve();
  Heard other;
  {
    RoomSocketServer second(path, other.handler());
    const auto started = second.start();
    ASSERT_FALSE(started.hasValue());
    EXPECT_EQ(started.error(), RoomSocketServer::Failure{sockets::InUse{}});
    second.stop();
  }  // nor does it take the file away when it goes
  EXPECT_EQ(send(), Delivery::answered(moved));
  EXPECT_TRUE(other.lines().empty());
  EXPECT_EQ(heard.lines().size(), 1u);
}

TEST_F(RoomSocketServerTest, ALeftoverSocketOfThisUserIsReplaced) {
  ASSERT_TRUE(platform::createDirectories(directory / "data"));
  {
    auto leftover = sockets::listen(path, 0600, 4);
    ASSERT_TRUE(leftover.hasValue());
  }  // the old server is gone; its file stays
  ASSERT_TRUE(fs::is_socket(fs::symlink_status(path)));
  EXPECT_EQ(send(), Delivery::notRunning());
  serve();
  EXPECT_EQ(send(), Delivery::answered(moved));
}

TEST_F(RoomSocketServerTest, OtherFilesAtThePathStay) {
  struct Case {
    const char* name;
    std::function<void()> place;
    std::function<bool()> intact;
  };
  const std::string target = directory / "target";
  const std::vector<Case> cases = {
      {"regular file", [&] { directory.write("data/room.sock", "notes"); }, [&] { return testing::contents(path) == "notes"; }},
      {"directory", [&] { directory.write("data/room.sock/kept", "inside"); },
       [&] { return testing::contents(path + "/kept") == "inside"; }},
      {"symbolic link",
       [&] {
         directory.write("target", "elsewhere");
         fs::create_directories(directory / "data");
         fs::create_symlink(target, path);
       },
       [&] { return fs::is_symlink(fs::symlink_status(path)) && testing::contents(target) == "elsewhere"; }},
  };
  for (const auto& c : cases) {
    fs::remove_all(directory / "data");
    c.place();
    {
      auto refused = makeServer();
      const auto started = refused->start();
      ASSERT_FALSE(started.hasValue()) << c.name;
      EXPECT_EQ(started.error(), RoomSocketServer::Failure{(platform::SystemFailure{"bind", EADDRINUSE})}) << c.name;
      refused->stop();
      EXPECT_TRUE(c.intact()) << c.name;
    }
    EXPECT_TRUE(c.intact()) << c.name;
  }
  EXPECT_TRUE(heard.lines().empty());
}

TEST_F(RoomSocketServerTest, APathTooLongForAnAddressIsRefused) {
  path = directory / std::string(sockets::Limits::pathBytes, 'r');
  auto refused = makeServer();
  const auto started = refused->start();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(started.error(), RoomSocketServer::Failure{sockets::PathTooLong{}});
}

TEST_F(RoomSocketServerTest, SlowClientsDoNotHoldUpAnother) {
  serve();  // patience without end: only serving others while they wait lets the request through
  auto silent = sockets::connect(path, sockets::Blocking::no);
  ASSERT_TRUE(silent.hasValue());
  auto halfway = sockets::connect(path, sockets::Blocking::no);
  ASSERT_TRUE(halfway.hasValue());
  ASSERT_TRUE(testing::sendAll(halfway->get(), R"({"version":1,)"));
  EXPECT_EQ(send(), Delivery::answered(moved));

  // The half line is still heard once its line feed comes.
  ASSERT_TRUE(testing::sendAll(halfway->get(), R"("kind":"tidy","steps":[]})" "\n"));
  std::string reply;
  EXPECT_TRUE(testing::readLine(halfway->get(), reply));
  EXPECT_EQ(reply, roomLine::encode(moved) + "\n");
  EXPECT_EQ(heard.lines(),
            (std::vector<std::string>{roomLine::encode(lanternAway), R"({"version":1,"kind":"tidy","steps":[]})"}));
}

TEST_F(RoomSocketServerTest, AClientOutOfPatienceIsClosedUnanswered) {
  // The standard patience: the silent client sits it out, and the next one,
  // which sends its line at once, is within it even on a busy machine.
  serve(RoomSocketServer::Timing::standard);
  auto silent = sockets::connect(path, sockets::Blocking::no);
  ASSERT_TRUE(silent.hasValue());
  EXPECT_EQ(testing::drainToEnd(silent->get()), 0u);
  EXPECT_EQ(send(), Delivery::answered(moved));  // the next one is heard as ever
  EXPECT_EQ(heard.lines().size(), 1u);
}

TEST_F(RoomSocketServerTest, TheLongestLineIsHeardAndALongerOneClosedUnanswered) {
  serve();
  const std::string longest(RoomRequestSocket::lineLimit, 'x');
  EXPECT_EQ(talk(path, longest + "\n"), roomLine::encode(moved) + "\n");
  EXPECT_EQ(talk(path, longest + "x\n"), "");
  EXPECT_EQ(talk(path, longest + longest), "");
  EXPECT_EQ(heard.lines(), std::vector<std::string>{longest});
}

TEST_F(RoomSocketServerTest, AClientGoneBeforeItsLineFeedIsNotHeard) {
  serve();
  {
    auto leaving = sockets::connect(path, sockets::Blocking::no);
    ASSERT_TRUE(leaving.hasValue());
    ASSERT_TRUE(testing::sendAll(leaving->get(), R"({"version":1,"kind":"tidy","steps":[]})"));
  }
  EXPECT_EQ(send(), Delivery::answered(moved));
  EXPECT_EQ(heard.lines(), std::vector<std::string>{roomLine::encode(lanternAway)});
}

TEST_F(RoomSocketServerTest, StopRemovesTheSocketFileAndTheServerStartsAgain) {
  serve();
  auto waiting = sockets::connect(path, sockets::Blocking::no);
  ASSERT_TRUE(waiting.hasValue());
  server->stop();
  EXPECT_FALSE(testing::exists(path));
  EXPECT_EQ(testing::drainToEnd(waiting->get()), 0u);  // closed without an answer
  EXPECT_EQ(send(), Delivery::notRunning());

  ASSERT_TRUE(server->start().hasValue());
  EXPECT_TRUE(server->start().hasValue());  // already listening
  EXPECT_EQ(send(), Delivery::answered(moved));
  server.reset();
  EXPECT_FALSE(testing::exists(path));
}

TEST_F(RoomSocketServerTest, AClientOfAnotherUserIsClosedUnheard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  serve();
  // Let the other user reach the socket, so that only the server's own check
  // stands between it and the room.
  ASSERT_EQ(::chmod(directory.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod((directory / "data").c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    int status = 10;
    if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
      auto connected = sockets::connect(path, sockets::Blocking::yes);
      if (connected) {
        // The server may close before the request is even written.
        (void)testing::sendAll(connected->get(), roomLine::encode(lanternAway) + "\n");
        status = testing::drainToEnd(connected->get()) == 0 ? 0 : 12;
      } else {
        status = 11;
      }
    }
    ::_exit(status);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(heard.lines().empty());
  EXPECT_EQ(send(), Delivery::answered(moved));
}

}  // namespace roomSocketServerTests
}  // namespace
}  // namespace vessamire
