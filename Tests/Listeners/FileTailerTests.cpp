#include "Listeners/FileTailer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "FileSystemFixtures.h"
#include "ListenerTestSupport.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileTailerTests {

namespace fs = std::filesystem;
using testing::OpenFailureWindow;
using testing::render;
using testing::setModificationTime;
using testing::SteppedClocks;
using testing::TemporaryDirectory;

bool acceptAll(const std::string&) { return true; }

// A temporary tree with stepped clocks and a tailer maker; tests that loop
// over cases build one per case.
struct TailerTree {
  TailerTree() { clock.wallSeconds = static_cast<std::int64_t>(unixNow); }

  FileTailer makeTailer(double recentWindow = 3600, FileTailer::Cadence cadence = FileTailer::Cadence::everyPoll,
                        std::function<bool(const std::string&)> include = acceptAll,
                        FileTailer::Limits limits = FileTailer::Limits::standard) {
    return FileTailer(tree.path(), recentWindow, FileTailer::defaultRescanInterval, cadence, std::move(include),
                      clock.clocks(), limits);
  }
  static FileTailer::Limits watching(bool watchesDirectories) {
    FileTailer::Limits limits;
    limits.watchesDirectories = watchesDirectories;
    return limits;
  }
  Time at(double secondsAfterStart) const { return TimeBase::fromUnixSeconds(unixNow + secondsAfterStart); }
  std::string poll(FileTailer& tailer, double secondsAfterStart = 0, const std::set<std::string>& urgent = {}) {
    return render(tailer.poll(at(secondsAfterStart), urgent), tree.path());
  }
  // Puts another file (a new inode) in place of `relative`.
  void replace(const std::string& relative, const std::string& bytes) {
    const std::string fresh = tree.write("replacement.tmp.d/x", bytes);
    fs::rename(fresh, tree / relative);
    fs::remove(tree / "replacement.tmp.d");
  }

  TemporaryDirectory tree;
  SteppedClocks clock;
  double unixNow = testing::wholeUnixNow();
};

class FileTailerTest : public ::testing::Test, public TailerTree {};

TEST_F(FileTailerTest, ReturnsCompleteLinesWithTheirOffsets) {
  tree.write("a.jsonl", "a\n\nb\n");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer), "a.jsonl restarted 0:a 3:b");
  EXPECT_EQ(poll(tailer, 1), "");
}

TEST_F(FileTailerTest, KeepsAnIncompleteLastLineUntilItsLineFeedArrives) {
  tree.write("a.jsonl", "one\ntw");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer), "a.jsonl restarted 0:one");
  tree.append("a.jsonl", "o");
  EXPECT_EQ(poll(tailer, 1), "");
  tree.append("a.jsonl", "\nthree\n");
  EXPECT_EQ(poll(tailer, 2), "a.jsonl 4:two 8:three");
}

TEST_F(FileTailerTest, RestartedEmptyFileGivesAnEmptyBatchAndAFragmentGivesNone) {
  tree.write("a.jsonl", "");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer), "a.jsonl restarted");
  tree.append("a.jsonl", "fragment");
  EXPECT_EQ(poll(tailer, 1), "");
}

TEST_F(FileTailerTest, KeepsCarriageReturnsAndRepairsInvalidUTF8) {
  tree.write("a.jsonl", "a\r\n\xff b\n\xc3\xa9\n");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer), "a.jsonl restarted 0:a\r 3:\xEF\xBF\xBD b 7:\xc3\xa9");
}

TEST_F(FileTailerTest, LeavesRoomForAJsonReaderBehindEveryLine) {
  tree.write("a.jsonl", "{\"a\":1}\n\xff\n");
  auto tailer = makeTailer();
  const auto batches = tailer.poll(at(0), {});
  ASSERT_EQ(batches.size(), 1u);
  for (const auto& line : batches[0].lines) {
    EXPECT_GE(line.text.capacity() - line.text.size(), FileTailer::Limits::standard.linePadding) << line.text;
  }
}

