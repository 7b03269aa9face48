/*
 * Runs the listener over small directory trees built in a temporary directory and compares what
 * each poll reports with exact activity ids and texts. The fixture holds the tree, a fixed wall
 * time and a factory for listeners; a test appends transcript lines, sets modification times by
 * hand and polls with a time counted from that wall time. Ids carry a line's byte offset and a
 * content block's index, so expected values are computed from the sizes of the lines written
 * before. A modification time has to be set after the append it belongs to, because writing
 * changes it.
 */
#include "Listeners/CursorTranscriptListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FileSystemFixtures.h"
#include "Platform/Clock.h"
#include "TemporaryDirectory.h"
#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorTranscriptListenerTests {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::describe;
using testing::setModificationTime;
namespace fs = std::filesystem;

// The closing newline is part of the result, so the size of one line is also the byte offset of
// the line appended after it. The time stands inside user_info and the query in its own tags, so a
// summary that shows only the query proves the rest was cut away.
std::string userLine(std::string_view stampText, std::string_view query) {
  return testing::line({{"role", "user"},
                        {"message",
                         {{"content",
                           {{{"type", "text"},
                             {"text", "<user_info>\nOS Version: linux\nToday is <timestamp>" + std::string(stampText) +
                                          "</timestamp>\n</user_info>\n<user_query>\n" + std::string(query) +
                                          "\n</user_query>"}}}}}}}) +
         "\n";
}

// 3:05 PM at one hour ahead of UTC is 14:05 UTC, the time the tests below expect for this line.
const std::string prompt = userLine("Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)", "fix the login bug");
// The tool use is the line's first content block, so its id ends in .0; the push adds a second
// activity whose id is the same with #codePushed behind it.
const std::string push =
    R"({"role":"assistant","message":{"content":[{"type":"tool_use","name":"Shell","input":{"command":"git push"}}]}})" "\n";

class CursorTranscriptListenerTest : public ::testing::Test {
 protected:
  // The home directory lies inside the tree's own file system root, so the search for working
  // directories does not depend on the machine that runs the tests.
  CursorTranscriptListenerTest() { fs::create_directories(home()); }

  // The default window of 1e12 seconds is so wide that no test file counts as old; tests about
  // skipping history pass 3600. The first clock stands still and the second reads wallSeconds
  // through the fixture, so a listener must not outlive the test that made it.
  CursorTranscriptListener make(double recentWindow = 1e12, std::string projects = "projects") {
    return CursorTranscriptListener(tree / projects, recentWindow, ToolCatalog::standard(), tree / "fs", home(),
                                    FileTailer::Clocks{[] { return 1000.0; }, [this] { return wallSeconds; }});
  }
  std::string home() const { return tree / "fs/Users/me"; }
  // Writes (appends) to a transcript below a project's transcripts directory.
  std::string append(std::string_view project, std::string_view relative, std::string_view bytes) const {
    // The result is the full path of the file, which tests hand on to setModificationTime and to
    // the listener's state lookup.
    return tree.append("projects/" + std::string(project) + "/agent-transcripts/" + std::string(relative), bytes);
  }
  // Polls get their time from here rather than from the running clock, so a wait of seconds or
  // hours takes no real time.
  Time now(double plus = 0) const { return TimeBase::fromUnixSeconds(unixNow + plus); }

  testing::TemporaryDirectory tree;
  // Cut to whole seconds so that it and the integer wallSeconds mean the same instant. wallSeconds
  // is initialised from this member and has to stay declared after it.
  double unixNow = std::floor(TimeBase::toUnixSeconds(platform::wallClockNow()));
  std::int64_t wallSeconds = static_cast<std::int64_t>(unixNow);
};

