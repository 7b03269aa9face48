/*
 * Checks how a snapshot of the room is saved as a JSON file and read back as live, stale, not
 * running or unreadable. The encoded bytes must match a stored sample exactly, and the file is
 * always called room.json inside the data directory. Reading takes the current time as an
 * argument, and the distance from the time of writing decides between live and stale. The tests
 * therefore need no real clock, and their files go into temporary directories.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Awareness/RoomSnapshotFile.h"
#include "Foundation/JsonCoding.h"
#include "Platform/Files.h"
#include "RoomSnapshotSamples.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomSnapshotFileTests {

using testing::sampleBytes;
using testing::sampleSnapshot;
using testing::TemporaryDirectory;

// The moment the sample was written; the tests add an age to it to get the time of reading.
const Time writtenAt = TimeBase::fromUnixSeconds(testing::sampleWrittenAtUnix);

// The sample file with one change made to its JSON.
template <class Change>
std::string sampleChanged(Change change) {
  Json value = *json::parse(sampleBytes);
  change(value);
  // Written compactly and with escaped slashes, like the sample itself, so that the change made is
  // what the reader meets.
  return json::write(value, {.pretty = false, .escapeSlashes = true});
}

// Turns a reading into text for comparisons and failure messages. The visitor needs an overload
// for every alternative, so adding a kind of reading breaks the build until it is named here. Ages
// come out with six decimals: 90 becomes "stale(90.000000)".
std::string describe(const RoomSnapshotFile::Reading& reading) {
  struct Describe {
    std::string operator()(const RoomSnapshotFile::Reading::Live&) const { return "live"; }
    std::string operator()(const RoomSnapshotFile::Reading::Stale& stale) const {
      return "stale(" + std::to_string(stale.age) + ")";
    }
    std::string operator()(const RoomSnapshotFile::Reading::NotRunning&) const { return "notRunning"; }
    std::string operator()(const RoomSnapshotFile::Reading::Unreadable&) const { return "unreadable"; }
  };
  return std::visit(Describe{}, reading.value);
}

TEST(RoomSnapshotFile, WritesCompactSortedJsonWithEscapedSlashes) {
  EXPECT_EQ(RoomSnapshotFile::encode(sampleSnapshot()), sampleBytes);
  TemporaryDirectory home;
  // Neither folder exists yet, so writing has to create the whole path.
  const std::string data = home / "nested/data";
  ASSERT_TRUE(RoomSnapshotFile::write(sampleSnapshot(), data));
  EXPECT_EQ(RoomSnapshotFile::url(data), data + "/room.json");
  EXPECT_EQ(platform::readFile(data + "/room.json"), sampleBytes);
}

TEST(RoomSnapshotFile, WritesEmptyArraysForAnEmptyRoom) {
  const auto empty = RoomSnapshot::build({1, 1}, {}, RoomSnapshot::Resident::standard(), {}, {}, {0, 0},
                                         RoomLighting::Phase::day, "s", TimeBase::fromUnixSeconds(10));
  // The keys are sorted, empty lists are still written, and a whole number such as the time 10 has
  // no decimal point.
  EXPECT_EQ(RoomSnapshotFile::encode(empty),
            R"({"grid":{"columns":1,"rows":1},"guardians":[],"light":"day","offstage":[],"pieces":[],)"
            R"("resident":{"character":"frog","facing":"front-right","position":{"column":2.15,"row":2.75},)"
            R"("spot":"laptop","tile":{"column":2,"row":2}},"salt":"s","schemaVersion":1,)"
            R"("visitors":{"earlier":0,"here":0},"writtenAt":10})");
  auto withOffstage = empty;
  // The first process has no start time, so its startedAt key is left out rather than written as
  // null.
  withOffstage.offstage = {{5, std::nullopt}, {6, 1.25}};
  const auto bytes = RoomSnapshotFile::encode(withOffstage);
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"("offstage":[{"pid":5},{"pid":6,"startedAt":1.25}])"), std::string::npos) << *bytes;
}

TEST(RoomSnapshotFile, ReadsBackWhatItWrote) {
  TemporaryDirectory data;
  ASSERT_TRUE(RoomSnapshotFile::write(sampleSnapshot(), data.path()));
  const auto reading = RoomSnapshotFile::read(data.path(), writtenAt + 1);
  ASSERT_NE(reading.snapshot(), nullptr) << describe(reading);
  EXPECT_EQ(*reading.snapshot(), sampleSnapshot());
}

TEST(RoomSnapshotFile, DecodesByVersionAndAge) {
  struct Case {
    std::string name;
    std::string bytes;
    double age;
    std::string reading;
  };
  // One bad field makes the whole file unreadable, even deep inside a single guardian or piece.
  // The age limits differ at their ends: 90 seconds old is already stale, while 90 seconds in the
  // future is still live and only 91 is stale. A small lead of the writer's clock is thus
  // tolerated.
  const std::vector<Case> cases = {
      {"zero bytes", "", 0, "unreadable"},
      {"not JSON", "{\"schemaVersion\":1", 0, "unreadable"},
      {"an array", "[1]", 0, "unreadable"},
      {"no schemaVersion", sampleChanged([](Json& v) { v.erase("schemaVersion"); }), 0, "unreadable"},
      {"schemaVersion 2", sampleChanged([](Json& v) { v["schemaVersion"] = 2; }), 0, "unreadable"},
      {"schemaVersion as text", sampleChanged([](Json& v) { v["schemaVersion"] = "1"; }), 0, "unreadable"},
      {"no light", sampleChanged([](Json& v) { v.erase("light"); }), 0, "unreadable"},
      {"a mistyped guardian", sampleChanged([](Json& v) { v["guardians"][0]["workingSubAgents"] = "2"; }), 0,
       "unreadable"},
      {"an unknown facing", sampleChanged([](Json& v) { v["pieces"][0]["facing"] = "up"; }), 0, "unreadable"},
      {"89.9 s old", sampleBytes, 89.9, "live"},
      {"90 s old", sampleBytes, 90, "stale(90.000000)"},
      {"600 s old", sampleBytes, 600, "stale(600.000000)"},
      {"10 s in the future", sampleBytes, -10, "live"},
      {"90 s in the future", sampleBytes, -90, "live"},
      {"91 s in the future", sampleBytes, -91, "stale(-91.000000)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(RoomSnapshotFile::decode(c.bytes, writtenAt + c.age)), c.reading) << c.name;
  }
  EXPECT_EQ(RoomSnapshotFile::decode(sampleBytes, writtenAt + 600), RoomSnapshotFile::Reading::stale(600));
}

TEST(RoomSnapshotFile, ReadsSlashesInEitherForm) {
  std::string plain = sampleBytes;
  // The sample has to contain an escaped slash; otherwise find gives npos and replace throws
  // std::out_of_range.
  plain.replace(plain.find("\\/"), 2, "/");
  const auto reading = RoomSnapshotFile::decode(plain, writtenAt);
  ASSERT_NE(reading.snapshot(), nullptr);
  EXPECT_EQ(reading.snapshot()->pieces.at(0).name, "Poster/Print");
}

TEST(RoomSnapshotFile, NoFileIsNotRunningAndRemoveIgnoresFailures) {
  TemporaryDirectory data;
  EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::notRunning());
  EXPECT_EQ(RoomSnapshotFile::read(data / "missing", writtenAt), RoomSnapshotFile::Reading::notRunning());
  // The link exists but its target does not, so opening it fails like a missing file and must give
  // the same reading.
  ASSERT_EQ(::symlink((data / "nowhere").c_str(), (data / "room.json").c_str()), 0);
  EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::notRunning());
  RoomSnapshotFile::remove(data.path());
  ASSERT_TRUE(RoomSnapshotFile::write(sampleSnapshot(), data.path()));
  EXPECT_NE(RoomSnapshotFile::read(data.path(), writtenAt).snapshot(), nullptr);
  RoomSnapshotFile::remove(data.path());
  EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::notRunning());
  // The first of these calls finds no file and the second not even a directory; both must return
  // quietly.
  RoomSnapshotFile::remove(data.path());
  RoomSnapshotFile::remove(data / "missing");
}

// Opening a FIFO that nobody writes to, or reading a device, would block
// lumbra-mcp (and the agent waiting for its answer) for good.
TEST(RoomSnapshotFile, OnlyARegularFileOfBoundedSizeIsRead) {
  {
    TemporaryDirectory data;
    // Each block uses a directory of its own, because room.json is a different kind of thing in
    // each.
    ASSERT_EQ(::mkfifo((data / "room.json").c_str(), 0600), 0);
    EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::unreadable());
  }
  {
    TemporaryDirectory data;
    // The link leads to a device that never ends, so the check has to look at the target and not
    // at the link.
    ASSERT_EQ(::symlink("/dev/zero", (data / "room.json").c_str()), 0);
    EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::unreadable());
  }
  {
    TemporaryDirectory data;
    // Writing a file below it makes room.json itself a directory.
    data.write("room.json/inside", "x");
    EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::unreadable());
  }
  {
    TemporaryDirectory data;
    data.write("room.json", sampleBytes);
    RoomSnapshotFile::Limits limits;
    // The limit is inclusive: a file of exactly this many bytes is read, and with a limit one byte
    // lower it is unreadable.
    limits.fileBytes = sampleBytes.size();
    EXPECT_NE(RoomSnapshotFile::read(data.path(), writtenAt, limits).snapshot(), nullptr);
    limits.fileBytes = sampleBytes.size() - 1;
    EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt, limits), RoomSnapshotFile::Reading::unreadable());
  }
  {
    TemporaryDirectory data;
    // Spaces after the value are valid JSON, so the content would still parse; the size alone
    // makes the file unreadable. It exceeds the standard limit by the length of the sample.
    data.write("room.json", sampleBytes + std::string(RoomSnapshotFile::Limits::standard.fileBytes, ' '));
    EXPECT_EQ(RoomSnapshotFile::read(data.path(), writtenAt), RoomSnapshotFile::Reading::unreadable());
  }
}

TEST(RoomSnapshotFile, AFailedWriteLeavesTheEarlierFile) {
  TemporaryDirectory data;
  ASSERT_TRUE(RoomSnapshotFile::write(sampleSnapshot(), data.path()));
  auto broken = sampleSnapshot();
  // JSON has no way to write NaN or infinity, so a snapshot holding one cannot be encoded.
  broken.guardians.at(0).position.column = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RoomSnapshotFile::encode(broken), std::nullopt);
  const auto refused = RoomSnapshotFile::write(broken, data.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, RoomSnapshotFile::WriteFailure::Step::encoding);
  broken = sampleSnapshot();
  broken.writtenAt = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoomSnapshotFile::encode(broken), std::nullopt);
  // The refused write stopped at the encoding step, so the bytes of the first write are still
  // there.
  EXPECT_EQ(platform::readFile(data / "room.json"), sampleBytes);

  // A plain file stands where a folder is needed, so the data directory cannot be created and the
  // failure names that step, although the snapshot itself can be encoded.
  const std::string notADirectory = data.write("plain", "x");
  const auto failed = RoomSnapshotFile::write(sampleSnapshot(), notADirectory + "/data");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().step, RoomSnapshotFile::WriteFailure::Step::directory);
}

}  // namespace roomSnapshotFileTests
}  // namespace
}  // namespace vessamire
