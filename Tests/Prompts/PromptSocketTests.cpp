#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "CaseText.h"
#include "Prompts/PromptSocket.h"
#include "Prompts/PromptSocketServer.h"
#include "SocketPeers.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace promptSocketTests {

using testing::brokenAfter;
using testing::Recorder;
using testing::TemporaryDirectory;
namespace fs = std::filesystem;

constexpr uint32_t nobody = 65534;
constexpr double slice = 0.01;

// Wanted until the test is plainly broken; a working client never gets there.
std::function<bool()> untilBroken() {
  const auto deadline = std::chrono::steady_clock::now() + brokenAfter;
  return [deadline] { return std::chrono::steady_clock::now() < deadline; };
}

// Wanted for `answers` silent slices, counting the questions in `calls`.
std::function<bool()> wantedFor(int answers, int& calls) {
  return [answers, &calls] { return ++calls <= answers; };
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A child process that runs `body` as the user nobody and exits with its
// result; `ready` lets it tell the parent it has set itself up.
class ChildAsNobody {
 public:
  explicit ChildAsNobody(const std::function<int(const std::function<void()>& ready)>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      int status = 100;
      if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
        status = body([&] {
          const char byte = 1;
          [[maybe_unused]] const auto ignored = ::write(ends[1], &byte, 1);
        });
      }
      ::_exit(status);
    }
    ::close(ends[1]);
    readyEnd_ = ends[0];
  }
  ~ChildAsNobody() {
    wait();
    if (readyEnd_ >= 0) ::close(readyEnd_);
  }
  // True once the child called `ready`; false when it ended first.
  bool awaitReady() {
    char byte = 0;
    return readyEnd_ >= 0 && ::read(readyEnd_, &byte, 1) == 1;
  }
  // The child's exit status; -1 when it did not exit normally.
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, 0);
    pid_ = 0;
    if (ended <= 0 || !WIFEXITED(status)) return -1;
    exitStatus_ = WEXITSTATUS(status);
    return exitStatus_;
  }

 private:
  pid_t pid_ = -1;
  int readyEnd_ = -1;
  int exitStatus_ = -1;
};

class PromptSocketTest : public ::testing::Test {
 protected:
  using Reaction = std::function<void(PromptSocketServer&, uint64_t, const std::string&)>;

  static Reaction echo() {
    return [](PromptSocketServer& server, uint64_t id, const std::string& line) { server.answer(id, "echo:" + line); };
  }

  // A server on `path` (or `at`) that records its callbacks and reacts to requests.
  std::unique_ptr<PromptSocketServer> makeServer(Reaction react, size_t lineLimit = PromptSocket::lineLimit,
                                                 std::string at = {},
                                                 PromptSocketServer::Timing timing = PromptSocketServer::Timing::standard) {
    auto slot = std::make_shared<PromptSocketServer*>(nullptr);
    auto made = std::make_unique<PromptSocketServer>(
        at.empty() ? path : at, lineLimit,
        [this, react, slot](uint64_t id, std::string line) {
          recorder.request(id, line);
          if (react) react(**slot, id, line);
        },
        [this](uint64_t id) { recorder.close(id); }, timing);
    *slot = made.get();
    return made;
  }

  // Starts the fixture's server.
  void serve(Reaction react, size_t lineLimit = PromptSocket::lineLimit) {
    server = makeServer(std::move(react), lineLimit);
    auto started = server->start();
    ASSERT_TRUE(started.hasValue());
  }

  std::optional<std::string> ask(std::string_view line) {
    return PromptSocket::ask(line, path, slice, untilBroken());
  }

  TemporaryDirectory directory;
  std::string path = PromptSocket::url(directory.path());
  Recorder recorder;
  std::unique_ptr<PromptSocketServer> server;
};