// A poll that finds no projects directory does not count as the first one, so the rule for old
// history still holds when the directory appears.
TEST_F(CursorTranscriptListenerTest, WaitsForTheProjectsDirectory) {
  auto listener = make(3600);
  EXPECT_THAT(listener.poll(now()), IsEmpty());
  EXPECT_FALSE(listener.hasPolled());

  // Seven hours is outside the window of 3600 seconds, so this conversation is skipped at first,
  // while c2, just written, is read.
  const auto old = append("p", "c1/c1.jsonl", prompt);
  setModificationTime(old, unixNow - 7 * 3600);
  append("p", "c2/c2.jsonl", prompt);
  // The first tailers still skip history older than the recent window.
  EXPECT_THAT(describe(listener.poll(now(1))),
              ElementsAre(R"(cursor:c2:start@0 cursor:c2 {"sessionStarted":{"agent":"cursor"}})",
                          R"(cursor:c2:@0 cursor:c2 {"promptSubmitted":{"summary":"fix the login bug"}})"));
  EXPECT_TRUE(listener.hasPolled());
  EXPECT_EQ(listener.projects(), std::vector<std::string>{"p"});

  // Once it grows, the old conversation is read whole.
  append("p", "c1/c1.jsonl", push);
  // The append also renews the modification time. Reading starts at offset 0 and not at the new
  // bytes: the start and the prompt come first, then the push at offset prompt.size().
  const auto activities = listener.poll(now(10));
  EXPECT_THAT(describe(activities),
              ElementsAre(::testing::StartsWith("cursor:c1:start@0 "), ::testing::StartsWith("cursor:c1:@0 "),
                          ::testing::StartsWith("cursor:c1:@" + std::to_string(prompt.size()) + ".0 "),
                          ::testing::StartsWith("cursor:c1:@" + std::to_string(prompt.size()) + ".0#codePushed ")));
}

TEST_F(CursorTranscriptListenerTest, ListsTheProjectsAgainWhileTheirStampIsYoung) {
  // The age is how many seconds before the first poll the directory was last changed. At 1 second
  // the unchanged stamp is not relied on and b is found; at 10 seconds the first listing is kept
  // and b stays unseen.
  const struct {
    double age;
    std::vector<std::string> secondListing;
  } cases[] = {{1, {"a", "b"}}, {10, {"a"}}};
  for (const auto& test : cases) {
    const std::string name = "projects-" + std::to_string(static_cast<int>(test.age));
    const std::string root = tree / name;
    fs::create_directories(root + "/a");
    // Creating a directory inside the root renews the root's stamp, so the wanted age can only be
    // set afterwards.
    setModificationTime(root, unixNow - test.age);
    auto listener = make(1e12, name);
    listener.poll(now());
    EXPECT_EQ(listener.projects(), std::vector<std::string>{"a"});

    fs::create_directories(root + "/b");
    // Putting the old stamp back hides the new directory from a comparison of stamps, as if both
    // changes had fallen into the same tick of the file system's clock.
    setModificationTime(root, unixNow - test.age);
    listener.poll(now(1));
    EXPECT_EQ(listener.projects(), test.secondListing) << test.age;

    // A changed stamp is always listed.
    setModificationTime(root, unixNow - test.age + 0.5);
    listener.poll(now(2));
    EXPECT_EQ(listener.projects(), (std::vector<std::string>{"a", "b"})) << test.age;
  }
}

TEST_F(CursorTranscriptListenerTest, RechecksAProjectWithoutTranscriptsAfterAWhile) {
  // The project exists but has no agent-transcripts directory yet.
  fs::create_directories(tree / "projects/p");
  auto listener = make(3600);
  EXPECT_THAT(listener.poll(now()), IsEmpty());
  // Old transcripts of a transcripts directory that appears later are read whole.
  setModificationTime(append("p", "c1/c1.jsonl", prompt), unixNow - 7 * 3600);
  // The project was looked at a moment ago, so it is left alone after 1 and after 1.7 seconds;
  // after 2 seconds it is looked at again and the new transcript is found.
  EXPECT_THAT(listener.poll(now(1)), IsEmpty());
  EXPECT_THAT(listener.poll(now(1.7)), IsEmpty());
  EXPECT_THAT(describe(listener.poll(now(2))),
              ElementsAre(::testing::StartsWith("cursor:c1:start@0 "), ::testing::StartsWith("cursor:c1:@0 ")));
}

