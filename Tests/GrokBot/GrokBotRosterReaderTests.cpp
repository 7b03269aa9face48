/*
 * Checks how GrokBotRosterReader picks a roster file, when it lists the directory or reads the
 * file again, and what it answers. A poll has three outcomes that must not be confused: a list of
 * agents when the roster changed, an empty list when it is gone, and nullopt when there is nothing
 * new or the file makes no sense. The list and read counters show work that the answers alone
 * would hide. Tests move the files' clock relative to a file's stamp to make it fresh or old.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FileSystemFixtures.h"
#include "Foundation/Time.h"
#include "GrokBotFiles.h"
#include "Listeners/GrokBotRosterReader.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace grokBotRosterReaderTests {

using namespace testing::grokbot;
using Agents = std::vector<GrokBotAgent>;

constexpr int64_t ms = 1'800'000'000'000;

GrokBotAgent agent(const std::string& id, const std::string& name, int64_t lastActivityMs) {
  return {id, name, TimeBase::fromUnixMilliseconds(static_cast<double>(lastActivityMs)), false};
}

class GrokBotRosterReaderTest : public ::testing::Test {
 protected:
  // Declared before the reader, which takes its path and clock during construction.
  Persistence files;
  GrokBotRosterReader reader{files.path(), files.clockFunction()};
};

TEST_F(GrokBotRosterReaderTest, AnswersOnceUntilTheRosterChanges) {
  files.writeRoster({{"a", "Alpha", ms}});
  EXPECT_EQ(reader.poll(), Agents{agent("a", "Alpha", ms)});
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.readCount(), 1);
  EXPECT_EQ(reader.listCount(), 1);

  files.writeRoster({{"a", "Alpha", ms + 5}, {"b", "Beta", ms}});
  EXPECT_EQ(reader.poll(), (Agents{agent("a", "Alpha", ms + 5), agent("b", "Beta", ms)}));
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.readCount(), 2);

  files.remove(rosterFileName("acct"));
  // A removed roster is a change and gives an empty list, once. There is no file to read, so the
  // read count stays at 2.
  EXPECT_EQ(reader.poll(), Agents{});
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.readCount(), 2);
}

// Having no directory is answered like having no roster: empty first, then unchanged. Nothing
// could be listed, so the list count stays 0.
TEST_F(GrokBotRosterReaderTest, MissingDirectoryGivesAnEmptyRosterOnce) {
  GrokBotRosterReader missing(files / "absent", files.clockFunction());
  EXPECT_EQ(missing.poll(), Agents{});
  EXPECT_EQ(missing.poll(), std::nullopt);
  EXPECT_EQ(missing.listCount(), 0);
  EXPECT_EQ(missing.directory(), files / "absent");
}

TEST_F(GrokBotRosterReaderTest, ReadsTheNewestRosterAndMapsOnlyItsAccountsReplicas) {
  files.writeReplica("one", {});
  files.writeReplica("two", {}, "other");
  files.writeReplica("ok_id-2", {});
  files.write(blobName(replicaKey("acct", "bad.id")), "{}");
  files.write("notes.txt", "not a blob");
  // A directory under a valid replica name, which must not be mapped as a replica.
  std::filesystem::create_directory(files / replicaFileName("acct", "folder"));
  files.writeRoster({{"a", "Alpha", ms}});
  files.writeRoster({{"b", "Beta", ms}}, "other");

  EXPECT_EQ(reader.poll(), Agents{agent("b", "Beta", ms)});
  // The other account's roster was written last and wins, so only "two" is mapped.
  EXPECT_EQ(reader.replicaFileNames(), (std::map<std::string, std::string>{{"two", replicaFileName("other", "two")}}));

  // The first account's roster becomes the newest: its replicas are mapped.
  files.writeRoster({{"a", "Alpha", ms + 1}});
  EXPECT_EQ(reader.poll(), Agents{agent("a", "Alpha", ms + 1)});
  // This is the check that covers "bad.id" and "folder": both belong to this account and are still
  // left out, for the invalid ID and for not being a file.
  EXPECT_EQ(reader.replicaFileNames(), (std::map<std::string, std::string>{
                                           {"ok_id-2", replicaFileName("acct", "ok_id-2")},
                                           {"one", replicaFileName("acct", "one")},
                                       }));
}

TEST_F(GrokBotRosterReaderTest, EqualStampsPickTheGreaterName) {
  const std::string first = rosterFileName("aaa");
  const std::string second = rosterFileName("bbb");
  // The expected winner below depends on this order of the file names, not of the account names.
  ASSERT_LT(first, second);
  files.write(first, rosterJSON({{"a", "A", ms}}));
  files.write(second, rosterJSON({{"b", "B", ms}}));
  testing::setModificationTime(files / first, 1'800'000'500.25);
  testing::setModificationTime(files / second, 1'800'000'500.25);
  EXPECT_EQ(reader.poll(), Agents{agent("b", "B", ms)});
  // Both stamps lie in the same whole second, so the reader has to compare the fraction as well.
  // It now picks the smaller name, which shows that the name only breaks ties.
  testing::setModificationTime(files / first, 1'800'000'500.5);
  EXPECT_EQ(reader.poll(), Agents{agent("a", "A", ms)});  // later by nanoseconds
}

TEST_F(GrokBotRosterReaderTest, ListsAgainOnlyWhenTheDirectoryChangedOrWasTooFresh) {
  const int64_t stamp = files.writeRoster({{"a", "Alpha", ms}});
  files.clock = stamp + 2;  // modified 2 s ago: the listing is not trusted
  EXPECT_TRUE(reader.poll().has_value());
  EXPECT_EQ(reader.poll(), std::nullopt);
  // At an age of 2 s both polls list the directory. At 3 s the next poll lists once more, the
  // third time, and the one after relies on that listing.
  EXPECT_EQ(reader.listCount(), 2);
  files.clock = stamp + 3;  // trusted from now on
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.listCount(), 3);

  files.writeReplica("late", {});
  files.clock = files.lastStamp() + 10;
  EXPECT_EQ(reader.poll(), std::nullopt);  // the roster itself did not change
  EXPECT_EQ(reader.listCount(), 4);
  EXPECT_EQ(reader.replicaFileNames().count("late"), 1u);
  // The roster was read once in all, even while it was fresh: a roster that parsed is not read
  // again until it changes.
  EXPECT_EQ(reader.readCount(), 1);
}

// A roster that exists but cannot be made sense of says nothing about the
// agents: the reader answers "unchanged", and reads a fresh one again.
TEST_F(GrokBotRosterReaderTest, UnreadableRosterIsUnchangedAndRetriedWhileFresh) {
  files.writeRoster({{"a", "Alpha", ms}});
  ASSERT_TRUE(reader.poll().has_value());

  const std::string whole = rosterJSON({{"a", "Alpha", ms}, {"b", "Beta", ms}});
  const int64_t stamp = files.write(rosterFileName("acct"), whole.substr(0, whole.size() / 2));
  files.clock = stamp + 1;
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.poll(), std::nullopt);
  // One read of the good roster plus one for each of the two polls at an age of 1 s.
  EXPECT_EQ(reader.readCount(), 3);  // read at each poll while fresh

  files.clock = stamp + 3;
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.poll(), std::nullopt);
  // The first poll at 3 s makes the fourth read and the second makes none.
  EXPECT_EQ(reader.readCount(), 4);  // then left alone until it changes

  files.write(rosterFileName("acct"), whole);
  files.clock = files.lastStamp() + 10;
  EXPECT_EQ(reader.poll(), (Agents{agent("a", "Alpha", ms), agent("b", "Beta", ms)}));
}

TEST_F(GrokBotRosterReaderTest, OversizedRosterIsUnchangedAndNeverRead) {
  files.writeRoster({{"a", "Alpha", ms}});
  ASSERT_TRUE(reader.poll().has_value());
  std::string big = rosterJSON({{"b", "Beta", ms}});
  // The padding keeps the JSON valid, so only its size, one byte over the cap, stands in the way.
  big.append(GrokBotRosterReader::Limits::standard.maximumRosterSize + 1 - big.size(), ' ');
  files.write(rosterFileName("acct"), big);
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.poll(), std::nullopt);
  // The one read is that of the first roster; the big file is turned down by its size without
  // being opened for its contents.
  EXPECT_EQ(reader.readCount(), 1);

  big.resize(GrokBotRosterReader::Limits::standard.maximumRosterSize);  // exactly the cap is fine
  files.write(rosterFileName("acct"), big);
  EXPECT_EQ(reader.poll(), Agents{agent("b", "Beta", ms)});
}

TEST_F(GrokBotRosterReaderTest, RosterThatCannotBeOpenedIsUnchanged) {
  files.writeRoster({{"a", "Alpha", ms}});
  ASSERT_TRUE(reader.poll().has_value());
  files.writeRoster({{"b", "Beta", ms}});
  files.clock = files.lastStamp() + 1;
  {
    // Opening files fails only while this object lives. The inner braces end that before the last
    // poll, which must then still deliver the new roster: a failed open may not mark it as seen.
    testing::OpenFailureWindow noOpen;
    EXPECT_EQ(reader.poll(), std::nullopt);
  }
  EXPECT_EQ(reader.poll(), Agents{agent("b", "Beta", ms)});
}

// Even with no earlier roster to fall back on, the answer is nullopt and not an empty list, which
// would mean that the roster is gone.
TEST_F(GrokBotRosterReaderTest, FirstPollOfABrokenRosterIsUnchanged) {
  files.write(rosterFileName("acct"), "{\"value\":{\"rows\":[");
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.poll(), std::nullopt);
  EXPECT_EQ(reader.readCount(), 1);
}

}  // namespace grokBotRosterReaderTests
}  // namespace
}  // namespace vessamire
