// The streamer's parts stepped directly: the input watch's reads, the write
// step's generations, the line's texts and the main loop's hand-over.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "MainLoop.h"
#include "StreamLine.h"
#include "Streamer.h"

namespace lumbra {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace streamerPartsTests {

// Scripted reads: each entry is a count to return, or -errno.
std::deque<long> scriptedReads;
// Has the shape of read, so drainInput can call it in place of the real one. For example, -EINTR
// sets errno to EINTR and returns -1. A script needs an entry for each read made, as front() on an
// empty queue is undefined.
long scriptedRead(int, void*, unsigned long) {
  const long next = scriptedReads.front();
  scriptedReads.pop_front();
  if (next >= 0) return next;
  errno = static_cast<int>(-next);
  return -1;
}

// The count left over shows how many reads were made. An interruption is retried at once, so
// {-EINTR, -EINTR, 3} is used up. EAGAIN keeps the watch but stops reading, which leaves the 7,
// while EIO ends the watch and leaves it too.
TEST(StreamerInput, ReadsAgainAfterAnInterruption) {
  const struct {
    const char* name;
    std::deque<long> reads;
    InputStep step;
    size_t left;
  } cases[] = {
      {"bytes", {12}, InputStep::keepWatching, 0},
      {"end of input", {0}, InputStep::ended, 0},
      {"interrupted, then bytes", {-EINTR, -EINTR, 3}, InputStep::keepWatching, 0},
      {"interrupted, then end of input", {-EINTR, 0}, InputStep::ended, 0},
      {"would block", {-EAGAIN, 7}, InputStep::keepWatching, 1},
      {"failed", {-EIO, 7}, InputStep::ended, 1},
      {"not open", {-EBADF}, InputStep::ended, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    scriptedReads = row.reads;
    EXPECT_EQ(drainInput(0, scriptedRead), row.step);
    EXPECT_EQ(scriptedReads.size(), row.left);
  }
}

// Globals, because recordLine and recordEnd are plain functions without captured state.
std::vector<std::string> written;
bool failWrites = false;
int endedWith = -1;
// Copies the line, since a view does not own its text.
bool recordLine(std::string_view line) {
  written.emplace_back(line);
  return !failWrites;
}
// Throwing keeps the promise of not returning while the test goes on; the caller catches the int.
[[noreturn]] void recordEnd(int status) {
  endedWith = status;
  throw status;  // stands for the process's end inside the test
}

// Puts the title into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters.
ReportParts titled(const char* title) { return ReportParts{.info = std::string("{\"Title\":\"") + title + "\"}"}; }

class StreamerWrites : public ::testing::Test {
 protected:
  // Each test gets a new fixture, but the globals outlive it and would carry over lines from the
  // test before.
  void SetUp() override {
    written.clear();
    failWrites = false;
    endedWith = -1;
  }
  MainLoop loop;
  // Declared after the loop it refers to, so it is built later and destroyed first.
  Streamer streamer{loop, Framework{}, Output{recordLine, recordEnd}};
};

TEST_F(StreamerWrites, DropsAnOlderReportOnceANewerOneWrote) {
  streamer.write(2, titled("Later"));
  streamer.write(1, titled("Earlier"));
  streamer.write(3, titled("Last"));
  EXPECT_EQ(written, (std::vector<std::string>{R"({"info":{"Title":"Later"},"isPlaying":false})",
                                               R"({"info":{"Title":"Last"},"isPlaying":false})"}));
}

// Generation 3 writes nothing because its line equals the last one, yet it must still count as the
// newest. Otherwise generation 2 would add "Stale" after it.
TEST_F(StreamerWrites, AnUnchangedNewerStateStillOutdatesOlderReports) {
  streamer.write(1, titled("Same"));
  streamer.write(3, titled("Same"));
  streamer.write(2, titled("Stale"));
  EXPECT_EQ(written, std::vector<std::string>{R"({"info":{"Title":"Same"},"isPlaying":false})"});
}

TEST_F(StreamerWrites, EndsWithStatusZeroWhenALineCannotBeWritten) {
  failWrites = true;
  EXPECT_THROW(streamer.write(1, titled("Lost")), int);
  EXPECT_EQ(endedWith, 0);
  // The line is remembered even though writing it failed.
  EXPECT_EQ(streamer.lastLine(), R"({"info":{"Title":"Lost"},"isPlaying":false})");
}

// The control character row gives its length, 4, so that the final zero byte is part of the text.
// Broken UTF-8 becomes U+FFFD: one for the lone C3, and three for the encoded surrogate ED A0 80,
// one for each byte.
TEST(StreamLine, WritesValidJSONTexts) {
  const struct {
    std::string_view text;
    std::string json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a/b \"q\" \\", R"("a/b \"q\" \\")"},
      {std::string_view("\n\t\x01\0", 4), R"("\n\t\u0001\u0000")"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xF0\x9F\x8E\xB5\""},
      {"bad \xC3 end \xED\xA0\x80", "\"bad \xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& row : cases) {
    std::string out;
    appendJSONString(out, row.text);
    EXPECT_EQ(out, row.json);
  }
}

TEST(StreamLine, EncodesStandardBase64) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("\xFB\xFF\xBF"), "+/+/");
}

// The entry without a key is skipped, and 1e300 * 1e300 overflows to infinity, which JSON cannot
// express, so the timestamp is left out. No entries give an empty result and not "{}".
TEST(StreamLine, TakesTheFirstOfARepeatedKey) {
  const LumbraEntry entries[] = {
      {"kMRMediaRemoteNowPlayingInfoTitle", {LUMBRA_VALUE_TEXT, "One", 3, 0, 0, 0}},
      {nullptr, {LUMBRA_VALUE_TEXT, "Nameless", 8, 0, 0, 0}},
      {"kMRMediaRemoteNowPlayingInfoTitle", {LUMBRA_VALUE_TEXT, "Two", 3, 0, 0, 0}},
      {"kMRMediaRemoteNowPlayingInfoTimestamp", {LUMBRA_VALUE_DATE, nullptr, 0, 1e300 * 1e300, 0, 0}},
  };
  EXPECT_EQ(infoObject(entries, 4), R"({"Title":"One"})");
  EXPECT_EQ(infoObject(entries, 0), std::nullopt);
  EXPECT_EQ(infoObject(nullptr, 0), std::nullopt);
}

TEST(MainLoop, RunsWorkHandedOverByOtherThreadsInOrder) {
  MainLoop loop;
  std::vector<int> ran;
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) loop.post([&ran, i] { ran.push_back(i); });
  });
  // Joining first means all 100 pieces are queued before the loop runs, so a single runOnce has to
  // run them all.
  other.join();
  loop.runOnce(std::chrono::seconds(5));
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST(MainLoop, RunsATimerOnlyWhenItIsDue) {
  MainLoop loop;
  bool fired = false;
  // Still pending in the second run below, where only the timer with no delay is due.
  loop.after(std::chrono::hours(1), [&] { fired = true; });
  loop.runOnce(std::chrono::milliseconds(0));
  EXPECT_FALSE(fired);
  loop.after(std::chrono::milliseconds(0), [&] { fired = true; });
  loop.runOnce(std::chrono::seconds(5));
  EXPECT_TRUE(fired);
}

}  // namespace streamerPartsTests
}  // namespace
}  // namespace lumbra