TEST_F(CursorTranscriptListenerTest, RechecksAtOnceWhenTheClockSteppedBack) {
  fs::create_directories(tree / "projects/p");
  auto listener = make();
  EXPECT_THAT(listener.poll(now()), IsEmpty());
  append("p", "c1/c1.jsonl", prompt);
  // This poll lies an hour before the last one. A wait that only compared the time passed would
  // hold the project back for more than an hour, until the clock had caught up.
  EXPECT_THAT(describe(listener.poll(now(-3600))),
              ElementsAre(::testing::StartsWith("cursor:c1:start@0 "), ::testing::StartsWith("cursor:c1:@0 ")));
}

TEST_F(CursorTranscriptListenerTest, ReadsOnlyTranscriptsThatFitTheLayout) {
  // The two files that fit are <id>/<id>.jsonl and <id>/subagents/<name>.jsonl. The other three
  // fail by a name unlike their directory's, by a missing directory and by the extension.
  const auto own = append("p", "c1/c1.jsonl", prompt + push);
  const auto sub = append("p", "c1/subagents/s9.jsonl", prompt + push);
  const auto notes = append("p", "c1/notes.jsonl", prompt);
  const auto loose = append("p", "c1.jsonl", prompt);
  append("p", "c1/c1.txt", prompt);
  auto listener = make();
  // The push is the second line of both files, so its offset is the size of the prompt line. The
  // sub-agent's copy of the prompt gives no activity, and its tool uses carry s9 in the id but
  // belong to the session of c1.
  const std::string at = std::to_string(prompt.size());
  EXPECT_THAT(describe(listener.poll(now())),
              ElementsAre(R"(cursor:c1:start@0 cursor:c1 {"sessionStarted":{"agent":"cursor"}})",
                          R"(cursor:c1:@0 cursor:c1 {"promptSubmitted":{"summary":"fix the login bug"}})",
                          "cursor:c1:@" + at + R"(.0 cursor:c1 {"toolUsed":{"name":"Shell","summary":"git push"}})",
                          "cursor:c1:@" + at + R"(.0#codePushed cursor:c1 {"codePushed":{}})",
                          "cursor:c1:s9@" + at + R"(.0 cursor:c1 {"toolUsed":{"name":"Shell","summary":"git push"}})",
                          "cursor:c1:s9@" + at + R"(.0#codePushed cursor:c1 {"codePushed":{}})"));
  EXPECT_NE(listener.state(own), nullptr);
  EXPECT_NE(listener.state(sub), nullptr);
  // State is kept by path, and a file outside the layout gets none, so a null result shows that it
  // was not merely silent.
  EXPECT_EQ(listener.state(notes), nullptr);
  EXPECT_EQ(listener.state(loose), nullptr);
}

TEST_F(CursorTranscriptListenerTest, RecoversTheWorkingDirectoryFromTheProjectName) {
  // A dash in a project name can stand for a slash or for a dot: Users-me-src-my-app has to be
  // matched against the directories that exist to arrive at Users/me/src/my.app.
  fs::create_directories(tree / "fs/Users/me/src/my.app");
  fs::create_directories(tree / "fs/Users/me/Documents/notes");
  append("Users-me-src-my-app", "c1/c1.jsonl", prompt);
  append("Users-me-Documents-notes", "c2/c2.jsonl", prompt);
  auto listener = make();
  // Each conversation gives a start and a prompt. Those of c2 fill places 0 and 1 and those of c1
  // places 2 and 3, although c1 was written first.
  const auto activities = listener.poll(now());
  ASSERT_EQ(activities.size(), 4u);
  // The search never enters the home directory's personal folders.
  EXPECT_EQ(describe(activities[0]), R"(cursor:c2:start@0 cursor:c2 {"sessionStarted":{"agent":"cursor"}})");
  EXPECT_EQ(describe(activities[2]), "cursor:c1:start@0 cursor:c1 {\"sessionStarted\":{\"agent\":\"cursor\",\"workingDirectory\":\"" +
                                         tree / "fs/Users/me/src/my.app" + "\"}}");
  EXPECT_EQ(listener.directories().at("Users-me-src-my-app"), tree / "fs/Users/me/src/my.app");
  // The directory does exist on disk, so the empty entry comes from the search staying out of
  // Documents. The entry itself is present, which records that the name was looked up.
  EXPECT_EQ(listener.directories().at("Users-me-Documents-notes"), std::nullopt);
  EXPECT_EQ(listener.state(tree / "projects/Users-me-src-my-app/agent-transcripts/c1/c1.jsonl")->workingDirectory,
            tree / "fs/Users/me/src/my.app");
}

