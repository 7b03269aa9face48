/*
 * Runs the store of lifecycle reports against real temporary directories.
 * LifecycleReportFile::write keeps one file per agent and session in the lifecycle directory,
 * guarded by a lock file beside it, and read returns the valid reports found there. The tests
 * follow a report through both, then put obstacles in the way: links, pipes, held locks, oversized
 * or misnamed files, foreign owners. After a refused write they mostly check the exact failure
 * step and error code, and often also that earlier content is intact and no temporary file is
 * left.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "Lifecycle/LifecycleReportFile.h"
#include "LifecycleReports.h"
#include "Platform/FileLock.h"
#include "Platform/Files.h"
#include "Platform/PrivateFiles.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace reportFileTests {

using testing::TemporaryDirectory;
namespace fs = std::filesystem;

LifecycleReport report(std::string session, LifecycleEvent event, Time observedAt, AgentKind agent = AgentKind::claudeCode,
                       std::string directory = "/w") {
  return testing::lifecycleReport(std::move(session), event, observedAt, agent, std::move(directory));
}

// Sorted because directory_iterator promises no order. Lock files and leftover temporary files are
// listed too, which is what the callers want to see.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string lifecycle(const TemporaryDirectory& data) { return LifecycleReportFile::directory(data.path()); }

// Gives the raw bytes, so a test can check the encoding itself and not just what read makes of it.
// The report must have been written before, as the result is dereferenced unchecked.
std::string stored(const TemporaryDirectory& data, const LifecycleReport& value) {
  return *platform::readFile(lifecycle(data) + "/" + LifecycleReportFile::fileName(value.agent, value.nativeSessionID));
}

TEST(ReportFileNames, EncodeTheSessionInUrlSafeBase64) {
  const std::vector<std::tuple<AgentKind, std::string, std::string>> cases = {
      {AgentKind::claudeCode, "abc", "claudeCode-YWJj.json"}, {AgentKind::codex, "ab", "codex-YWI=.json"},
      {AgentKind::codex, "a", "codex-YQ==.json"},             {AgentKind::claudeCode, "???", "claudeCode-Pz8_.json"},
      {AgentKind::claudeCode, "~~~", "claudeCode-fn5-.json"}, {AgentKind::claudeCode, "", "claudeCode-.json"},
      {AgentKind::codex, "é", "codex-w6k=.json"},
  };
  for (const auto& [agent, session, expected] : cases) {
    EXPECT_EQ(LifecycleReportFile::fileName(agent, session), expected) << session;
  }
  EXPECT_EQ(LifecycleReportFile::directory("/d"), "/d/lifecycle");
}

TEST(ReportFile, StoresCompactJsonInDeclaredOrderInPrivateFiles) {
  TemporaryDirectory data;
  // A umask of 0 takes no bits away, so the modes 0700 and 0600 checked below must come from the
  // writing code and not from the environment of the test.
  testing::ScopedUmask open(0);
  LifecycleReport value = report("abc", LifecycleEvent::stop, 12.5);
  value.process = ProcessReference{7, std::nullopt};
  const auto written = LifecycleReportFile::write(value, data.path());
  ASSERT_TRUE(written.hasValue());
  EXPECT_EQ(*written, LifecycleReportFile::WriteOutcome::stored);
  // Slashes are escaped, and fields without a value, here the start time, the terminal and the
  // effective status, are left out instead of being written as null.
  EXPECT_EQ(stored(data, value), R"({"id":")" + value.id.uppercasedText() +
                                     R"(","agent":"claudeCode","nativeSessionID":"abc","workingDirectory":"\/w",)"
                                     R"("event":"Stop","observedAt":12.5,"process":{"pid":7}})");
  // The lock file stays behind after the write on purpose of the expected list; a temporary file
  // would show up as a third name.
  EXPECT_EQ(entries(lifecycle(data)), (std::vector<std::string>{"claudeCode-YWJj.json", "claudeCode-YWJj.json.lock"}));
  EXPECT_EQ(platform::permissionsOf(lifecycle(data)), 0700u);
  EXPECT_EQ(platform::permissionsOf(lifecycle(data) + "/claudeCode-YWJj.json"), 0600u);
  EXPECT_EQ(platform::permissionsOf(lifecycle(data) + "/claudeCode-YWJj.json.lock"), 0600u);
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{value});
}

TEST(ReportFile, KeepsTheLaterObservation) {
  TemporaryDirectory data;
  const auto later = report("s", LifecycleEvent::stop, 20, AgentKind::codex, "/later");
  const auto earlier = report("s", LifecycleEvent::preToolUse, 10, AgentKind::codex, "/earlier");
  ASSERT_TRUE(LifecycleReportFile::write(later, data.path()).hasValue());
  // Losing against a newer stored report is a success with its own outcome, not a failure: 10
  // comes after 20 was stored, and the file is left as it is.
  const auto outcome = LifecycleReportFile::write(earlier, data.path());
  ASSERT_TRUE(outcome.hasValue());
  EXPECT_EQ(*outcome, LifecycleReportFile::WriteOutcome::keptNewer);
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{later});

  // At equal times the report written last wins, so only a strictly later stored observation holds
  // a write back.
  const auto sameTime = report("s", LifecycleEvent::sessionEnd, 20, AgentKind::codex, "/same");
  ASSERT_TRUE(LifecycleReportFile::write(sameTime, data.path()).hasValue());
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{sameTime});
}

// The reports in before are written in order, then a compaction at time 2. The field effective is
// what the stored compaction must carry, and status what it must answer with.
struct CompactionCase {
  const char* label;
  std::vector<LifecycleReport> before;
  std::optional<SessionStatus> effective;
  SessionStatus status;
};

TEST(ReportFile, CompactionCarriesTheStoredStatusOver) {
  // The third case has two steps: preToolUse stores working, the compaction at 1 takes that over,
  // and the one at 2 must take it from the first compaction's effective status. Going by the event
  // alone would give idle, the status of a compaction with nothing stored before it.
  const std::vector<CompactionCase> cases = {
      {"over a permission request", {report("s", LifecycleEvent::permissionRequest, 1)}, SessionStatus::waitingForUser,
       SessionStatus::waitingForUser},
      {"without a stored report", {}, std::nullopt, SessionStatus::idle},
      {"over a compaction that was working",
       {report("s", LifecycleEvent::preToolUse, 0.5), report("s", LifecycleEvent::sessionCompacted, 1)},
       SessionStatus::working, SessionStatus::working},
      {"over an ended session", {report("s", LifecycleEvent::sessionEnd, 1)}, SessionStatus::ended, SessionStatus::ended},
  };
  for (const auto& c : cases) {
    // A new directory for each case, since all of them use session s and would otherwise find the
    // previous case's report.
    TemporaryDirectory data;
    for (const auto& before : c.before) ASSERT_TRUE(LifecycleReportFile::write(before, data.path()).hasValue());
    ASSERT_TRUE(LifecycleReportFile::write(report("s", LifecycleEvent::sessionCompacted, 2), data.path()).hasValue());
    const auto reports = LifecycleReportFile::read(data.path());
    ASSERT_EQ(reports.size(), 1u) << c.label;
    EXPECT_EQ(reports[0].event, LifecycleEvent::sessionCompacted) << c.label;
    EXPECT_EQ(reports[0].observedAt, 2) << c.label;
    EXPECT_EQ(reports[0].effectiveStatus, c.effective) << c.label;
    EXPECT_EQ(reports[0].status(), c.status) << c.label;
  }
  // Other events keep whatever effective status they carry.
  TemporaryDirectory data;
  ASSERT_TRUE(LifecycleReportFile::write(report("s", LifecycleEvent::permissionRequest, 1), data.path()).hasValue());
  ASSERT_TRUE(LifecycleReportFile::write(report("s", LifecycleEvent::stop, 2), data.path()).hasValue());
  EXPECT_EQ(LifecycleReportFile::read(data.path()).at(0).effectiveStatus, std::nullopt);
}

// A report whose encoding has exactly `size` bytes.
LifecycleReport reportOfSize(size_t size, Time observedAt) {
  LifecycleReport value = report("big", LifecycleEvent::stop, observedAt);
  // Measured with escaped slashes, as write encodes it. Each added letter takes one byte and needs
  // no escape, so the padded value comes out at exactly the size asked for, which must not be
  // smaller than the unpadded encoding.
  const size_t base = json::write(lifecycleReport::orderedJson(value), {.escapeSlashes = true}).size();
  value.workingDirectory += std::string(size - base, 'a');
  return value;
}

TEST(ReportFile, RefusesAnEncodingBeyondTheCap) {
  TemporaryDirectory data;
  const auto fits = reportOfSize(32'768, 1);
  ASSERT_TRUE(LifecycleReportFile::write(fits, data.path()).hasValue());
  const std::string before = stored(data, fits);
  EXPECT_EQ(before.size(), 32'768u);

  // One byte over the cap and observed later than the stored report, so nothing but its size keeps
  // it from replacing that one.
  const auto written = LifecycleReportFile::write(reportOfSize(32'769, 2), data.path());
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::tooLarge, EFBIG}));
  EXPECT_EQ(stored(data, fits), before);
  EXPECT_EQ(entries(lifecycle(data)).size(), 2u);
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{fits});
}

TEST(ReportFile, RefusesTimesJsonCannotHold) {
  TemporaryDirectory data;
  // JSON has no form for NaN or infinity. The first write fails on the observation time; for the
  // second that time is valid and the process start time is the bad one, so both fields are
  // covered.
  for (const double bad : {std::nan(""), HUGE_VAL}) {
    auto value = report("s", LifecycleEvent::stop, bad);
    const auto written = LifecycleReportFile::write(value, data.path());
    ASSERT_FALSE(written.hasValue());
    EXPECT_EQ(written.error().step, LifecycleReportFile::Failure::Step::encoding);
    value.observedAt = 1;
    value.process = ProcessReference{3, bad};
    EXPECT_FALSE(LifecycleReportFile::write(value, data.path()).hasValue());
  }
  EXPECT_TRUE(LifecycleReportFile::read(data.path()).empty());
}

TEST(ReportFile, FailsWhenTheDirectoryCannotBeMade) {
  TemporaryDirectory data;
  // A regular file stands in for the data directory, so the lifecycle directory below it cannot be
  // created and the error is ENOTDIR.
  const std::string file = data.write("plain", "x");
  const auto written = LifecycleReportFile::write(report("s", LifecycleEvent::stop, 1), file);
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::directory, ENOTDIR}));
}

TEST(ReportFile, RefusesALockFileThatIsALink) {
  TemporaryDirectory data;
  const auto value = report("abc", LifecycleEvent::stop, 1);
  ASSERT_TRUE(platform::createDirectories(lifecycle(data), 0700).hasValue());
  // The target exists and could be opened, so the write fails because the lock path is a link, not
  // because the link leads nowhere.
  const std::string elsewhere = data.write("elsewhere", "");
  ASSERT_TRUE(testing::makeSymbolicLink(elsewhere, lifecycle(data) + "/claudeCode-YWJj.json.lock"));
  const auto written = LifecycleReportFile::write(value, data.path());
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::lockFile, EACCES}));
}

// Nothing may leave a hook waiting: a pipe planted where the lock file
// belongs has no reader, and opening it to write must not wait for one.
TEST(ReportFile, RefusesALockFileThatIsAPipeWithoutWaiting) {
  TemporaryDirectory data;
  ASSERT_TRUE(platform::createDirectories(lifecycle(data), 0700).hasValue());
  ASSERT_EQ(::mkfifo((lifecycle(data) + "/claudeCode-YWJj.json.lock").c_str(), 0600), 0);
  const auto written = LifecycleReportFile::write(report("abc", LifecycleEvent::stop, 1), data.path());
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::lockFile, EACCES}));
  EXPECT_EQ(entries(lifecycle(data)), std::vector<std::string>{"claudeCode-YWJj.json.lock"});
}

// The rename cannot replace a directory standing at the report's path: the
// write fails with EIO, removes its temporary file and releases the lock.
TEST(ReportFile, CleansUpWhenTheReplacementFails) {
  TemporaryDirectory data;
  const auto value = report("abc", LifecycleEvent::stop, 1);
  const std::string blocking = lifecycle(data) + "/claudeCode-YWJj.json";
  data.write("lifecycle/claudeCode-YWJj.json/inside", "x");
  // Sets the mode that write itself gives this directory, as the helper created it here.
  ASSERT_TRUE(testing::changeMode(lifecycle(data), 0700));
  const auto written = LifecycleReportFile::write(value, data.path());
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::writing, EIO}));
  EXPECT_EQ(entries(lifecycle(data)), (std::vector<std::string>{"claudeCode-YWJj.json", "claudeCode-YWJj.json.lock"}));
  EXPECT_EQ(platform::readFile(blocking + "/inside"), "x");

  fs::remove_all(blocking);
  // With a wait of 0 the write cannot sit out a lock that the failed attempt left behind, so its
  // success shows that the lock was released.
  const LifecycleReportFile::Limits noWait{.maximumFileBytes = 32'768, .lockTiming = {.wait = 0, .retryEvery = 0.005}};
  ASSERT_TRUE(LifecycleReportFile::write(value, data.path(), noWait).hasValue());
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{value});
}

TEST(ReportFile, GivesUpWhenTheLockIsHeldPastTheWait) {
  TemporaryDirectory data;
  const auto first = report("abc", LifecycleEvent::stop, 1);
  ASSERT_TRUE(LifecycleReportFile::write(first, data.path()).hasValue());
  const std::string before = stored(data, first);
  // Allows a few retries, one each 5 ms within 20 ms, instead of the standard full second.
  const LifecycleReportFile::Limits shortWait{.maximumFileBytes = 32'768, .lockTiming = {.wait = 0.02, .retryEvery = 0.005}};
  {
    // Held in the same process as the write below, so the test relies on the lock also excluding a
    // second holder within one process. It ends with the block, and the write after it gets
    // through.
    auto held = platform::FileLock::acquire(lifecycle(data) + "/claudeCode-YWJj.json.lock",
                                            platform::FileLock::Timing::standard);
    ASSERT_TRUE(held.hasValue());
    const auto written = LifecycleReportFile::write(report("abc", LifecycleEvent::sessionEnd, 2), data.path(), shortWait);
    ASSERT_FALSE(written.hasValue());
    EXPECT_EQ(written.error(), (LifecycleReportFile::Failure{LifecycleReportFile::Failure::Step::lock, EWOULDBLOCK}));
    EXPECT_EQ(stored(data, first), before);
    EXPECT_EQ(entries(lifecycle(data)).size(), 2u);
    // Another session's lock is not in the way.
    EXPECT_TRUE(LifecycleReportFile::write(report("other", LifecycleEvent::stop, 2), data.path(), shortWait).hasValue());
  }
  const auto after = report("abc", LifecycleEvent::sessionEnd, 3);
  ASSERT_TRUE(LifecycleReportFile::write(after, data.path(), shortWait).hasValue());
  // The other session's report, observed at 2, is in the directory as well; reports come oldest
  // first, so the one observed at 3 is last.
  EXPECT_EQ(LifecycleReportFile::read(data.path()).back(), after);
}

TEST(ReportFile, StandardLimitsAreTheDocumentedOnes) {
  EXPECT_EQ(LifecycleReportFile::Limits::standard.maximumFileBytes, 32'768u);
  EXPECT_EQ(LifecycleReportFile::Limits::standard.lockTiming.wait, 1.0);
  EXPECT_EQ(LifecycleReportFile::Limits::standard.lockTiming.retryEvery, 0.005);
}

TEST(PrivateFile, HasItsFinalModeBeforeAnyByteIsWritten) {
  TemporaryDirectory directory;
  // The mask 0277 is the telling one: a file created with 0600 under it would end up as 0400. The
  // mode therefore has to be set explicitly, and the empty file shows that this happens before any
  // content is in it.
  for (const unsigned mask : {0u, 022u, 0277u}) {
    testing::ScopedUmask umask(mask);
    const std::string path = directory / ("t" + std::to_string(mask));
    auto file = platform::PrivateFile::create(path, 0600);
    ASSERT_TRUE(file.hasValue());
    EXPECT_EQ(platform::permissionsOf(path), 0600u) << mask;
    EXPECT_EQ(fs::file_size(path), 0u);
    ASSERT_TRUE(file->write("bytes").hasValue());
    ASSERT_TRUE(file->moveTo(path + ".final").hasValue());
    EXPECT_EQ(platform::permissionsOf(path + ".final"), 0600u) << mask;
    EXPECT_EQ(platform::readFile(path + ".final"), "bytes");
  }
}

TEST(PrivateFile, IsExclusiveAndRemovedWhenNotMoved) {
  TemporaryDirectory directory;
  const std::string path = directory / "t";
  {
    auto file = platform::PrivateFile::create(path, 0600);
    ASSERT_TRUE(file.hasValue());
    // Creation is exclusive: an existing file gives EEXIST and is neither opened nor emptied. The
    // first file is never moved, so the end of the block removes it together with its partial
    // content.
    const auto again = platform::PrivateFile::create(path, 0600);
    ASSERT_FALSE(again.hasValue());
    EXPECT_EQ(again.error().code, EEXIST);
    ASSERT_TRUE(file->write("partial").hasValue());
  }
  EXPECT_FALSE(fs::exists(path));
}

// Files the reader must pass over, each planted beside one valid report.
TEST(ReportReader, SkipsEverythingButValidReportsUnderTheirOwnNames) {
  TemporaryDirectory data;
  const auto valid = report("abc", LifecycleEvent::stop, 5);
  ASSERT_TRUE(LifecycleReportFile::write(valid, data.path()).hasValue());
  const std::string folder = lifecycle(data);
  // These bytes are a valid report for session abc of Claude Code. Planted under other names, they
  // check that the name must match the agent and session inside.
  const std::string bytes = stored(data, valid);

  data.write("lifecycle/claudeCode-b3RoZXI=.json", bytes);                  // another session's name
  data.write("lifecycle/codex-YWJj.json", bytes);                           // another agent's name
  ASSERT_TRUE(testing::makeSymbolicLink(folder + "/claudeCode-YWJj.json", folder + "/claudeCode-bGluaw==.json"));
  fs::create_directory(folder + "/claudeCode-ZGly.json");                   // a directory
  // Over the 32,768 bytes a report may have.
  data.write("lifecycle/claudeCode-Ymln.json", std::string(40'000, ' '));   // oversized
  data.write("lifecycle/claudeCode-bm90.json", "not json");
  data.write("lifecycle/.json", bytes);
  data.write("lifecycle/." + UUID::random().uppercasedText() + ".tmp", bytes);
  data.write("lifecycle/claudeCode-YWJj.json.bak", bytes);
  // Name and contents agree here, yet the reader must pass it over: openCode is also the agent for
  // which normalizing a hook input gives no report.
  auto openCode = report("oc", LifecycleEvent::stop, 6, AgentKind::openCode);
  data.write("lifecycle/" + LifecycleReportFile::fileName(AgentKind::openCode, "oc"),
             json::write(lifecycleReport::orderedJson(openCode)));

  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{valid});
}

TEST(ReportReader, ReturnsReportsOldestFirst) {
  TemporaryDirectory data;
  // Times are chosen so that neither the order of writing, a b c, nor the order of file names, a c
  // b, matches the expected b c a.
  const auto a = report("a", LifecycleEvent::stop, 30);
  const auto b = report("b", LifecycleEvent::stop, 10, AgentKind::codex);
  const auto c = report("c", LifecycleEvent::stop, 20);
  for (const auto& value : {a, b, c}) ASSERT_TRUE(LifecycleReportFile::write(value, data.path()).hasValue());
  EXPECT_EQ(LifecycleReportFile::read(data.path()), (std::vector<LifecycleReport>{b, c, a}));
}

TEST(ReportReader, FindsNothingWithoutALifecycleDirectory) {
  TemporaryDirectory data;
  EXPECT_TRUE(LifecycleReportFile::read(data.path()).empty());
  EXPECT_TRUE(LifecycleReportFile::read(data / "missing").empty());
}

// A report another user could plant would steer the app to a kitty listen
// address of that user's choosing.
TEST(ReportReader, IgnoresADirectoryOthersMayWriteTo) {
  // Covers write permission for the group, for others and for both. With 0750 the group may still
  // read and enter, and the same file is accepted again, so ignoring the directory did not remove
  // it.
  for (const unsigned mode : {0770u, 0702u, 0777u}) {
    TemporaryDirectory data;
    const auto valid = report("abc", LifecycleEvent::stop, 5);
    ASSERT_TRUE(LifecycleReportFile::write(valid, data.path()).hasValue());
    ASSERT_TRUE(testing::changeMode(lifecycle(data), mode));
    EXPECT_TRUE(LifecycleReportFile::read(data.path()).empty()) << std::oct << mode;
    ASSERT_TRUE(testing::changeMode(lifecycle(data), 0750));
    EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{valid});
  }
}

TEST(ReportReader, IgnoresFilesAndDirectoriesOfAnotherUser) {
  if (!testing::isSuperUser()) GTEST_SKIP() << "changing owners needs root";
  TemporaryDirectory data;
  const auto mine = report("abc", LifecycleEvent::stop, 5);
  const auto planted = report("xyz", LifecycleEvent::stop, 6);
  ASSERT_TRUE(LifecycleReportFile::write(mine, data.path()).hasValue());
  ASSERT_TRUE(LifecycleReportFile::write(planted, data.path()).hasValue());
  // The new owner only has to differ from the user running the test, which is root at this point.
  ASSERT_TRUE(testing::changeOwner(lifecycle(data) + "/" + LifecycleReportFile::fileName(AgentKind::claudeCode, "xyz"), 65534));
  EXPECT_EQ(LifecycleReportFile::read(data.path()), std::vector<LifecycleReport>{mine});

  // The first report still belongs to the test's user, but a directory owned by someone else rules
  // out everything in it.
  ASSERT_TRUE(testing::changeOwner(lifecycle(data), 65534));
  EXPECT_TRUE(LifecycleReportFile::read(data.path()).empty());
}

}  // namespace reportFileTests
}  // namespace
}  // namespace vessamire