TEST_F(FileTailerTest, HandsLinesOverInPlaceWithRoomBehindThem) {
  tree.write("a.jsonl", "{\"a\":1}\n\xff\n\n{}\npartial");
  auto tailer = makeTailer();
  std::vector<std::string> seen;
  tailer.poll(at(0), {}, [&](const FileTailer::BatchView& batch) {
    EXPECT_EQ(batch.file, tree / "a.jsonl");
    EXPECT_TRUE(batch.restarted);
    for (const auto& line : batch.lines) {
      seen.push_back(std::to_string(line.offset) + ":" + std::string(line.text.text));
      EXPECT_GE(line.text.readableAfter, FileTailer::Limits::standard.linePadding);
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0:{\"a\":1}", "8:\xEF\xBF\xBD", "11:{}"}));
}

TEST_F(FileTailerTest, ReadsInChunksWithoutChangingWhatItReturns) {
  // Lines shorter and longer than the chunk, an empty line, invalid UTF-8
  // and an unfinished last line.
  const std::string first = "a\n" + std::string(30, 'b') + "\n\nccccccc\n\xff\xfe dd\n" + std::string(17, 'e') + "\nff";
  tree.write("a.jsonl", first);
  tree.write("b.jsonl", "x\n");
  FileTailer::Limits small = FileTailer::Limits::standard;
  small.readChunk = 8;
  auto whole = makeTailer();
  FileTailer chunked(tree.path(), 3600, 60, FileTailer::Cadence::everyPoll, acceptAll, clock.clocks(), small);
  const std::string expected = "a.jsonl restarted 0:a 2:" + std::string(30, 'b') +
                               " 34:ccccccc 42:\xEF\xBF\xBD\xEF\xBF\xBD dd 48:" + std::string(17, 'e') +
                               "\nb.jsonl restarted 0:x";
  EXPECT_EQ(render(whole.poll(at(0), {}), tree.path()), expected);

  // The parts of one file come in order, first to last.
  std::vector<std::string> parts;
  chunked.poll(at(0), {}, [&](const FileTailer::BatchView& view) {
    parts.push_back(std::string(view.isFirst ? "first " : "") + (view.isLast ? "last " : "") +
                    std::to_string(view.lines.size()));
    for (const auto& line : view.lines) EXPECT_GE(line.text.readableAfter, small.linePadding);
  });
  EXPECT_EQ(parts.front(), "first 1");
  EXPECT_EQ(parts.back(), "last 0");
  EXPECT_EQ(parts[parts.size() - 2], "first 1");  // b.jsonl's one line, then its end
  tree.append("a.jsonl", "f\n" + std::string(20, 'g') + "\n");
  EXPECT_EQ(render(chunked.poll(at(1), {}), tree.path()), "a.jsonl 66:fff 70:" + std::string(20, 'g'));
  FileTailer chunkedAgain(tree.path(), 3600, 60, FileTailer::Cadence::everyPoll, acceptAll, clock.clocks(), small);
  EXPECT_EQ(render(chunkedAgain.poll(at(0), {}), tree.path()),
            render(makeTailer().poll(at(0), {}), tree.path()));
}

TEST_F(FileTailerTest, ChangesBetweenLooks) {
  struct Case {
    const char* name;
    std::function<void(TailerTree&)> change;
    const char* expected;
  };
  const Case cases[] = {
      {"append", [](TailerTree& t) { t.tree.append("f.jsonl", "three\n"); }, "f.jsonl 8:three"},
      {"truncate and rewrite", [](TailerTree& t) { t.tree.write("f.jsonl", "x\n"); }, "f.jsonl restarted 0:x"},
      {"rewrite in place, same size", [](TailerTree& t) { t.tree.write("f.jsonl", "uno\ndos\n"); }, ""},
      {"replaced, same size", [](TailerTree& t) { t.replace("f.jsonl", "uno\ndos\n"); },
       "f.jsonl restarted 0:uno 4:dos"},
      {"replaced, larger", [](TailerTree& t) { t.replace("f.jsonl", "one\ntwo\nthree\n"); },
       "f.jsonl restarted 0:one 4:two 8:three"},
      {"replaced, smaller", [](TailerTree& t) { t.replace("f.jsonl", "z\n"); }, "f.jsonl restarted 0:z"},
      {"turned into a directory",
       [](TailerTree& t) {
         fs::remove(t.tree / "f.jsonl");
         fs::create_directory(t.tree / "f.jsonl");
       },
       ""},
  };
  for (const auto& c : cases) {
    TailerTree fixture;
    fixture.tree.write("f.jsonl", "one\ntwo\n");
    auto tailer = fixture.makeTailer();
    ASSERT_EQ(fixture.poll(tailer), "f.jsonl restarted 0:one 4:two") << c.name;
    c.change(fixture);
    EXPECT_EQ(fixture.poll(tailer, 1), c.expected) << c.name;
    EXPECT_EQ(fixture.poll(tailer, 2), "") << c.name;
  }
}

TEST_F(FileTailerTest, ForgetsADeletedFileAndReadsItsSuccessorFromTheStart) {
  tree.write("f.jsonl", "one\n");
  tree.write("g.jsonl", "keep\n");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer), "f.jsonl restarted 0:one\ng.jsonl restarted 0:keep");
  fs::remove(tree / "f.jsonl");
  EXPECT_EQ(poll(tailer, 1), "");
  tree.write("f.jsonl", "again\n");
  tree.append("g.jsonl", "more\n");
  EXPECT_EQ(poll(tailer, 2), "f.jsonl restarted 0:again\ng.jsonl 5:more");
}