TEST_F(CursorTranscriptListenerTest, AnAmbiguousNameKeepsNoWorkingDirectory) {
  // Both my.app and my-app are written as my-app in a project name, and nothing tells which one is
  // meant, so neither is chosen.
  fs::create_directories(tree / "fs/Users/me/src/my.app");
  fs::create_directories(tree / "fs/Users/me/src/my-app");
  append("Users-me-src-my-app", "c1/c1.jsonl", prompt);
  auto listener = make();
  EXPECT_THAT(describe(listener.poll(now())),
              ElementsAre(R"(cursor:c1:start@0 cursor:c1 {"sessionStarted":{"agent":"cursor"}})",
                          ::testing::StartsWith("cursor:c1:@0 ")));
  // The failed search is not repeated, also for later transcripts.
  fs::remove(tree / "fs/Users/me/src/my-app");
  // Only my.app is left now and a new search would find it, so a start without a working directory
  // shows that the earlier outcome was reused.
  append("Users-me-src-my-app", "c2/c2.jsonl", prompt);
  EXPECT_THAT(describe(listener.poll(now(10))),
              ElementsAre(R"(cursor:c2:start@0 cursor:c2 {"sessionStarted":{"agent":"cursor"}})",
                          ::testing::StartsWith("cursor:c2:@0 ")));
}

TEST_F(CursorTranscriptListenerTest, LaterPollsDateLinesByTheFileTime) {
  // The file time of 18:00 is far from the prompt's 14:05, so the two sources cannot be confused
  // in the check after the first poll.
  const auto file = append("p", "c1/c1.jsonl", prompt);
  setModificationTime(file, TimeBase::toUnixSeconds(testing::at("2025-03-04T18:00:00Z")));
  auto listener = make();
  // The first poll dates lines by their prompt times only.
  auto activities = listener.poll(now());
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(activities[1].timestamp, testing::at("2025-03-04T14:05:00Z"));

  append("p", "c1/c1.jsonl", push);
  // The file time is later than the clock's 14:05, so it becomes the time of the new line; the two
  // activities are the tool use and its push.
  setModificationTime(file, TimeBase::toUnixSeconds(testing::at("2025-03-04T14:07:00Z")));
  activities = listener.poll(now(10));
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(activities[0].timestamp, testing::at("2025-03-04T14:07:00Z"));

  // A file time in the future counts as now.
  append("p", "c1/c1.jsonl", push);
  setModificationTime(file, unixNow + 3600);
  activities = listener.poll(now(20));
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(activities[0].timestamp, now(20));
}

// A transcript larger than the tailer's read chunk arrives in parts; the
// file keeps one state across them.
TEST_F(CursorTranscriptListenerTest, LargeTranscriptKeepsOneStateAcrossParts) {
  // The long text block has index 0 and gives no activity, the tool use has index 1, so each of
  // these lines gives one activity whose id ends in .1.
  const std::string bulky = testing::line({{"role", "assistant"},
                                           {"message",
                                            {{"content",
                                              {{{"type", "text"}, {"text", std::string(20000, 'x')}},
                                               {{"type", "tool_use"}, {"name", "Read"}, {"input", {{"path", "/a"}}}}}}}}}) +
                            "\n";
  std::string bytes = prompt;
  const int count = 120;  // about 2.4 MB
  for (int index = 0; index < count; ++index) bytes += bulky;
  bytes += R"({"type":"turn_ended"})" "\n";
  const auto file = append("p", "c1/c1.jsonl", bytes);
  auto listener = make();
  const auto activities = listener.poll(now());
  // The start and the prompt, one tool use for each of the 120 lines and the end of the turn make
  // 123. The last tool use is at index 121, at the offset behind 119 bulky lines.
  ASSERT_EQ(activities.size(), static_cast<size_t>(2 + count + 1));
  EXPECT_EQ(activities[1].id, "cursor:c1:@0");
  EXPECT_EQ(activities[2 + count - 1].id,
            "cursor:c1:@" + std::to_string(prompt.size() + (count - 1) * bulky.size()) + ".1");
  // The last line has 21 characters and a newline, so it begins 22 bytes before the end.
  EXPECT_EQ(activities.back().id, "cursor:c1:@" + std::to_string(bytes.size() - 22));
  // A first poll dates lines by prompt times alone, and this holds for the later parts of the file
  // too: none of them gets the time of the file.
  for (const auto& activity : activities) EXPECT_EQ(activity.timestamp, testing::at("2025-03-04T14:05:00Z"));
  ASSERT_NE(listener.state(file), nullptr);
  EXPECT_TRUE(listener.state(file)->isAnnounced);
}

