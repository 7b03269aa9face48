/*
 * Runs the built lumbra-mcp program as a child process and checks its exit status, standard output
 * and standard error. Tests with a fixed input go through runWith, which gives the child a
 * temporary home of its own and collects the three results into one comparable value. Two tests
 * start the child differently: one closes its output, the other holds raw pipes to see a reply
 * while its input is still open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include <string>
#include <vector>

#include "MCPProgram.h"
#include "Patience.h"
#include "Platform/Files.h"
#include "Platform/StandardStreams.h"
#include "ProgramRun.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace mcpCommandLineTests {

using testing::ProgramRun;
using testing::TemporaryDirectory;

// The defaulted equality compares all three fields, so stray text on standard error fails a test
// even when status and output are right.
struct Ending {
  int status;
  std::string output;
  std::string error;
  bool operator==(const Ending&) const = default;
};

// Lets gtest print an Ending when an expectation fails; without it gtest would show the raw bytes
// of the object.
std::ostream& operator<<(std::ostream& out, const Ending& ending) {
  return out << ending.status << " out=\"" << ending.output << "\" err=\"" << ending.error << "\"";
}

// `program` is the file to run, while arguments[0] is the name the child sees for itself, so the
// two can differ. The home is declared before the run and so outlives it. Output and error are
// taken after wait() has returned.
Ending runWith(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "") {
  TemporaryDirectory home;
  ProgramRun run(program, arguments, input, {.environment = testing::mcpEnvironment(home.path(), home / "data")});
  const int status = run.wait();
  return {status, run.output(), run.error()};
}

TEST(LumbraMCPCommandLine, ArgumentsTable) {
  const std::string program = testing::mcpProgram();
  struct Case {
    std::vector<std::string> arguments;
    Ending expected;
  };
  // The first argument after the name decides the ending: `--version -x` still prints the version,
  // though `-x` alone ends with 64. The usage text goes to standard error whether the status is 0
  // or 64.
  const std::vector<Case> cases = {
      {{program, "--version"}, {0, "dev\n", ""}},
      {{program, "--version", "--help"}, {0, "dev\n", ""}},
      {{program, "--version", "-x"}, {0, "dev\n", ""}},
      {{program, "--help"}, {0, "", testing::mcpUsage}},
      {{program, "-h"}, {0, "", testing::mcpUsage}},
      {{program, "--help", "--version"}, {0, "", testing::mcpUsage}},
      {{program, "help"}, {64, "", testing::mcpUsage}},
      {{program, "-x"}, {64, "", testing::mcpUsage}},
      {{program, ""}, {64, "", testing::mcpUsage}},
      {{program, "--VERSION"}, {64, "", testing::mcpUsage}},
  };
  // arguments[1] labels a failure, so a row needs at least one argument after the program name.
  for (const auto& each : cases) EXPECT_EQ(runWith(program, each.arguments), each.expected) << each.arguments[1];
}

// A binary property list {CFBundleName: "Lumbra", CFBundleShortVersionString: "2.0.1"}.
std::string binaryPlist() {
  const std::string hex =
      "62706c6973743030d2010203045c434642756e646c654e616d655f101a434642756e646c6553686f727456657273696f6e537472696e"
      "67564c756d62726155322e302e31080d1a373e000000000000010100000000000000050000000000000000000000000000004"
      "4";
  std::string bytes;
  // Two hex digits make one byte: "62" becomes 98. The `i + 1` bound keeps substr on whole pairs.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// `entries` is the complete root element, not just its contents, which lets a case pass an array
// where a dictionary is expected.
std::string xmlPlist(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         entries + "\n</plist>\n";
}

// The program is started through a link outside the bundle, so it finds a version here by
// following the link to the real executable and reading Contents/Info.plist above it. Where that
// gives no usable text, it answers "dev" and still ends with 0.
TEST(LumbraMCPCommandLine, VersionFromTheBundleAroundALinkToTheProgram) {
  struct Case {
    const char* name;
    // nullopt leaves Info.plist out altogether; an empty string still writes a file.
    std::optional<std::string> plist;
    std::string expected;
  };
  // Surrounding white space is dropped, so " 1.4.2\n" gives "1.4.2", and a value that is blank
  // counts as no version. An integer is not turned into text.
  const std::vector<Case> cases = {
      {"xml", xmlPlist("<dict><key>CFBundleShortVersionString</key><string> 1.4.2\n</string></dict>"), "1.4.2"},
      {"binary", binaryPlist(), "2.0.1"},
      {"blank", xmlPlist("<dict><key>CFBundleShortVersionString</key><string> \t </string></dict>"), "dev"},
      {"not text", xmlPlist("<dict><key>CFBundleShortVersionString</key><integer>3</integer></dict>"), "dev"},
      {"missing key", xmlPlist("<dict><key>CFBundleVersion</key><string>45</string></dict>"), "dev"},
      {"array root", xmlPlist("<array><string>1.0</string></array>"), "dev"},
      {"garbage", std::string("\x01\x02 not a property list"), "dev"},
      {"empty", std::string(), "dev"},
      {"no file", std::nullopt, "dev"},
  };
  for (const auto& each : cases) {
    TemporaryDirectory directory;
    const std::string bundled = directory / "Lumbra.app/Contents/MacOS/lumbra-mcp";
    ASSERT_TRUE(platform::createDirectories(directory / "Lumbra.app/Contents/MacOS"));
    // A real copy, because a link here would resolve back to the build directory, outside the
    // bundle.
    testing::copyExecutable(testing::mcpProgram(), bundled);
    if (each.plist) directory.write("Lumbra.app/Contents/Info.plist", *each.plist);
    ASSERT_TRUE(platform::createDirectories(directory / "bin"));
    const std::string link = directory / "bin/lumbra-mcp";
    ASSERT_EQ(::symlink(bundled.c_str(), link.c_str()), 0);
    EXPECT_EQ(runWith(link, {link, "--version"}), (Ending{0, each.expected + "\n", ""})) << each.name;
  }
}

TEST(LumbraMCPCommandLine, ABareNameOutsideABundleIsDev) {
  EXPECT_EQ(runWith(testing::mcpProgram(), {"lumbra-mcp", "--version"}), (Ending{0, "dev\n", ""}));
}

// Besides blank lines, a notification (no id) and a message that is itself a response must get no
// reply. Reaching the end of input is a normal ending with status 0.
TEST(LumbraMCPServing, EmptyAndBlankInputsAnswerNothing) {
  const std::string program = testing::mcpProgram();
  for (const std::string input : {"", "\n", "  \n\t\n\r\n", R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                                  R"({"jsonrpc":"2.0","id":1,"result":{}})"
                                  "\n"}) {
    EXPECT_EQ(runWith(program, {program}, input), (Ending{0, "", ""})) << input;
  }
}

TEST(LumbraMCPServing, AnOverlongLineIsAParseErrorAndTheNextLineIsServed) {
  const std::string program = testing::mcpProgram();
  const std::string ping = testing::mcpRequest(7, "ping");
  const std::string pong = R"({"id":7,"jsonrpc":"2.0","result":{}})"
                           "\n";
  const std::string parseError = testing::mcpParseError + "\n";
  // One byte over the limit, then far over what the reader holds.
  EXPECT_EQ(runWith(program, {program}, std::string(1'000'001, 'x') + "\n" + ping), (Ending{0, parseError + pong, ""}));
  // The 3,000,000 trailing spaces form a last line without a line feed; being blank, it adds no
  // reply after the pong.
  EXPECT_EQ(runWith(program, {program}, std::string(5'000'000, '[') + "\n" + ping + std::string(3'000'000, ' ')),
            (Ending{0, parseError + pong, ""}));
  // A message of exactly the limit is served.
  const std::string head = R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{"pad":")";
  const std::string tail = "\"}}";
  // Pads the message to 1,000,000 bytes in all: 57 of head, 999,940 of padding and 3 of tail.
  const std::string atLimit = head + std::string(1'000'000 - head.size() - tail.size(), 'p') + tail;
  // The added white space makes the line longer than 1,000,000 bytes, yet it is served: the limit
  // counts the message without the space around it.
  EXPECT_EQ(runWith(program, {program}, " " + atLimit + " \r\n"), (Ending{0, pong, ""}));
  // A last line without its line feed is served too.
  EXPECT_EQ(runWith(program, {program}, ping + ping.substr(0, ping.size() - 1)), (Ending{0, pong + pong, ""}));
}

TEST(LumbraMCPServing, StopsQuietlyWhenItsOutputIsClosed) {
  TemporaryDirectory home;
  std::string input;
  // Each request takes at least 53 bytes, over 5,300,000 in all, so a program that read on after
  // its output closed would far exceed the 131,072 bytes allowed below.
  for (int i = 0; i < 100'000; ++i) input += testing::mcpRequest(i, "ping");
  ProgramRun run(testing::mcpProgram(), {"lumbra-mcp"}, input,
                 {.environment = testing::mcpEnvironment(home.path(), home / "data"), .closedOutput = true});
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.error(), "");
  // It stopped at the first reply it could not write, a chunk or two in.
  EXPECT_LE(run.inputConsumed(), 2u * 65'536u);
}

}  // namespace mcpCommandLineTests
}  // namespace
}  // namespace vessamire

namespace vessamire {
namespace {
namespace mcpCommandLineTests {

// Reads one line from `fd`; none at the end of output.
std::optional<std::string> readLine(int fd) {
  std::string line;
  char byte = 0;
  for (;;) {
    // One byte at a time, so nothing past the line feed is taken from the pipe and the next call
    // starts at the next line.
    const ssize_t count = ::read(fd, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    // An unfinished line at the end is dropped, and a failed read gives the same nullopt as the
    // end of output.
    if (count <= 0) return std::nullopt;
    if (byte == '\n') return line;
    line.push_back(byte);
  }
}

// The reader answers an overlong line as soon as it is overlong, before its
// line feed arrives, holding none of it: a reader of whole lines would sit
// silent until the line ended.
TEST(LumbraMCPServing, AnswersAnOverlongLineBeforeItEnds) {
  TemporaryDirectory home;
  int input[2];
  int output[2];
  // O_CLOEXEC keeps the child from inheriting the test's own ends. If it held input[1], closing
  // that end here would never give it an end of input. The copies dup2 makes at 0 and 1 stay open
  // across the exec.
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::vector<std::string> environment;
  for (const auto& [name, value] : testing::mcpEnvironment(home.path(), home / "data")) environment.push_back(name + "=" + value);
  std::vector<char*> environmentPointers;
  // Pointers are taken once all strings are in place, since growing the vector could move them and
  // leave earlier pointers dangling.
  for (auto& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  const std::string program = testing::mcpProgram();
  std::string argv0 = "lumbra-mcp";
  char* arguments[] = {argv0.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environmentPointers.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  // The reads and the waitpid below have no time limit of their own; the test checks at the end
  // that this failsafe did not fire.
  testing::Failsafe failsafe(pid, testing::patience);

  const std::string chunk(100'000, 'x');
  // 12 chunks make 1,200,000 bytes, past the 1,000,000 limit, with no line feed sent yet.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(platform::writeAll(input[1], chunk));
  EXPECT_EQ(readLine(output[0]), testing::mcpParseError);
  // The rest of the line is skipped, however long; the next is served.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(platform::writeAll(input[1], chunk));
  // The line feed ends the overlong line. Reading the ping's reply next also shows that the
  // further 3,000,000 bytes brought no second parse error.
  ASSERT_TRUE(platform::writeAll(input[1], "\n" + testing::mcpRequest(3, "ping")));
  EXPECT_EQ(readLine(output[0]), R"({"id":3,"jsonrpc":"2.0","result":{}})");
  ::close(input[1]);
  // With its input closed the program ends, and nullopt shows that no further complete reply was
  // waiting.
  EXPECT_EQ(readLine(output[0]), std::nullopt);
  ::close(output[0]);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(failsafe.fired());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace mcpCommandLineTests
}  // namespace
}  // namespace vessamire