TEST_F(FileTailerTest, VisitsFilesInByteOrder) {
  for (const char* name : {"b.jsonl", "a.jsonl", "B.jsonl", "c/d.jsonl", "a/z.jsonl"}) tree.write(name, "x\n");
  auto tailer = makeTailer();
  EXPECT_EQ(poll(tailer),
            "B.jsonl restarted 0:x\na.jsonl restarted 0:x\na/z.jsonl restarted 0:x\nb.jsonl restarted 0:x\n"
            "c/d.jsonl restarted 0:x");
}

TEST_F(FileTailerTest, FirstPollSkipsOldHistoryUntilTheFileGrows) {
  tree.write("old.jsonl", "history\n");
  tree.write("recent.jsonl", "fresh\n");
  setModificationTime(tree / "old.jsonl", unixNow - 7 * 3600);
  setModificationTime(tree / "recent.jsonl", unixNow - 3600);
  auto tailer = makeTailer(21600);
  EXPECT_EQ(poll(tailer), "recent.jsonl restarted 0:fresh");
  EXPECT_EQ(poll(tailer, 1), "");
  tree.append("old.jsonl", "later\n");
  EXPECT_EQ(poll(tailer, 2), "old.jsonl restarted 0:history 8:later");

  // After the first poll, a file found is read whole whatever its age.
  tree.write("copied.jsonl", "copy\n");
  setModificationTime(tree / "copied.jsonl", unixNow - 30 * 86400);
  EXPECT_EQ(poll(tailer, 3), "copied.jsonl restarted 0:copy");
}

TEST_F(FileTailerTest, LooksAtKnownFilesAsTheCadenceSays) {
  struct Case {
    double age;             // how long before the start the file last changed
    double sinceLastLook;   // when the second poll comes after the first
    bool due;
  };
  const Case cases[] = {
      {60, 0.01, true},            // changed in the last 15 minutes: every poll
      {20 * 60, 1.8, true},        // quiet: every 2 s, with 0.25 s of slack
      {20 * 60, 1.7, false},
      {8 * 3600, 4.75, true},      // dormant: every 5 s
      {8 * 3600, 4.7, false},
      {20 * 60, -30, true},        // the wall clock stepped back: due, not quiet until it catches up
      {8 * 3600, -0.5, true},
  };
  for (const auto& c : cases) {
    TailerTree fixture;
    fixture.tree.write("f.jsonl", "a\n");
    setModificationTime(fixture.tree / "f.jsonl", fixture.unixNow - c.age);
    auto tailer = fixture.makeTailer(86400 * 365, FileTailer::Cadence::standard);
    ASSERT_EQ(fixture.poll(tailer), "f.jsonl restarted 0:a");
    fixture.tree.append("f.jsonl", "b\n");
    setModificationTime(fixture.tree / "f.jsonl", fixture.unixNow - c.age);
    EXPECT_EQ(fixture.poll(tailer, c.sinceLastLook), c.due ? "f.jsonl 2:b" : "")
        << "age " << c.age << ", since last look " << c.sinceLastLook;
  }
}

TEST_F(FileTailerTest, LooksAtAnUrgentFileWhateverTheCadence) {
  const std::string path = tree.write("f.jsonl", "a\n");
  setModificationTime(path, unixNow - 8 * 3600);
  auto tailer = makeTailer(86400 * 365, FileTailer::Cadence::standard);
  ASSERT_EQ(poll(tailer), "f.jsonl restarted 0:a");
  tree.append("f.jsonl", "b\n");
  EXPECT_EQ(poll(tailer, 1), "");
  EXPECT_EQ(poll(tailer, 1.5, {path}), "f.jsonl 2:b");
}

TEST_F(FileTailerTest, NeverTracksDotNamesOrSymbolicLinksInsideTheTree) {
  tree.write("p/a.jsonl", "a\n");
  tree.write(".hidden.jsonl", "h\n");
  tree.write(".git/x.jsonl", "g\n");
  tree.write("p/.cache/y.jsonl", "c\n");
  tree.write("p/notes.txt", "t\n");
  fs::create_symlink(tree / "p/a.jsonl", tree / "p/link.jsonl");
  fs::create_directory_symlink(tree / "p", tree / "q");
  std::vector<std::string> offered;
  auto tailer = makeTailer(3600, FileTailer::Cadence::everyPoll, [&](const std::string& path) {
    offered.push_back(path);
    return path.ends_with(".jsonl");
  });
  EXPECT_EQ(poll(tailer), "p/a.jsonl restarted 0:a");
  EXPECT_EQ(offered, (std::vector<std::string>{tree / "p/a.jsonl", tree / "p/notes.txt"}) );
}