// Two realistic conversations: one started just after midnight seven hours
// west of GMT, one whose prompt carries an impossible date and so never
// gets a clock.
TEST_F(CursorTranscriptListenerTest, RealisticConversations) {
  // Five minutes past midnight at seven hours behind UTC is 07:05 UTC on the same day, which is
  // the time checked at the end.
  const std::string midnight = userLine("Wednesday, Jan 8, 2025, 12:05 AM (UTC-7)", "add a retry to the uploader");
  const std::vector<std::string> lines = {
      midnight,
      R"({"role":"assistant","message":{"content":[{"type":"text","text":"Let me look at the uploader."},{"type":"tool_use","name":"Grep","input":{"pattern":"upload(","path":"src"}},{"type":"tool_use","name":"Read","input":{"path":"src/uploader.ts"}}]}})" "\n",
      R"({"role":"assistant","message":{"content":[{"type":"tool_use","name":"StrReplace","input":{"path":"src/uploader.ts","old_string":"a","new_string":"b"}},{"type":"tool_use","name":"Shell","input":{"command":"npm test && git push origin HEAD","description":"Run tests and push"}}]}})" "\n",
      R"({"type":"turn_ended"})" "\n",
  };
  std::string bytes;
  std::vector<std::string> offsets;
  for (const auto& text : lines) {
    // Taken before the line is added, so entry n is the offset at which line n begins.
    offsets.push_back(std::to_string(bytes.size()));
    bytes += text;
  }
  append("p", "a1b2/a1b2.jsonl", bytes);
  // Without a clock even the push and the end of the turn in this file are held back, so the
  // expected list names only a1b2.
  append("p", "bad/bad.jsonl",
         userLine("Sunday, Feb 30, 2025, 10:00 AM (UTC)", "this never happened") + push + R"({"type":"turn_ended"})" "\n");

  auto listener = make();
  const auto activities = listener.poll(now());
  EXPECT_THAT(describe(activities),
              ElementsAre(R"(cursor:a1b2:start@0 cursor:a1b2 {"sessionStarted":{"agent":"cursor"}})",
                          R"(cursor:a1b2:@0 cursor:a1b2 {"promptSubmitted":{"summary":"add a retry to the uploader"}})",
                          "cursor:a1b2:@" + offsets[1] + R"(.1 cursor:a1b2 {"toolUsed":{"name":"Grep","summary":"src"}})",
                          "cursor:a1b2:@" + offsets[1] + R"(.2 cursor:a1b2 {"toolUsed":{"name":"Read","summary":"src/uploader.ts"}})",
                          "cursor:a1b2:@" + offsets[2] + R"(.0 cursor:a1b2 {"toolUsed":{"name":"StrReplace","summary":"src/uploader.ts"}})",
                          "cursor:a1b2:@" + offsets[2] + R"(.1 cursor:a1b2 {"toolUsed":{"name":"Shell","summary":"npm test && git push origin HEAD"}})",
                          "cursor:a1b2:@" + offsets[2] + R"(.1#codePushed cursor:a1b2 {"codePushed":{}})",
                          "cursor:a1b2:@" + offsets[3] + R"( cursor:a1b2 {"turnCompleted":{}})"));
  for (const auto& activity : activities) EXPECT_EQ(activity.timestamp, testing::at("2025-01-08T07:05:00Z"));
}

}  // namespace cursorTranscriptListenerTests
}  // namespace
}  // namespace vessamire
