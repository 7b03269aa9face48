/*
 * Checks how herdr is launched, how its exit and its two output streams become a reply or an
 * error, and what happens when it takes too long. The first tests go through the built program and
 * the fake's notes on its files, folder and input. The time-out tests call HerdrCommand inside the
 * test process, which lets them choose a short limit and inspect their own child processes. There
 * TMPDIR must be changed before the command runs and restored afterwards, since it is shared by
 * the whole process. Both kinds check that no scratch folder is left.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "CaseText.h"
#include "HerdrCommand.h"
#include "HerdrProgramTest.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace runnerTests {

using herdr::Attempt;
using herdr::BridgeError;
using herdr::HerdrCommand;
using testing::failureLine;
using testing::HerdrFake;
using testing::HerdrProgramTest;
using testing::pane;
using testing::snapshotReply;

// The general answer for a failed herdr whose standard error holds no usable error object.
const std::string herdrFailed =
    failureLine("herdr_failed", "Herdr could not complete the request. Check that the session is running.");
const std::string tooLarge = failureLine("response_too_large", "Herdr returned an oversized response.");
// Serves as the expected line and also as the mark of a successful row in the reply table, which
// compares its printed text with this one.
const std::string resolvedP1 =
    R"({"focused":false,"pane_id":"p1","schema_version":1,"socket_path":"/h.sock","terminal_id":"t1"})"
    "\n";
// An error as herdr writes it, without schema_version; herdrsError is the same code and message in
// the program's own form.
const std::string errorObject = R"({"error":{"code":"session_not_found","message":"No session at that socket."}})";
const std::string herdrsError = failureLine("session_not_found", "No session at that socket.");

// A snapshot reply naming pane p1, padded with spaces to `size` bytes.
std::string paddedSnapshot(size_t size) {
  // The size must be at least the reply's own length, because the subtraction is unsigned and
  // would wrap. Spaces after a JSON value are legal, so the padding changes the length and not the
  // meaning.
  std::string reply = snapshotReply({pane("p1", "t1")});
  reply.append(size - reply.size(), ' ');
  return reply;
}

TEST_F(HerdrProgramTest, HerdrRunsWithPrivateCaptureFilesAndNoInput) {
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  const testing::HerdrRun result = run(with({"resolve", "--socket", "/h.sock", "--pane-id", "p1"}));
  EXPECT_EQ(result.output, resolvedP1);
  // The fake notes where its descriptor 0 links to, so this shows that herdr cannot wait on the
  // caller's input.
  EXPECT_EQ(herdr.lines("inputs"), std::vector<std::string>{"/dev/null"});
  // Output and error files, the folder's mode, then the files' modes.
  EXPECT_EQ(herdr.lines("captures"), std::vector<std::string>{"stdout stderr 700 600 600"});
}

// The scratch folder is a new random UUID in $TMPDIR, else in /tmp.
TEST_F(HerdrProgramTest, ScratchFolderIsARandomNameInTheTemporaryFolder) {
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  const std::vector<std::string> arguments = with({"resolve", "--socket", "/h.sock", "--pane-id", "p1"});
  // A plain path, the same path with a trailing slash, which must not alter the parent, and an
  // empty value, which must count as unset and lead to /tmp.
  for (const std::string& temporary : {scratchFolder(), scratchFolder() + "/", std::string()}) {
    EXPECT_EQ(run(arguments, {{"TMPDIR", temporary}}).status, 0);
  }
  const std::vector<std::string> folders = herdr.lines("folders");
  // Stops here on a wrong count, since the loop below uses the same index for expectedParents,
  // which has three entries.
  ASSERT_EQ(folders.size(), 3u);
  const std::string expectedParents[] = {scratchFolder(), scratchFolder(), "/tmp"};
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::filesystem::path folder(folders[i]);
    EXPECT_EQ(folder.parent_path().string(), expectedParents[i]);
    const std::string name = folder.filename().string();
    // A UUID in text form has 32 hexadecimal digits and 4 dashes.
    ASSERT_EQ(name.size(), 36u) << name;
    for (size_t at = 0; at < name.size(); ++at) {
      // The groups have 8, 4, 4, 4 and 12 digits, so the dashes stand at 8, 8+5=13, 18 and 23.
      const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
      EXPECT_TRUE(dash ? name[at] == '-' : std::isxdigit(static_cast<unsigned char>(name[at])) != 0) << name;
    }
    // The third group starts at 14, and its first digit is the UUID version; 4 means random.
    EXPECT_EQ(name[14], '4') << name;
    // The fixture's own check looks into the test's folder, so the run that used /tmp is covered
    // by this line.
    EXPECT_FALSE(std::filesystem::exists(folder)) << name;
  }
  EXPECT_NE(folders[0], folders[1]);
}

// One row of the reply table: what herdr writes and how it ends, and the one line the program must
// then print.
struct ReplyCase {
  const char* name;
  testing::CaseText output;  // herdr's standard output
  testing::CaseText error;   // herdr's standard error
  std::string status;  // exit status, or "KILL" for the signal
  std::string printed;
  friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class HerdrReplies : public HerdrProgramTest, public ::testing::WithParamInterface<ReplyCase> {};

// A row succeeds only if its printed text is resolvedP1; that decides the exit status and which
// stream must hold the line. The other stream must stay empty, so herdr's own warning in CleanExit
// may not leak through.
TEST_P(HerdrReplies, OnlyACleanExitGivesAReply) {
  const ReplyCase& c = GetParam();
  herdr.answer("snapshot.out", c.output.text());
  herdr.answer("snapshot.err", c.error.text());
  // The fixture's name selects how the fake ends. For "KILL" it writes its output first and then
  // signals itself, so a complete reply is there and must still be refused.
  herdr.answer(c.status == "KILL" ? "snapshot.signal" : "snapshot.status", c.status);
  const testing::HerdrRun result = run(with({"resolve", "--socket", "/h.sock", "--pane-id", "p1"}));
  const bool succeeded = c.printed == resolvedP1;
  EXPECT_EQ(result.status, succeeded ? 0 : 1);
  EXPECT_EQ(succeeded ? result.output : result.error, c.printed);
  EXPECT_EQ(succeeded ? result.error : result.output, "");
}

// An error object counts on standard output after a clean exit, or on standard error after a
// failed one, but not after a signal. A result is accepted only from standard output with status
// 0. The limit is 4194304 bytes (4 × 1024 × 1024): exactly that many pass, one more is refused.
// ErrorOverTheLimit holds a valid error followed by padding, and its size decides before its
// content does.
INSTANTIATE_TEST_SUITE_P(
    Cases, HerdrReplies,
    ::testing::ValuesIn(std::vector<ReplyCase>{
        ReplyCase{"CleanExit", snapshotReply({pane("p1", "t1")}), "warning: old client\n", "0", resolvedP1},
        ReplyCase{"ErrorOnOutputWithCleanExit", errorObject, "", "0", herdrsError},
        ReplyCase{"ErrorOnStandardError", "", errorObject, "2", herdrsError},
        ReplyCase{"ErrorAndResultOnStandardError", "",
                  R"({"result":{"snapshot":{"panes":[{"pane_id":"p1","terminal_id":"t1"}]}},)"
                  R"("error":{"code":"session_not_found","message":"No session at that socket."}})",
                  "2", herdrsError},
        ReplyCase{"ResultOnStandardError", "", snapshotReply({pane("p1", "t1")}), "2", herdrFailed},
        ReplyCase{"ResultOnOutputWithFailedExit", snapshotReply({pane("p1", "t1")}), "", "1", herdrFailed},
        ReplyCase{"PlainTextOnStandardError", "", "herdr: cannot connect to /h.sock\n", "2", herdrFailed},
        ReplyCase{"ErrorWithoutMessage", "", R"({"error":{"code":"session_not_found"}})", "2", herdrFailed},
        ReplyCase{"ErrorWithNumericCode", "", R"({"error":{"code":7,"message":"No."}})", "2", herdrFailed},
        ReplyCase{"ArrayOnStandardError", "", "[]", "2", herdrFailed},
        ReplyCase{"NothingWithFailedExit", "", "", "3", herdrFailed},
        ReplyCase{"EndedBySignal", snapshotReply({pane("p1", "t1")}), "", "KILL", herdrFailed},
        ReplyCase{"EndedBySignalWithError", "", errorObject, "KILL", herdrFailed},
        ReplyCase{"ExactlyTheLimit", testing::CaseText::builtBy([] { return paddedSnapshot(4194304); }), "", "0",
                  resolvedP1},
        ReplyCase{"OneByteOverTheLimit", testing::CaseText::builtBy([] { return paddedSnapshot(4194305); }), "", "0",
                  tooLarge},
        ReplyCase{"ErrorOverTheLimit", "",
                  testing::CaseText::builtBy([] { return errorObject + std::string(4194305, ' '); }), "2", tooLarge}}),
    [](const auto& info) { return std::string(info.param.name); });

// The runner's time-out, driven directly with a short value.

// Sets TMPDIR for the object's lifetime.
class ScopedTemporaryFolder {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  explicit ScopedTemporaryFolder(const std::string& folder) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // A variable that was unset is removed again, as an empty TMPDIR is a different state from none.
  ~ScopedTemporaryFolder() {
    if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  // Empty when TMPDIR was not set at all.
  std::optional<std::string> previous_;
};

// The pids of this process's children that still exist, zombies included.
std::vector<int> childrenOfThisProcess() {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Process folders in /proc have purely numeric names; the rest are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or ")", so the fields are
    // counted from the last one. For "42 (a) b) S 7", reading from two characters past it gives
    // state S and parent 7. A process that ended meanwhile leaves an empty line and is skipped.
    const size_t end = line.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(line.substr(end + 2));
    std::string state;
    int parent = 0;
    fields >> state >> parent;
    if (parent == ::getpid()) children.push_back(std::stoi(name));
  }
  return children;
}

// Notes its pid, and on SIGTERM notes whether its scratch folder is still
// there, then sleeps on in the same process until it is killed.
const std::string lingeringHerdrScript = R"SH(#!/bin/sh
here=${0%/*}
PATH=/usr/bin:/bin
out=$(readlink /proc/$$/fd/1)
scratch=${out%/*}
trap 'if [ -d "$scratch" ]; then echo kept >> "$here/witness"; else echo removed >> "$here/witness"; fi; exec sleep 60' TERM
echo $$ > "$here/pid"
while :; do sleep 0.05; done
)SH";

// Ends on SIGTERM, as most programs do.
const std::string sleepingHerdrScript = R"SH(#!/bin/sh
exec sleep 60
)SH";

// Works without the program run of HerdrProgramTest, so these tests check the scratch folder for
// leftovers themselves.
class HerdrCommandTimeout : public ::testing::Test {
 protected:
  HerdrCommandTimeout() { std::filesystem::create_directory(directory / "tmp"); }
  testing::TemporaryDirectory directory;
};

// Follows the whole escalation: time-out, SIGTERM, which the script survives, then a kill,
// reaping, and removal of the folder last.
TEST_F(HerdrCommandTimeout, HerdrIgnoringTerminationIsKilledAndReapedBeforeCleanUp) {
  const HerdrFake lingering(directory, "lingering", lingeringHerdrScript);
  const ScopedTemporaryFolder temporary(directory / "tmp");
  // Time enough for the script to set its trap and note its pid on a busy
  // machine: terminated before, it would leave no witness.
  const HerdrCommand command(lingering.path(), {}, 5.0);
  const Attempt<std::string> reply = command.run({"api", "snapshot"}, "/h.sock");

  ASSERT_FALSE(reply);
  ASSERT_NE(reply.bridgeError(), nullptr);
  EXPECT_EQ(*reply.bridgeError(), (BridgeError{"herdr_timeout", "Herdr did not respond in time."}));
  // The scratch folder outlived SIGTERM, as herdr did; now both are gone.
  EXPECT_EQ(lingering.lines("witness"), std::vector<std::string>{"kept"});
  const std::vector<std::string> pid = lingering.lines("pid");
  ASSERT_EQ(pid.size(), 1u);
  // Signal 0 only asks whether the process exists. A zombie would still be found, so ESRCH shows
  // that it was reaped too.
  EXPECT_EQ(::kill(std::stoi(pid[0]), 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(childrenOfThisProcess().empty());
  EXPECT_TRUE(std::filesystem::is_empty(directory / "tmp"));
}

TEST_F(HerdrCommandTimeout, HerdrEndingOnTerminationIsReaped) {
  const HerdrFake sleeping(directory, "sleeping", sleepingHerdrScript);
  const ScopedTemporaryFolder temporary(directory / "tmp");
  // Zero, negative and NaN limits must also end in a time-out rather than wait for the 60-second
  // sleep. NaN needs its own case because ordered comparisons with it are false.
  for (const double timeout : {0.2, 0.0, -1.0, std::nan("")}) {
    const HerdrCommand command(sleeping.path(), {}, timeout);
    const Attempt<std::string> reply = command.run({"pane", "focus", "p1"}, "/h.sock");
    // Must stop the test on a missing error, as the next line dereferences the pointer.
    ASSERT_NE(reply.bridgeError(), nullptr) << timeout;
    EXPECT_EQ(reply.bridgeError()->code, "herdr_timeout") << timeout;
    EXPECT_TRUE(childrenOfThisProcess().empty()) << timeout;
    EXPECT_TRUE(std::filesystem::is_empty(directory / "tmp")) << timeout;
  }
}

TEST_F(HerdrCommandTimeout, ReplyWithinTheTimeOutIsReturned) {
  const HerdrFake fake(directory);
  fake.answer("focus.out", R"({"result":{}})");
  const ScopedTemporaryFolder temporary(directory / "tmp");
  // The environment brings an old socket to show that the one passed to run replaces it. An
  // infinite limit must work as a wait without end.
  const HerdrCommand command(fake.path(), {{"HERDR_SOCKET_PATH", "/old.sock"}}, std::numeric_limits<double>::infinity());
  const Attempt<std::string> reply = command.run({"pane", "focus", "p 1"}, "/new.sock");
  ASSERT_TRUE(reply);
  // The reply comes back as herdr wrote it, even though it names no pane: the runner does not
  // judge whether a focus was confirmed.
  EXPECT_EQ(*reply, R"({"result":{}})");
  EXPECT_EQ(fake.calls(), std::vector<std::string>{"pane focus p 1"});
  EXPECT_EQ(fake.lines("sockets"), std::vector<std::string>{"/new.sock"});
  EXPECT_TRUE(std::filesystem::is_empty(directory / "tmp"));
}

}  // namespace runnerTests
}  // namespace
}  // namespace vessamire