TEST_F(FileTailerTest, TheRootItselfMayBeASymbolicLink) {
  tree.write("real/a.jsonl", "a\n");
  fs::create_directory_symlink(tree / "real", tree / "root");
  FileTailer tailer(tree / "root", 3600, 60, FileTailer::Cadence::everyPoll, acceptAll, clock.clocks());
  const auto batches = tailer.poll(at(0), {});
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].file, tree / "root/a.jsonl");
}

// A pass that looks at more than a few nodes reaches them through a handle
// on the root: what it finds and reads is the same, links and all.
TEST_F(FileTailerTest, APassOverManyFilesFindsAndReadsThemAlikeThroughTheRoot) {
  for (const char* name : {"p/1.jsonl", "p/2.jsonl", "p/3.jsonl", "q/r/4.jsonl", "q/r/5.jsonl", "q/6.jsonl"}) {
    tree.write(std::string("real/") + name, std::string(name) + "\n");
  }
  fs::create_symlink(tree / "real/p/1.jsonl", tree / "real/p/link.jsonl");
  fs::create_directory_symlink(tree / "real/q", tree / "real/p/linked");
  fs::create_directory_symlink(tree / "real", tree / "root");
  FileTailer tailer(tree / "root", 3600, 60, FileTailer::Cadence::everyPoll, acceptAll, clock.clocks());
  EXPECT_EQ(render(tailer.poll(at(0), {}), tree / "root"),
            "p/1.jsonl restarted 0:p/1.jsonl\n"
            "p/2.jsonl restarted 0:p/2.jsonl\n"
            "p/3.jsonl restarted 0:p/3.jsonl\n"
            "q/6.jsonl restarted 0:q/6.jsonl\n"
            "q/r/4.jsonl restarted 0:q/r/4.jsonl\n"
            "q/r/5.jsonl restarted 0:q/r/5.jsonl");
  tree.append("real/p/2.jsonl", "more\n");
  replace("real/q/r/5.jsonl", "new\n");
  EXPECT_EQ(render(tailer.poll(at(1), {}), tree / "root"), "p/2.jsonl 10:more\nq/r/5.jsonl restarted 0:new");
}

TEST_F(FileTailerTest, KeepsFileNamesAsRawBytes) {
  const std::string path = tree.write("\xff\xfe.jsonl", "x\n");
  auto tailer = makeTailer();
  const auto batches = tailer.poll(at(0), {});
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].file, path);
  ASSERT_EQ(batches[0].lines.size(), 1u);
  EXPECT_EQ(batches[0].lines[0].text, "x");
}

// Many files of different ages, through many passes at uneven times (some
// with the wall clock stepped back, some with urgent files), each file
// growing before every pass: a pass reads exactly the files its cadence
// makes due, counted from each file's own last look, as files age from
// active through quiet to dormant between looks.
// Each pass, some files grow and the rest stay as they were: a file that
// has not changed is still looked at when due (with its directory watched,
// without asking the file system), which moves its next look on.
TEST_F(FileTailerTest, LooksAtEachFileWhenItsCadenceSaysAsFilesAgeThroughManyPasses) {
  for (const bool watchesDirectories : {true, false}) {
    TailerTree fixture;
    const FileTailer::Cadence cadence{30, 2, 60, 5};
    std::mt19937 random(16);
    struct File {
      std::string name;
      double modified;  // unix seconds, kept while the file grows
      double lastLook = 0;
      bool grew = false;  // since its last look
    };
    std::vector<File> files;
    for (int index = 0; index < 24; ++index) {
      const double age = std::uniform_real_distribution<double>(0, 80)(random);
      files.push_back(
          File{"d" + std::to_string(index % 3) + "/f" + std::to_string(index) + ".jsonl", fixture.unixNow - age});
      fixture.tree.write(files.back().name, "a\n");
      setModificationTime(fixture.tree / files.back().name, files.back().modified);
    }
    auto tailer = fixture.makeTailer(86400, cadence, acceptAll, watching(watchesDirectories));
    const auto interval = [&](double age) {
      return age > cadence.dormantAfter ? cadence.dormantInterval : age > cadence.quietAfter ? cadence.quietInterval : 0;
    };
    double now = 0;
    for (int pass = 0; pass < 80; ++pass) {
      std::set<std::string> urgent;
      if (pass > 0) {
        const int roll = static_cast<int>(random() % 20);
        now += roll == 0 ? -3.0 : std::uniform_real_distribution<double>(0.2, 1.6)(random);
        if (roll == 1) urgent.insert(fixture.tree / files[random() % files.size()].name);
        for (auto& file : files) {
          if (random() % 3 != 0) continue;
          fixture.tree.append(file.name, "b\n");
          setModificationTime(fixture.tree / file.name, file.modified);
          file.grew = true;
        }
      }
      std::vector<std::string> expected;
      for (auto& file : files) {
        const double at = fixture.unixNow + now;
        const bool due = pass == 0 || urgent.contains(fixture.tree / file.name) || at < file.lastLook ||
                         at - file.lastLook >= interval(at - file.modified) - 0.25;
        if (!due) continue;
        file.lastLook = at;
        if (pass == 0 || file.grew) expected.push_back(file.name);
        file.grew = false;
      }
      std::sort(expected.begin(), expected.end());
      std::vector<std::string> read;
      for (const auto& batch : tailer.poll(fixture.at(now), urgent)) {
        read.push_back(fs::relative(batch.file, fixture.tree.path()).string());
      }
      ASSERT_EQ(read, expected) << "pass " << pass << " at " << now << ", watching " << watchesDirectories;
    }
  }
}