TEST_F(PromptSocketTest, NamesTheSocketFileInTheDataDirectory) {
  EXPECT_EQ(PromptSocket::url("/data/Vessamire"), "/data/Vessamire/prompts.sock");
  EXPECT_EQ(PromptSocketServer::Timing::standard.replySendTimeout, std::chrono::seconds(2));
  EXPECT_EQ(PromptSocketServer::Limits::standard.backlog, 16);
  EXPECT_EQ(PromptSocket::fileName, "prompts.sock");
  EXPECT_EQ(PromptSocket::lineLimit, 4'194'304u);
  EXPECT_EQ(PromptSocket::defaultCheckInterval, 0.2);
}

TEST_F(PromptSocketTest, RoundTripsRequestsWithIdsInOrderOfAcceptance) {
  serve(echo());
  EXPECT_EQ(ask(R"({"tool_name":"Bash","path":"/a/b"})"), R"(echo:{"tool_name":"Bash","path":"/a/b"})");
  EXPECT_EQ(ask("second"), "echo:second");
  EXPECT_EQ(ask("third"), "echo:third");
  const std::vector<std::pair<uint64_t, std::string>> expected = {
      {1, R"({"tool_name":"Bash","path":"/a/b"})"}, {2, "second"}, {3, "third"}};
  EXPECT_EQ(recorder.requests(), expected);
  // Answered connections end without a close notice.
  EXPECT_TRUE(recorder.closes().empty());
}

