#include "StreamerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "ExecArguments.h"
#include "ProgramRun.h"
#include "Music/SystemNowPlaying.h"
#include "Patience.h"
#include "SpawnedProcess.h"

namespace vessamire::testing {
namespace {

constexpr int failsafeMilliseconds = static_cast<int>(std::chrono::milliseconds(patience).count());

std::string buildDirectory() {
  // An unset and an empty variable both mean the current directory.
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return build && *build ? build : ".";
}

// The sanitizer runtimes this test program runs with, if any.
std::string sanitizerPreload() {
  std::ifstream maps("/proc/self/maps");
  std::string line, asan, ubsan;
  while (std::getline(maps, line)) {
    // In this listing a mapped file's path begins at the first slash; lines without one are
    // anonymous or special mappings. A library is mapped in several pieces, so only its first
    // match is kept.
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (asan.empty() && path.find("/libasan.so") != std::string::npos) asan = path;
    if (ubsan.empty() && path.find("/libubsan.so") != std::string::npos) ubsan = path;
  }
  std::string preload = asan;
  // Gives "asan:ubsan" when both are found. The address sanitizer's runtime has to come first
  // among the loaded libraries.
  if (!ubsan.empty()) preload += (preload.empty() ? "" : ":") + ubsan;
  return preload;
}

std::map<std::string, std::string> perlEnvironment(const std::string& socketPath) {
  // Starts from an empty environment: perl sees only what is put in here, not the rest of the test
  // program's variables.
  std::map<std::string, std::string> environment{{"NOW_PLAYING_STAND_IN", socketPath}};
  for (const char* name : {"PATH", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  if (const std::string preload = sanitizerPreload(); !preload.empty()) {
    environment["LD_PRELOAD"] = preload;
    // Perl keeps its memory to the end; only the libraries' own errors count.
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appended last, so it overrides an earlier detect_leaks in the inherited options.
    environment["ASAN_OPTIONS"] = std::string(options ? options : "") + ":detect_leaks=0";
  }
  return environment;
}

// Forks perl with the given descriptors as 0, 1 and 2 in `workingDirectory`.
pid_t spawnPerl(const ExecArguments& exec, const std::string& workingDirectory, int input, int output, int error) {
  // The parent returns at once, also with -1 when the fork failed. The child's dup2 copies lose
  // the close-on-exec flag, so 0, 1 and 2 survive, and everything from 3 up is closed.
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(error, 2);
  ::close_range(3, ~0U, 0);
  // Status 126 means the directory could not be entered, 127 that perl could not be executed.
  if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
  exec.execute("/usr/bin/perl");
  ::_exit(127);
}

// Also true when the other end hung up, so the caller's next read sees the end. An interrupted
// wait starts again with the full time.
bool waitReadable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

std::string shippedStreamer() { return buildDirectory() + "/" + std::string(SystemNowPlaying::libraryName); }
std::string streamerForTests() { return buildDirectory() + "/NowPlayingLibraries/libLumbraNowPlayingForTests.so"; }
std::string standInFramework(const std::string& name) {
  return buildDirectory() + "/NowPlayingLibraries/lib" + name + ".so";
}

StreamerProcess::StreamerProcess(const std::string& library, Options options) {
  // The link sits under the directory that becomes perl's working directory.
  if (options.standIn) {
    ::mkdir((directory_ / "MediaRemote.framework").c_str(), 0755);
    EXPECT_TRUE(makeSymbolicLink(*options.standIn, directory_ / "MediaRemote.framework/MediaRemote"));
  }
  const std::string socketPath = directory_ / "stand-in.sock";
  listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listening_, 1), 0);

  int toPerl[2], fromPerl[2];
  EXPECT_EQ(::pipe2(toPerl, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(fromPerl, O_CLOEXEC), 0);
  const int error = ::open((directory_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const ExecArguments exec({"perl", "-e", SystemNowPlaying::perlScript(), library}, perlEnvironment(socketPath));

  if (options.throughIntermediate) {
    // Orphans of this process's children come back to it, so the test can
    // collect perl's status once its first parent is gone.
    EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The intermediate sends perl's process id through `report` and then stays alive as its parent
    // until `go` is closed.
    int report[2], go[2];
    EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
    // The child closes its own copy of the writing end of `go`; while it held that open, its read
    // below would never see the end.
    parent_ = forkRunning([&] {
      ::close(go[1]);
      const pid_t perl = spawnPerl(exec, directory_.path(), toPerl[0], fromPerl[1], error);
      [[maybe_unused]] const auto sent = ::write(report[1], &perl, sizeof perl);
      char byte;
      // Nothing is written to `go`, so this blocks until the test closes its end.
      while (::read(go[0], &byte, 1) > 0) {
      }
      return 0;
    });
    ::close(report[1]);
    ::close(go[0]);
    pid_t perl = -1;
    EXPECT_EQ(::read(report[0], &perl, sizeof perl), static_cast<ssize_t>(sizeof perl));
    ::close(report[0]);
    pid_ = perl;
    // Closing the writing end of `go` tells the intermediate to end.
    goWriter_ = go[1];
    subreaper_ = true;
  } else {
    pid_ = spawnPerl(exec, directory_.path(), toPerl[0], fromPerl[1], error);
  }
  ::close(toPerl[0]);
  ::close(fromPerl[1]);
  ::close(error);
  // By now this process has closed the ends perl uses. Holding on to the writing end of the output
  // would keep nextLine from ever seeing the stream end.
  input_ = toPerl[1];
  output_ = fromPerl[0];
  // With no reader left, the streamer's next write fails; nextLine then has nothing to read and
  // returns empty.
  if (options.closedOutput) {
    ::close(output_);
    output_ = -1;
  }
}

StreamerProcess::~StreamerProcess() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
  // Must come before collecting the intermediate, which ends only once this end is closed.
  if (goWriter_ >= 0) ::close(goWriter_);
  if (parent_ > 0) reap(parent_);
  for (int fd : {input_, output_, listening_, control_}) {
    if (fd >= 0) ::close(fd);
  }
  if (subreaper_) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Connects once, on first use. A failed assertion leaves only this function, which is why
// command() looks at control_ again.
void StreamerProcess::acceptControl() {
  if (control_ >= 0) return;
  ASSERT_TRUE(waitReadable(listening_, failsafeMilliseconds)) << "the stand-in never connected";
  control_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(control_, 0);
}

std::string StreamerProcess::command(const nlohmann::json& command) {
  acceptControl();
  if (control_ < 0) return "";
  const std::string line = command.dump() + "\n";
  EXPECT_EQ(::send(control_, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
  for (;;) {
    if (const size_t feed = replies_.find('\n'); feed != std::string::npos) {
      std::string reply = replies_.substr(0, feed);
      // Keeps whatever was received after the line for the next call.
      replies_.erase(0, feed + 1);
      return reply;
    }
    if (!waitReadable(control_, failsafeMilliseconds)) {
      ADD_FAILURE() << "no reply from the stand-in to " << command.dump();
      return "";
    }
    char buffer[1024];
    const ssize_t count = ::recv(control_, buffer, sizeof buffer, 0);
    if (count <= 0) {
      ADD_FAILURE() << "the stand-in went away during " << command.dump();
      return "";
    }
    replies_.append(buffer, static_cast<size_t>(count));
  }
}

// One read may bring several lines or only part of one, so finished lines queue in ready_ and the
// loop reads on while there are none. The end of the output returns empty without a failure;
// running out of time records one.
std::optional<std::string> StreamerProcess::nextLine() {
  while (ready_.empty()) {
    if (output_ < 0) return std::nullopt;
    if (!waitReadable(output_, failsafeMilliseconds)) {
      ADD_FAILURE() << "no line from the streamer in time";
      return std::nullopt;
    }
    std::string chunk(1 << 16, '\0');
    const ssize_t count = ::read(output_, chunk.data(), chunk.size());
    if (count <= 0) return std::nullopt;
    chunk.resize(static_cast<size_t>(count));
    for (std::string& line : lines_.append(chunk)) ready_.push_back(std::move(line));
  }
  std::string line = std::move(ready_.front());
  ready_.erase(ready_.begin());
  return line;
}

void StreamerProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  // Marks the descriptor as closed, so a second call or the destructor does not close a number
  // that may have been reused.
  input_ = -1;
}

// Leaves perl an orphan that this process, as subreaper, adopts, so wait() can collect it
// afterwards. Does nothing when there is no intermediate.
void StreamerProcess::endParent() {
  if (goWriter_ >= 0) ::close(goWriter_);
  goWriter_ = -1;
  if (parent_ > 0) {
    EXPECT_EQ(reap(parent_), 0);
  }
  parent_ = -1;
}

int StreamerProcess::wait() {
  const Failsafe failsafe(pid_, patience);
  const int status = reap(pid_);
  // Keeps the destructor from killing a process id that the system may have given to another
  // process.
  reaped_ = true;
  return status;
}

// Errors go to a file, so perl cannot block on a full pipe that nobody reads. The text is complete
// only once perl has ended.
std::string StreamerProcess::errorOutput() const {
  std::ifstream file(directory_ / "stderr");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace vessamire::testing