TEST_F(FileTailerTest, EachFileKeepsItsCadenceAsOthersComeAndGoAroundIt) {
  const double dormant = unixNow - 8 * 3600;  // looked at every 5 s
  const auto write = [&](const std::string& name, const std::string& bytes) {
    tree.append(name, bytes);
    setModificationTime(tree / name, dormant);
  };
  write("b.jsonl", "a\n");
  write("d.jsonl", "a\n");
  auto tailer = makeTailer(86400, FileTailer::Cadence::standard);
  ASSERT_EQ(poll(tailer), "b.jsonl restarted 0:a\nd.jsonl restarted 0:a");
  tree.write("a.jsonl", "a\n");  // changed just now: looked at on every poll
  write("c.jsonl", "a\n");
  ASSERT_EQ(poll(tailer, 1), "a.jsonl restarted 0:a\nc.jsonl restarted 0:a");
  for (const char* name : {"b.jsonl", "c.jsonl", "d.jsonl"}) write(name, "b\n");
  EXPECT_EQ(poll(tailer, 2), "");  // none due yet
  fs::remove(tree / "a.jsonl");
  EXPECT_EQ(poll(tailer, 3), "");  // a.jsonl is found gone and dropped
  EXPECT_EQ(poll(tailer, 4.8), "b.jsonl 2:b\nd.jsonl 2:b");  // 5 s after their first look, less the slack
  EXPECT_EQ(poll(tailer, 5.8), "c.jsonl 2:b");
}

// Directories moved away, a root link pointed elsewhere, notices lost, a
// change made through another link: what the tailer hears of none of these
// directly, it still finds.
TEST_F(FileTailerTest, FindsChangesItHearsNoNoticeOf) {
  struct Case {
    const char* name;
    std::function<void(TailerTree&)> change;
    const char* expected;
    std::size_t keptNotices = FileTailer::Limits::standard.keptNotices;
  };
  const Case cases[] = {
      {"the file's directory's parent renamed, the same names made again",
       [](TailerTree& t) {
         fs::rename(t.tree / "real/a", t.tree / "real/old");
         t.tree.write("real/a/b/f.jsonl", "two\n");
         setModificationTime(t.tree / "real/a/b/f.jsonl", t.unixNow - 7200);
       },
       "root/a/b/f.jsonl restarted 0:two\nroot/old/b/f.jsonl restarted 0:one"},
      {"the root link pointed at another tree with the same names",
       [](TailerTree& t) {
         t.tree.write("other/a/b/f.jsonl", "two\n");
         setModificationTime(t.tree / "other/a/b/f.jsonl", t.unixNow - 7200);
         fs::create_directory_symlink(t.tree / "other", t.tree / "root.new");
         fs::rename(t.tree / "root.new", t.tree / "root");
       },
       "root/a/b/f.jsonl restarted 0:two"},
      {"more notices than are kept",
       [](TailerTree& t) {
         t.tree.append("real/a/b/f.jsonl", "x\n");
         t.tree.write("real/a/b/g.jsonl", "g\n");
       },
       "root/a/b/f.jsonl 4:x\nroot/a/b/g.jsonl restarted 0:g", 2},
  };
  for (const auto& c : cases) {
    TailerTree fixture;
    fixture.tree.write("real/a/b/f.jsonl", "one\n");
    setModificationTime(fixture.tree / "real/a/b/f.jsonl", fixture.unixNow - 7200);
    fs::create_directory_symlink(fixture.tree / "real", fixture.tree / "root");
    FileTailer::Limits limits;
    limits.keptNotices = c.keptNotices;
    FileTailer tailer(fixture.tree / "root", 86400, 60, FileTailer::Cadence::everyPoll, acceptAll,
                      fixture.clock.clocks(), limits);
    ASSERT_EQ(fixture.poll(tailer), "root/a/b/f.jsonl restarted 0:one") << c.name;
    ASSERT_EQ(fixture.poll(tailer, 1), "") << c.name;
    c.change(fixture);
    EXPECT_EQ(fixture.poll(tailer, 2), c.expected) << c.name;
    EXPECT_EQ(fixture.poll(tailer, 3), "") << c.name;
  }
}