TEST_F(PromptSocketTest, SocketFileHasOwnerOnlyMode) {
  serve(echo());
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(PromptSocketTest, WaitTestEndsTheWaitForAServerThatNeverAnswers) {
  serve(nullptr);
  int calls = 0;
  EXPECT_EQ(PromptSocket::ask("pending", path, slice, wantedFor(2, calls)), std::nullopt);
  EXPECT_EQ(calls, 3);
  // The hook gave up: the app learns that its prompt is gone.
  ASSERT_TRUE(recorder.awaitCloses(1));
  EXPECT_EQ(recorder.closes(), std::vector<uint64_t>{1});
  server->answer(1, "too late");  // an id that closed is ignored
}

TEST_F(PromptSocketTest, AnswerWithoutReplyClosesAndTheClientGetsNothing) {
  serve([](PromptSocketServer& server, uint64_t id, const std::string&) { server.answer(id, std::nullopt); });
  EXPECT_EQ(ask("question"), std::nullopt);
  EXPECT_EQ(recorder.requests().size(), 1u);
  EXPECT_TRUE(recorder.closes().empty());
}

struct ReplyCase {
  const char* name;
  testing::CaseText sent;
  std::optional<std::string> expected;
  friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class PromptSocketReplies : public PromptSocketTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PromptSocketReplies, TakeOnlyTheFirstWholeNonEmptyLine) {
  const auto& c = GetParam();
  const std::string sent = c.sent.text();
  std::string request;
  {
    testing::OneShotServer fake(path, [&](int socket) {
      testing::readLine(socket, request);
      testing::sendAll(socket, sent);
    });
    EXPECT_EQ(ask(R"({"a":"b"})"), c.expected) << c.name;
  }
  EXPECT_EQ(request, "{\"a\":\"b\"}\n");
}

std::string beyondLimit() { return std::string(PromptSocket::lineLimit + 2 * 65'536, 'x'); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptSocketReplies,
    ::testing::ValuesIn(std::vector<ReplyCase>{
        ReplyCase{"whole", "{\"behavior\":\"allow\"}\n", "{\"behavior\":\"allow\"}"},
        ReplyCase{"emptyLinesFirst", "\n\n{\"a\":1}\n", "{\"a\":1}"},
        ReplyCase{"laterLinesIgnored", "first\nsecond\n", "first"},
        ReplyCase{"wholeLineThenCut", "first\n{\"cut", "first"},
        ReplyCase{"halfALine", "{\"hookSpecificOutput\":{\"decision\"", std::nullopt},
        ReplyCase{"onlyLineFeeds", "\n\n\n", std::nullopt},
        ReplyCase{"nothing", "", std::nullopt},
        ReplyCase{"lineOutgrowsTheLimit", testing::CaseText::builtBy([] { return beyondLimit() + "\n"; }),
                  std::nullopt},
        ReplyCase{"lineBeforeTheLimit", testing::CaseText::builtBy([] { return "ok\n" + beyondLimit(); }), "ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptSocketTest, RequestWriteToAServerThatNeverReadsEndsWithTheWaitTest) {
  auto listening = platform::sockets::listen(path, 0600, 4);  // never accepts, never reads
  ASSERT_TRUE(listening.hasValue());
  int calls = 0;
  const std::string huge(8 * 1024 * 1024, 'x');
  EXPECT_EQ(PromptSocket::ask(huge, path, slice, wantedFor(1, calls)), std::nullopt);
  EXPECT_EQ(calls, 2);
}

TEST_F(PromptSocketTest, ConnectingToAFullBacklogEndsWithTheWaitTest) {
  auto listening = platform::sockets::listen(path, 0600, 0);
  ASSERT_TRUE(listening.hasValue());
  std::vector<platform::sockets::Descriptor> queued;
  bool full = false;
  for (int i = 0; i < 64 && !full; ++i) {
    auto connected = platform::sockets::connect(path, platform::sockets::Blocking::no);
    if (connected) queued.push_back(std::move(connected.value()));
    else full = connected.error().code == EAGAIN;
  }
  ASSERT_TRUE(full);
  int calls = 0;
  EXPECT_EQ(PromptSocket::ask("line", path, slice, wantedFor(1, calls)), std::nullopt);
  EXPECT_EQ(calls, 2);
}

TEST_F(PromptSocketTest, SocketPathLengthLimit) {
  // Paths of up to 103 bytes fit the address; 104 do not.
  const std::string base = directory.path() + "/";
  const std::string suffix = "/prompts.sock";
  ASSERT_LT(base.size() + suffix.size(), 100u);
  for (const size_t length : {size_t{103}, size_t{104}}) {
    const std::string folder = base + std::string(length - base.size() - suffix.size(), 'd');
    const std::string at = PromptSocket::url(folder);
    ASSERT_EQ(at.size(), length);
    auto longServer = makeServer(echo(), PromptSocket::lineLimit, at);
    auto started = longServer->start();
    if (length == 103) {
      EXPECT_TRUE(started.hasValue());
      EXPECT_EQ(PromptSocket::ask("fits", at, slice, untilBroken()), "echo:fits");
    } else {
      ASSERT_FALSE(started.hasValue());
      EXPECT_EQ(started.error(), PromptSocket::Failure{PromptSocket::PathTooLong{}});
      EXPECT_EQ(PromptSocket::ask("too long", at, slice, untilBroken()), std::nullopt);
      const auto connected = PromptSocket::connected(at);
      ASSERT_FALSE(connected.hasValue());
      EXPECT_EQ(connected.error(), PromptSocket::Failure{PromptSocket::PathTooLong{}});
    }
    longServer->stop();
  }
}

TEST_F(PromptSocketTest, ClientWithoutServerGetsNothingAndConnectFailureNamesTheCall) {
  EXPECT_EQ(ask("anyone?"), std::nullopt);
  const auto connected = PromptSocket::connected(path);
  ASSERT_FALSE(connected.hasValue());
  EXPECT_EQ(connected.error(), PromptSocket::Failure{(PromptSocket::System{"connect", ENOENT})});
}

TEST_F(PromptSocketTest, SecondServerOnTheSamePathIsInUseAndTheFirstKeepsServing) {
  serve(echo());
  Recorder other;
  PromptSocketServer second(path, PromptSocket::lineLimit, [&](uint64_t id, std::string line) { other.request(id, line); },
                            [&](uint64_t id) { other.close(id); });
  const auto started = second.start();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(started.error(), PromptSocket::Failure{PromptSocket::InUse{}});
  EXPECT_EQ(ask("still there?"), "echo:still there?");
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(PromptSocketTest, StartingTwiceKeepsListening) {
  serve(echo());
  EXPECT_TRUE(server->start().hasValue());
  EXPECT_EQ(ask("once"), "echo:once");
}

TEST_F(PromptSocketTest, LeftoverSocketOfThisUserIsReplaced) {
  {
    auto leftover = platform::sockets::listen(path, 0600, 4);
    ASSERT_TRUE(leftover.hasValue());
  }  // the old server is gone; its file stays
  ASSERT_TRUE(fs::is_socket(fs::symlink_status(path)));
  serve(echo());
  EXPECT_EQ(ask("fresh"), "echo:fresh");
}

struct OccupantCase {
  const char* name;
  std::function<void(const TemporaryDirectory&, const std::string& path)> place;
  std::function<bool(const TemporaryDirectory&, const std::string& path)> intact;
  friend void PrintTo(const OccupantCase& c, std::ostream* out) { *out << c.name; }
};

class PromptSocketOccupants : public PromptSocketTest, public ::testing::WithParamInterface<OccupantCase> {};

TEST_P(PromptSocketOccupants, AreNeverRemovedAndTheBindFails) {
  const auto& c = GetParam();
  c.place(directory, path);
  for (int round = 0; round < 2; ++round) {
    server = makeServer(echo());
    const auto started = server->start();
    ASSERT_FALSE(started.hasValue()) << c.name;
    EXPECT_EQ(started.error(), PromptSocket::Failure{(PromptSocket::System{"listen", EADDRINUSE})}) << c.name;
    EXPECT_TRUE(c.intact(directory, path)) << c.name;
    server->stop();  // nor does stopping remove what is not its socket
    EXPECT_TRUE(c.intact(directory, path)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptSocketOccupants,
    ::testing::ValuesIn(std::vector<OccupantCase>{
        OccupantCase{"regularFile", [](const auto& dir, const auto&) { dir.write("prompts.sock", "notes"); },
                     [](const auto&, const auto& path) { return readWhole(path) == "notes"; }},
        OccupantCase{"directory", [](const auto& dir, const auto&) { dir.write("prompts.sock/kept", "inside"); },
                     [](const auto&, const auto& path) { return readWhole(path + "/kept") == "inside"; }},
        OccupantCase{"symbolicLink",
                     [](const auto& dir, const auto& path) {
                       dir.write("target", "elsewhere");
                       fs::create_symlink(dir / "target", path);
                     },
                     [](const auto& dir, const auto& path) {
                       return fs::is_symlink(fs::symlink_status(path)) && readWhole(dir / "target") == "elsewhere";
                     }}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptSocketTest, LeftoverSocketOfAnotherUserIsNotRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
  {
    auto leftover = platform::sockets::listen(path, 0600, 4);
    ASSERT_TRUE(leftover.hasValue());
  }
  ASSERT_EQ(::lchown(path.c_str(), nobody, nobody), 0);
  server = makeServer(echo());
  const auto started = server->start();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(started.error(), PromptSocket::Failure{(PromptSocket::System{"listen", EADDRINUSE})});
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_uid, nobody);
}

TEST_F(PromptSocketTest, StopClosesConnectionsWithoutNoticeAndRemovesTheFile) {
  serve(nullptr);
  std::optional<std::string> result = "unset";
  std::thread client([&] { result = ask("waiting"); });
  ASSERT_TRUE(recorder.awaitRequests(1));
  server->stop();
  client.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(recorder.closes().empty());

  // A stopped server starts again, and ids go on where they were.
  server.reset();
  serve(echo());
  EXPECT_EQ(ask("again"), "echo:again");
}

TEST_F(PromptSocketTest, StopWithoutListeningRemovesOnlyASocketOfThisUser) {
  {
    auto leftover = platform::sockets::listen(path, 0600, 4);
    ASSERT_TRUE(leftover.hasValue());
  }
  auto idle = makeServer(nullptr);
  idle->stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));

  directory.write("prompts.sock", "not a socket");
  idle->stop();
  EXPECT_EQ(readWhole(path), "not a socket");
}

TEST_F(PromptSocketTest, DestroyingTheServerLeavesTheSocketFile) {
  serve(echo());
  server.reset();
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(path)));
  EXPECT_EQ(ask("gone"), std::nullopt);
}

TEST_F(PromptSocketTest, RequestInPiecesIsDeliveredOnceAndLaterBytesAreDiscarded) {
  serve(nullptr);
  {
    auto client = PromptSocket::connected(path);
    ASSERT_TRUE(client.hasValue());
    for (const char* piece : {"ab", "cd", "ef\nafter the line", "later\n", "more\n"}) {
      ASSERT_TRUE(PromptSocket::write(piece, client->get()));
    }
  }
  ASSERT_TRUE(recorder.awaitCloses(1));
  const std::vector<std::pair<uint64_t, std::string>> expected = {{1, "abcdef"}};
  EXPECT_EQ(recorder.requests(), expected);
  EXPECT_EQ(recorder.closes(), std::vector<uint64_t>{1});
}

TEST_F(PromptSocketTest, LineFeedFirstDeliversAnEmptyRequest) {
  serve(echo());
  EXPECT_EQ(ask(""), "echo:");
  const std::vector<std::pair<uint64_t, std::string>> expected = {{1, ""}};
  EXPECT_EQ(recorder.requests(), expected);
}

TEST_F(PromptSocketTest, LineLimitBoundsBytesHeldWithoutALineFeed) {
  serve(echo(), 16);
  {
    // Over the limit without a line feed: dropped, no callback.
    auto client = PromptSocket::connected(path);
    ASSERT_TRUE(client.hasValue());
    ASSERT_TRUE(PromptSocket::write("0123456789abcdefg", client->get()));
    EXPECT_EQ(testing::drainToEnd(client->get()), 0u);
  }
  {
    // At the limit, then the line feed: delivered.
    auto client = PromptSocket::connected(path);
    ASSERT_TRUE(client.hasValue());
    ASSERT_TRUE(PromptSocket::write("0123456789abcdef", client->get()));
    ASSERT_TRUE(PromptSocket::write("\n", client->get()));
    std::string reply;
    EXPECT_TRUE(testing::readLine(client->get(), reply));
    EXPECT_EQ(reply, "echo:0123456789abcdef\n");
  }
  // A longer line is fine when its line feed comes in the same read.
  EXPECT_EQ(ask("0123456789abcdef0123"), "echo:0123456789abcdef0123");
  const std::vector<std::pair<uint64_t, std::string>> expected = {{2, "0123456789abcdef"},
                                                                  {3, "0123456789abcdef0123"}};
  EXPECT_EQ(recorder.requests(), expected);
  EXPECT_TRUE(recorder.closes().empty());
}

TEST_F(PromptSocketTest, ClientClosingBeforeItsLineFeedGivesNoCallback) {
  serve(echo());
  {
    auto client = PromptSocket::connected(path);
    ASSERT_TRUE(client.hasValue());
    ASSERT_TRUE(PromptSocket::write(R"({"half":)", client->get()));
  }
  // Handled after the closed one: the worker takes events in order.
  EXPECT_EQ(ask("next"), "echo:next");
  const std::vector<std::pair<uint64_t, std::string>> expected = {{2, "next"}};
  EXPECT_EQ(recorder.requests(), expected);
  EXPECT_TRUE(recorder.closes().empty());
}

TEST_F(PromptSocketTest, ReplyThatCannotBeWrittenInTimeIsCutAndTheConnectionClosed) {
  server = makeServer(nullptr, PromptSocket::lineLimit, {}, {std::chrono::milliseconds(20)});
  ASSERT_TRUE(server->start().hasValue());
  auto client = PromptSocket::connected(path);
  ASSERT_TRUE(client.hasValue());
  ASSERT_TRUE(PromptSocket::write("question\n", client->get()));
  ASSERT_TRUE(recorder.awaitRequests(1));
  // The client reads nothing while the server answers: the send time-out
  // ends the reply, which is far larger than the socket can buffer.
  const std::string reply(16 * 1024 * 1024, 'r');
  server->answer(1, reply);
  server->stop();  // runs after the answer, so it returns once the reply gave up
  const size_t received = testing::drainToEnd(client->get());
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, reply.size());  // cut short, and so without its line feed
  EXPECT_TRUE(recorder.closes().empty());
}

TEST_F(PromptSocketTest, ClientRefusesAServerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
  const std::string folder = directory / "n";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chmod(directory.path().c_str(), 0711), 0);
  const std::string at = PromptSocket::url(folder);

  ChildAsNobody child([&](const std::function<void()>& ready) {
    auto listening = platform::sockets::listen(at, 0666, 4);
    if (!listening) return 10;
    ready();
    size_t received = 0;
    for (int i = 0; i < 2; ++i) {
      platform::sockets::waitFor(listening->get(), platform::sockets::Direction::readable, -1);
      auto connection = platform::sockets::acceptPending(listening->get());
      if (!connection) return 11;
      testing::sendAll(connection->get(), "{\"hookSpecificOutput\":{}}\n");  // answers at once
      received += testing::drainToEnd(connection->get());
    }
    return received == 0 ? 0 : 12;
  });
  ASSERT_TRUE(child.awaitReady());

  const auto connected = PromptSocket::connected(at);
  ASSERT_FALSE(connected.hasValue());
  EXPECT_EQ(connected.error(), PromptSocket::Failure{PromptSocket::OtherUser{}});
  EXPECT_EQ(PromptSocket::ask(R"({"tool_name":"Bash"})", at, slice, untilBroken()), std::nullopt);
  // The other user's server never saw a byte of the request.
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(PromptSocketTest, ServerRefusesAClientOfAnotherUserWithoutUsingAnId) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  serve(echo());
  EXPECT_EQ(ask("first"), "echo:first");
  // Let the other user reach the socket, so that only the server's own
  // check stands between it and the app.
  ASSERT_EQ(::chmod(directory.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

  ChildAsNobody child([&](const std::function<void()>&) {
    auto connected = platform::sockets::connect(path, platform::sockets::Blocking::yes);
    if (!connected) return 10;
    testing::sendAll(connected->get(), "intruder\n");
    return testing::drainToEnd(connected->get()) == 0 ? 0 : 11;
  });
  EXPECT_EQ(child.wait(), 0);

  EXPECT_EQ(ask("second"), "echo:second");
  const std::vector<std::pair<uint64_t, std::string>> expected = {{1, "first"}, {2, "second"}};
  EXPECT_EQ(recorder.requests(), expected);
}

}  // namespace promptSocketTests
}  // namespace
}  // namespace vessamire

namespace vessamire {
namespace {
namespace promptSocketTests {

double processCPUSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// With no descriptor left the queued client keeps the listener readable; the
// server must pause rather than spin, and serve the client once one is free.
TEST_F(PromptSocketTest, OutOfDescriptorsThePausedServerServesOnceOneIsFree) {
  serve(echo());
  // Threads are made before the descriptors run out: the runtime may need some.
  std::promise<void> go;
  std::optional<std::string> reply;
  std::thread client([&, started = go.get_future()]() mutable {
    started.wait();
    reply = ask("hello");
  });

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
  rlimit lowered = previous;
  lowered.rlim_cur = std::min<rlim_t>(previous.rlim_cur, 256);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // Standard input may be closed where the tests run: fill with /dev/null.
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  const bool exhausted = errno == EMFILE && !fillers.empty();
  if (!fillers.empty()) {
    ::close(fillers.back());  // one for the client's socket
    fillers.pop_back();
  }

  go.set_value();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double before = processCPUSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const double spent = processCPUSeconds() - before;

  for (int fd : fillers) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &previous);
  client.join();
  EXPECT_TRUE(exhausted);
  EXPECT_LT(spent, 0.2) << "the server spun while out of descriptors";
  EXPECT_EQ(reply, "echo:hello");
}

}  // namespace promptSocketTests
}  // namespace
}  // namespace vessamire
