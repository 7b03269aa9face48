// Claude Code's per-process session records: where they lie, and which
// records name a session for which process.
#include <gtest/gtest.h>

#include "Jump/ClaudeSessionRecord.h"
#include "Platform/FileStatus.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeSessionRecordTests {

// Upper-case letters make the tests fail if a lookup changes the case of the identifier.
constexpr const char* uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Both values go into the JSON as given, without quotes added, so a caller can write a number, a
// string or a boolean in either place.
std::string record(std::string_view pid, std::string_view sessionID) {
  return std::string(R"({"pid":)") + std::string(pid) + R"(,"sessionId":)" + std::string(sessionID) +
         R"(,"cwd":"/w","startedAt":1700000000000})";
}

TEST(ClaudeSessionRecordTest, Location) {
  EXPECT_EQ(ClaudeSessionRecord::directory({}, "/home/ann"), "/home/ann/.claude/sessions");
  // An empty variable counts as unset and falls back to the home directory. When it has a value,
  // the home directory plays no part, and one trailing slash is not doubled.
  EXPECT_EQ(ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", ""}}, "/home/ann"), "/home/ann/.claude/sessions");
  EXPECT_EQ(ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", "/etc/claude"}}, "/home/ann"), "/etc/claude/sessions");
  EXPECT_EQ(ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", "/etc/claude/"}}, "/"), "/etc/claude/sessions");
  EXPECT_EQ(ClaudeSessionRecord::directory({}, "/"), "/.claude/sessions");
  EXPECT_EQ(ClaudeSessionRecord::url(4242, "/home/ann/.claude/sessions"), "/home/ann/.claude/sessions/4242.json");
}

struct RecordCase {
  const char* label;
  std::string bytes;
  // Together with startedAt this decides whether the record is stale. If either is empty, the
  // comparison is skipped and the record accepted.
  std::optional<Time> modifiedAt;
  std::optional<Time> startedAt;
  std::optional<std::string> expected;
};

TEST(ClaudeSessionRecordTest, WhichRecordsNameASession) {
  const std::string quoted = std::string("\"") + uuid + "\"";
  // The wrapping pid is 2^32 + 4242 = 4294971538, which would pass for 4242 if it were cut to 32
  // bits before comparing. Fractions are cut first, so 4242.9 does match. On times, 99 against a
  // start of 100 is refused, while equal times are accepted.
  const std::vector<RecordCase> cases = {
      {"plain record, letter case kept", record("4242", quoted), std::nullopt, std::nullopt, uuid},
      {"fraction cut to its integer part", record("4242.9", quoted), std::nullopt, std::nullopt, uuid},
      {"exponent form", record("4.242e3", quoted), std::nullopt, std::nullopt, uuid},
      {"another pid", record("4243", quoted), std::nullopt, std::nullopt, std::nullopt},
      {"pid wrapping past 32 bits", record("4294971538", quoted), std::nullopt, std::nullopt, std::nullopt},
      {"huge pid", record("1e300", quoted), std::nullopt, std::nullopt, std::nullopt},
      {"pid as a string of digits", record("\"4242\"", quoted), std::nullopt, std::nullopt, std::nullopt},
      {"pid as a boolean", record("true", quoted), std::nullopt, std::nullopt, std::nullopt},
      {"session id not a UUID", record("4242", "\"latest\""), std::nullopt, std::nullopt, std::nullopt},
      {"session id not a string", record("4242", "12"), std::nullopt, std::nullopt, std::nullopt},
      {"session id missing", R"({"pid":4242})", std::nullopt, std::nullopt, std::nullopt},
      {"braced UUID", record("4242", std::string("\"{") + uuid + "}\""), std::nullopt, std::nullopt, std::nullopt},
      {"modified before the process started", record("4242", quoted), 99.0, 100.0, std::nullopt},
      {"modified as the process started", record("4242", quoted), 100.0, 100.0, uuid},
      {"no modification time", record("4242", quoted), std::nullopt, 100.0, uuid},
      {"no start time", record("4242", quoted), 99.0, std::nullopt, uuid},
      {"an array", "[" + record("4242", quoted) + "]", std::nullopt, std::nullopt, std::nullopt},
      {"not JSON", "pid=4242", std::nullopt, std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClaudeSessionRecord::sessionID(c.bytes, 4242, c.modifiedAt, c.startedAt), c.expected) << c.label;
  }
}

TEST(ClaudeSessionRecordTest, SizeLimitIsInclusive) {
  const std::string base = R"({"pid":7,"sessionId":")" + std::string(uuid) + R"(","pad":")";
  const std::string tail = "\"}";
  // The padding fills whatever base and tail leave over, so the record is exactly maximumSize
  // bytes long and still valid JSON.
  std::string exact = base + std::string(ClaudeSessionRecord::maximumSize - base.size() - tail.size(), 'x') + tail;
  // Pins the constant to 65,536 as well; the padding alone would follow it to another value.
  ASSERT_EQ(exact.size(), 65'536u);
  EXPECT_EQ(ClaudeSessionRecord::sessionID(exact, 7, std::nullopt, std::nullopt), uuid);
  // The extra byte lands inside the padding string, so the JSON stays valid and size is the one
  // reason left to refuse it.
  exact.insert(base.size(), "x");
  ASSERT_EQ(exact.size(), 65'537u);
  EXPECT_EQ(ClaudeSessionRecord::sessionID(exact, 7, std::nullopt, std::nullopt), std::nullopt);
}

TEST(ClaudeSessionRecordTest, ARecordWrittenForThisProcessReadsBack) {
  testing::TemporaryDirectory config;
  // The home directory given here doesn't matter, since the variable has a value.
  const auto directory = ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", config.path()}}, "/nonexistent");
  // Uses the running test's own pid, so that the platform can report a real start time for it.
  const int32_t pid = platform::currentProcessID();
  const auto path = config.write("sessions/" + std::to_string(pid) + ".json", record(std::to_string(pid), std::string("\"") + uuid + "\""));
  // The record was written by hand to a path spelled out above; this confirms that url looks in
  // the same place before anything is read.
  ASSERT_EQ(ClaudeSessionRecord::url(pid, directory), path);

  const auto bytes = platform::readFile(path, ClaudeSessionRecord::maximumSize);
  const auto status = FileStatus::of(path, true);
  const auto started = platform::processStartTime(pid);
  // All three are dereferenced below, so the test has to stop here if one is missing.
  ASSERT_TRUE(bytes && status && started);
  // The nanoseconds must be kept. For a process started at 100.4 and a record written at 100.7,
  // whole seconds would give 100, which is before the start, and the record would be refused.
  const Time modified = TimeBase::fromUnixSeconds(static_cast<double>(status->modified.seconds) +
                                                  static_cast<double>(status->modified.nanoseconds) / 1e9);
  // The start time arrives in Unix seconds and goes through the same conversion as the
  // modification time, since the two are compared directly.
  EXPECT_EQ(ClaudeSessionRecord::sessionID(*bytes, pid, modified, TimeBase::fromUnixSeconds(*started)), uuid);
  // The same record seen by a process that started after it was written:
  // left by an earlier process with the pid.
  EXPECT_EQ(ClaudeSessionRecord::sessionID(*bytes, pid, modified, modified + 1), std::nullopt);
}

}  // namespace claudeSessionRecordTests
}  // namespace
}  // namespace vessamire
