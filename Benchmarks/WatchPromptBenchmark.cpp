// How fast a permission prompt goes through lumbra-watch as users run it:
// from the connection to "prompts.sock" (made here exactly as lumbra-hook
// makes it, so the clock starts at the connection rather than at the
// hook's own start-up) to the prompt on the watch's terminal, and from the
// user's key to the real lumbra-hook printing the decision. Both should
// stay well within 50 ms. The programs are the built ones
// (VESSAMIRE_BUILD_DIR, else ./build/release), the terminal a pseudo-
// terminal, the data directory a temporary one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace watchPromptBenchmark {

using Clock = std::chrono::steady_clock;

// Without the variable the path is relative, so the benchmark then has to be started from the
// directory that holds build/release.
std::string program(const char* name) {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return std::string(build ? build : "build/release") + "/" + name;
}

// Reads what arrived on `fd` until `text` is among it or `seconds` passed.
bool waitFor(int fd, std::string& seen, const std::string& text, double seconds) {
  // The deadline is set once, so output that keeps trickling in without the text cannot stretch
  // the wait.
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  // All of seen is searched each time, so a text split across two reads is still found, and one
  // already there returns true without reading.
  while (seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd descriptor{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the remaining time decides: 0.4
    // ms left truncates to 0 and ends the wait.
    if (::poll(&descriptor, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read <= 0) return false;
    seen.append(buffer, static_cast<size_t>(read));
  }
  return true;
}

struct Watch {
  std::filesystem::path data;
  // The controlling side of the pseudo-terminal: reading it gives what lumbra-watch draws, writing
  // to it is typing.
  int terminal = -1;
  pid_t pid = -1;
  std::string screen;

  Watch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vessamire-watch-bench-XXXXXX").string();
    data = ::mkdtemp(pattern.data());
    winsize size{30, 120, 0, 0};
    // The child gets 0 here and the new terminal as its standard streams. It alone changes HOME
    // and the data directory; the benchmark's own environment stays as it was.
    pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
      const std::string home = (data / "home").string();
      std::filesystem::create_directories(home);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("VESSAMIRE_DATA_DIR", (data / "data").c_str(), 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      const std::string path = program("lumbra-watch");
      ::execl(path.c_str(), "lumbra-watch", "--no-notify", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    waitFor(terminal, screen, "[q] quit", 20);
  }
  ~Watch() {
    ::kill(pid, SIGTERM);
    std::string rest;
    // Reading on until the sequence that leaves the alternate screen keeps the terminal drained,
    // so the program cannot block on its last output while waitpid waits for it.
    waitFor(terminal, rest, "\x1b[?1049l", 10);
    ::waitpid(pid, nullptr, 0);
    ::close(terminal);
    std::filesystem::remove_all(data);
  }
};

// The index ends up in the command as "bench-7", the text the benchmarks look for on the terminal.
// Counting up means a redraw of an earlier prompt cannot end a later wait: "bench-11" does not
// contain "bench-12".
std::string request(int index) {
  return R"({"session_id":"bench","transcript_path":"/nowhere.jsonl","cwd":"/tmp","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"echo bench-)" +
         std::to_string(index) + R"(","description":"Bench"}})";
}

// lumbra-hook relaying one request, its decision read from a pipe.
struct Hook {
  pid_t pid = -1;
  int output = -1;

  Hook(const Watch& watch, int index) {
    const std::string line = request(index);
    int input[2];
    int out[2];
    if (::pipe(input) != 0 || ::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(input[0], 0);
      ::dup2(out[1], 1);
      ::close(input[1]);
      ::close(out[0]);
      ::setenv("VESSAMIRE_DATA_DIR", (watch.data / "data").c_str(), 1);
      const std::string path = program("lumbra-hook");
      ::execl(path.c_str(), "lumbra-hook", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(out[1]);
    // The request is far smaller than a pipe's buffer, so this write does not wait for the hook to
    // read. Closing the pipe afterwards gives the hook its end of input.
    [[maybe_unused]] const ssize_t written = ::write(input[1], line.data(), line.size());
    ::close(input[1]);
    output = out[0];
  }
  ~Hook() {
    ::close(output);
    ::waitpid(pid, nullptr, 0);
  }
};

void promptShowsOnTheTerminal(benchmark::State& state) {
  Watch watch;
  const std::string socketPath = (watch.data / "data" / "prompts.sock").string();
  int index = 0;
  for (auto _ : state) {
    const std::string line = request(++index) + "\n";
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const auto start = Clock::now();
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::write(connection, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      state.SkipWithError("prompts.sock did not take the request");
      ::close(connection);
      // SkipWithError only marks the run as failed; the loop has to be left explicitly.
      break;
    }
    std::string seen;
    if (!waitFor(watch.terminal, seen, "bench-" + std::to_string(index), 10)) {
      state.SkipWithError("the prompt never showed");
      ::close(connection);
      break;
    }
    // With UseManualTime this is the time reported for the iteration, so answering the prompt
    // below does not count.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    // The key settles this prompt, and waiting for the decision's newline lets it finish before
    // the next request is sent.
    [[maybe_unused]] const ssize_t pressed = ::write(watch.terminal, "n", 1);
    std::string decision;
    waitFor(connection, decision, "\n", 10);
    ::close(connection);
    state.ResumeTiming();
  }
}
BENCHMARK(promptShowsOnTheTerminal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void decisionPrintedAfterTheKey(benchmark::State& state) {
  Watch watch;
  int index = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Starting the hook and waiting for its prompt stay outside the measured time. Its destructor
    // waits for the process to exit, so hooks of two iterations never overlap.
    Hook hook(watch, ++index);
    std::string seen;
    waitFor(watch.terminal, seen, "bench-" + std::to_string(index), 10);
    state.ResumeTiming();
    const auto start = Clock::now();
    [[maybe_unused]] const ssize_t pressed = ::write(watch.terminal, "y", 1);
    std::string decision;
    if (!waitFor(hook.output, decision, "\n", 10)) {
      state.SkipWithError("no decision printed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(decisionPrintedAfterTheKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace watchPromptBenchmark
}  // namespace