// Random changes to a tree (files appended, rewritten, replaced, moved and
// removed; folders made, renamed and removed) between passes: a tailer that
// hears of them through watches reads exactly what one that asks about
// everything reads, looking at every file on every pass, or at quiet files
// and folders every 2 s.
TEST_F(FileTailerTest, ReadsTheSameWithWatchesAsWithoutThroughRandomChanges) {
  struct Run {
    unsigned seed;
    FileTailer::Cadence cadence;
    double start;  // seconds after the changes begin: an hour makes every change quiet
    double step;
  };
  const Run runs[] = {{1, FileTailer::Cadence::everyPoll, 0, 1},
                      {2, FileTailer::Cadence::everyPoll, 0, 1},
                      {3, FileTailer::Cadence::standard, 3600, 0.7},
                      {4, FileTailer::Cadence::standard, 3600, 0.7}};
  for (const auto& run : runs) {
    const unsigned seed = run.seed;
    TailerTree fixture;
    fixture.clock.wallSeconds += 100;  // listings count as settled, so watched folders are taken as heard
    std::mt19937 random(seed);
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const auto folder = [&] {
      static const char* folders[] = {"a", "b", "a/x", "a/x/y", "b/z"};
      return std::string(folders[pick(5)]);
    };
    const auto somePath = [&] { return folder() + "/f" + std::to_string(pick(4)) + ".jsonl"; };
    auto withWatches = fixture.makeTailer(86400, run.cadence, acceptAll, watching(true));
    auto withoutWatches = fixture.makeTailer(86400, run.cadence, acceptAll, watching(false));
    int line = 0;
    for (int step = 0; step < 40; ++step) {
      for (int change = pick(3) + 1; change > 0; --change) {
        const std::string path = somePath();
        const bool exists = fs::is_regular_file(fixture.tree / path);
        const std::string text = "l" + std::to_string(++line) + "\n";
        std::error_code ignored;
        switch (pick(8)) {
          case 0:
          case 1:
            fixture.tree.append(path, text);
            break;
          case 2:
            if (exists) fixture.tree.write(path, text);  // rewritten in place
            break;
          case 3:
            if (exists) fixture.replace(path, text + text);
            break;
          case 4:
            if (exists) fs::rename(fixture.tree / path, fixture.tree / somePath(), ignored);
            break;
          case 5:
            fs::remove(fixture.tree / path, ignored);
            break;
          case 6: {
            const std::string from = folder();
            const std::string to = folder();
            if (!to.starts_with(from)) fs::rename(fixture.tree / from, fixture.tree / (to + "-moved"), ignored);
            break;
          }
          default:
            fs::remove_all(fixture.tree / folder(), ignored);
            break;
        }
      }
      const double at = run.start + run.step * step;
      const std::string heard = fixture.poll(withWatches, at);
      ASSERT_EQ(heard, fixture.poll(withoutWatches, at)) << "seed " << seed << ", step " << step;
      // Changes after the pass get a later stamp than the one it listed.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

TEST_F(FileTailerTest, TheRescanFindsAChangeMadeThroughAnotherLinkToTheFile) {
  TemporaryDirectory elsewhere;
  tree.write("d/f.jsonl", "a\n");
  auto tailer = makeTailer();
  ASSERT_EQ(poll(tailer), "d/f.jsonl restarted 0:a");
  fs::create_hard_link(tree / "d/f.jsonl", elsewhere / "link.jsonl");
  elsewhere.append("link.jsonl", "b\n");
  // Whether the watched directory hears of it or not, the rescan finds it.
  std::string seen = poll(tailer, 1);
  clock.uptime += FileTailer::defaultRescanInterval;
  seen += poll(tailer, 2);
  EXPECT_EQ(seen, "d/f.jsonl 2:b");
}

TEST_F(FileTailerTest, ListsADirectoryAgainWhileItsStampIsYoungerThanThreeSeconds) {
  struct Case {
    std::int64_t wallAfterStamp;  // the real-time clock's seconds when listed
    bool listedAgain;
  };
  for (const auto& c : {Case{2, true}, Case{3, false}}) {
    TailerTree fixture;
    fixture.tree.write("d/a.jsonl", "a\n");
    const double stamp = fixture.unixNow - 10;
    setModificationTime(fixture.tree / "d", stamp);
    fixture.clock.wallSeconds = static_cast<std::int64_t>(stamp) + c.wallAfterStamp;
    auto tailer = fixture.makeTailer(3600, FileTailer::Cadence::standard);
    ASSERT_EQ(fixture.poll(tailer), "d/a.jsonl restarted 0:a");
    // A file added within the same stamp: only a new listing finds it.
    fixture.tree.write("d/b.jsonl", "b\n");
    setModificationTime(fixture.tree / "d", stamp);
    EXPECT_EQ(fixture.poll(tailer, 1), c.listedAgain ? "d/b.jsonl restarted 0:b" : "") << c.wallAfterStamp;
    // The periodic rescan lists every directory again.
    fixture.clock.uptime += FileTailer::defaultRescanInterval;
    EXPECT_EQ(fixture.poll(tailer, 2), c.listedAgain ? "" : "d/b.jsonl restarted 0:b") << c.wallAfterStamp;
  }
}

TEST_F(FileTailerTest, LooksAtAQuietDirectoryWhenTheWallClockSteppedBack) {
  tree.write("d/a.jsonl", "a\n");
  setModificationTime(tree / "d", unixNow - 3600);  // quiet: looked at every 2 s
  auto tailer = makeTailer(3600, FileTailer::Cadence::standard);
  ASSERT_EQ(poll(tailer), "d/a.jsonl restarted 0:a");
  tree.write("d/b.jsonl", "b\n");
  setModificationTime(tree / "d", unixNow - 3000);
  EXPECT_EQ(poll(tailer, 1), "");  // not due yet
  EXPECT_EQ(poll(tailer, -30), "d/b.jsonl restarted 0:b");
}

TEST_F(FileTailerTest, TheRescanLooksAtEveryDirectoryAtOnceWhateverItsCadence) {
  tree.write("d/a.jsonl", "a\n");
  for (const auto& directory : {tree / "d", tree.path()}) {
    setModificationTime(directory, unixNow - 3600);  // quiet: looked at every 2 s
  }
  auto tailer = makeTailer(3600, FileTailer::Cadence::standard);
  ASSERT_EQ(poll(tailer), "d/a.jsonl restarted 0:a");
  tree.write("d/b.jsonl", "b\n");
  setModificationTime(tree / "d", unixNow - 3600);
  EXPECT_EQ(poll(tailer, 0.5), "");  // not due yet
  clock.uptime += FileTailer::defaultRescanInterval;
  EXPECT_EQ(poll(tailer, 1), "d/b.jsonl restarted 0:b");
}

// A directory nothing is heard of is still looked at as the cadence says,
// so a change that comes later waits for its next look as it would have.
TEST_F(FileTailerTest, AQuietDirectoryKeepsItsCadenceWhileNothingIsHeardOfIt) {
  tree.write("d/a.jsonl", "a\n");
  setModificationTime(tree / "d", unixNow - 3600);  // quiet: looked at every 2 s
  auto tailer = makeTailer(3600, FileTailer::Cadence::standard);
  ASSERT_EQ(poll(tailer), "d/a.jsonl restarted 0:a");
  EXPECT_EQ(poll(tailer, 2), "");  // looked at
  tree.write("d/b.jsonl", "b\n");
  setModificationTime(tree / "d", unixNow - 3000);
  EXPECT_EQ(poll(tailer, 3), "");  // its next look is 2 s after the last
  EXPECT_EQ(poll(tailer, 4), "d/b.jsonl restarted 0:b");
}

TEST_F(FileTailerTest, ReadsAFileThatCouldNotBeOpenedAgainAtTheNextLook) {
  tree.write("f.jsonl", "a\n");
  tree.write("g.jsonl", "x\n");
  auto tailer = makeTailer();
  ASSERT_EQ(poll(tailer), "f.jsonl restarted 0:a\ng.jsonl restarted 0:x");
  tree.append("f.jsonl", "b\n");
  tree.write("g.jsonl", "");
  {
    OpenFailureWindow noFileOpens;
    EXPECT_EQ(poll(tailer, 1), "");
  }
  // Neither file changed since: the reads that failed are made now.
  EXPECT_EQ(poll(tailer, 2), "f.jsonl 2:b\ng.jsonl restarted");
  EXPECT_EQ(poll(tailer, 3), "");
}

TEST_F(FileTailerTest, AppendedEmptyLinesGiveNoBatch) {
  tree.write("a.jsonl", "a\n");
  FileTailer::Limits small = FileTailer::Limits::standard;
  small.readChunk = 4;  // some parts of the next read hold only empty lines
  auto whole = makeTailer();
  FileTailer chunked(tree.path(), 3600, 60, FileTailer::Cadence::everyPoll, acceptAll, clock.clocks(), small);
  for (FileTailer* tailer : {&whole, &chunked}) ASSERT_EQ(poll(*tailer), "a.jsonl restarted 0:a");
  tree.append("a.jsonl", "\n\n\r\n");
  EXPECT_EQ(poll(whole, 1), "a.jsonl 4:\r");
  EXPECT_EQ(poll(chunked, 1), "a.jsonl 4:\r");
  tree.append("a.jsonl", "\n\n\n\n\n\n");
  EXPECT_EQ(poll(whole, 2), "");
  EXPECT_EQ(poll(chunked, 2), "");
  tree.append("a.jsonl", "\n\n\n\n\n\nb\n");
  EXPECT_EQ(poll(whole, 3), "a.jsonl 18:b");
  EXPECT_EQ(poll(chunked, 3), "a.jsonl 18:b");
}

TEST_F(FileTailerTest, ATruncationSeenWhileTheFileCouldNotBeReadStillRestartsIt) {
  struct Case {
    const char* name;
    const char* grown;  // the file's bytes at the look after the failed one
    const char* expected;
  };
  const Case cases[] = {
      {"grown past its old size", "x\nabcdefghij\n", "f.jsonl restarted 0:x 2:abcdefghij"},
      {"grown back to its old size", "uno\ndos\n", "f.jsonl restarted 0:uno 4:dos"},
      {"unchanged since", "x\n", "f.jsonl restarted 0:x"},
  };
  for (const auto& c : cases) {
    TailerTree fixture;
    fixture.tree.write("f.jsonl", "one\ntwo\n");
    auto tailer = fixture.makeTailer();
    ASSERT_EQ(fixture.poll(tailer), "f.jsonl restarted 0:one 4:two") << c.name;
    fixture.tree.write("f.jsonl", "x\n");  // truncated in place: the same inode
    {
      OpenFailureWindow noFileOpens;
      EXPECT_EQ(fixture.poll(tailer, 1), "") << c.name;
    }
    fixture.tree.write("f.jsonl", c.grown);
    EXPECT_EQ(fixture.poll(tailer, 2), c.expected) << c.name;
    EXPECT_EQ(fixture.poll(tailer, 3), "") << c.name;
  }
}

TEST_F(FileTailerTest, AMissingRootYieldsNothingUntilItAppears) {
  FileTailer tailer(tree / "later", 3600, 60, FileTailer::Cadence::standard, acceptAll, clock.clocks());
  EXPECT_TRUE(tailer.poll(at(0), {}).empty());
  tree.write("later/a.jsonl", "a\n");
  const auto batches = tailer.poll(at(1), {});
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].file, tree / "later/a.jsonl");
  EXPECT_TRUE(batches[0].restarted);
}

TEST(FileStatusTest, SnapshotsOfNodes) {
  TemporaryDirectory tree;
  const std::string file = tree.write("f", "12345");
  setModificationTime(file, 1700000000.5);
  fs::create_symlink(file, tree / "link");

  EXPECT_EQ(FileStatus::of(tree / "missing", false), std::nullopt);
  const auto status = FileStatus::of(file, false);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, FileStatus::Kind::file);
  EXPECT_FALSE(status->isHidden);
  EXPECT_EQ(status->size, 5u);
  EXPECT_EQ(status->modified, (FileStatus::Stamp{1700000000, 500000000}));
  EXPECT_NE(status->inode, 0u);

  EXPECT_EQ(FileStatus::of(tree / "link", false)->kind, FileStatus::Kind::other);
  EXPECT_EQ(FileStatus::of(tree / "link", true), status);
  EXPECT_EQ(FileStatus::of(tree.path(), false)->kind, FileStatus::Kind::directory);
  EXPECT_EQ(FileStatus::of(tree / ".", true)->inode, FileStatus::of(tree.path(), true)->inode);
}

}  // namespace fileTailerTests
}  // namespace
}  // namespace vessamire
