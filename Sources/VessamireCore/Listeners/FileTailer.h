// The incremental reader of a directory tree of append-only line files (the
// agents' JSONL transcripts). Each poll finds new files, looks at known files
// at a rate that depends on how recently each changed, and returns per file
// only the complete lines appended since the last poll, with their offsets.
// It never parses lines. A plain value driven from one thread.
//
// Progress is stored only for reads that worked: a file that cannot be read
// is read again at its next look. A file replaced by another (a new inode)
// is read again from byte 0, whatever its size. A wall clock stepped back
// makes files and directories due. Paths are kept as raw bytes.
//
// The directories are watched for the kernel's change notices: a look at a
// file or directory that nothing was heard of since its last look finds
// what that look found, without asking the file system again. What cannot
// be watched is asked every time; the rescan asks again about everything.
//
//   FileTailer tailer(root, 6 * 3600, FileTailer::defaultRescanInterval,
//                     FileTailer::Cadence::standard, [](const std::string&) { return true; });
//   for (auto& batch : tailer.poll(platform::wallClockNow(), {})) ...
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Listeners/LineText.h"
#include "Platform/DirectoryHandle.h"
#include "Platform/DirectoryWatches.h"
#include "Platform/FileRange.h"
#include "Platform/FileStatus.h"

namespace vessamire {

class FileTailer {
 public:
  // How often known files are looked at, by how long ago they changed.
  struct Cadence {
    double quietAfter = 0;
    double quietInterval = 0;
    double dormantAfter = 0;
    double dormantInterval = 0;
    static const Cadence standard;  // 900, 2, 21600, 5
    static const Cadence everyPoll; // +inf, 0, +inf, 0
    bool operator==(const Cadence&) const = default;
  };

  // The clocks the tailer reads itself, injectable so a test can step them.
  struct Clocks {
    std::function<double()> uptime;                 // monotonic seconds: the rescan
    std::function<std::int64_t()> realTimeSeconds;  // whole wall-clock seconds: the 3-second rule
    static Clocks system();
  };

  struct Limits {
    // Spare capacity behind every line's text, so a JSON reader that reads
    // past a document's end (simdjson) can parse the line in place.
    std::size_t linePadding = 64;
    // A file's new bytes are read this many at a time (more for a longer
    // line), so the bytes are used while they are still in the cache and
    // memory stays bounded by the longest line, not the longest file.
    std::size_t readChunk = 1 << 20;
    // The read buffer kept from one poll to the next (larger ones are freed).
    std::size_t keptReadBuffer = 4 << 20;
    // Whether directories are watched for change notices (off: every look
    // asks the file system), and how many notices wait between two passes
    // before they are dropped and everything is asked about again.
    bool watchesDirectories = true;
    std::size_t keptNotices = platform::DirectoryWatches::defaultKeptNotices;
    static const Limits standard;
  };

  struct Line {
    std::uint64_t offset = 0;  // of the line's first byte in the file
    std::string text;          // UTF-8, invalid sequences replaced by U+FFFD
    bool operator==(const Line&) const = default;
  };

  struct Batch {
    std::string file;  // the path, raw bytes, as found below the root
    // Reading began again at byte 0: state kept for the file is stale.
    bool restarted = false;
    std::vector<Line> lines;
    bool operator==(const Batch&) const = default;
  };

  // A batch handed over in parts as it is read, without copies: each
  // line's text is a view into the tailer's read buffer (or, for a line
  // whose invalid UTF-8 was repaired, into a repaired copy), valid only
  // while the consumer runs. A file's parts come one after another: the
  // first has `isFirst`, the last `isLast` (and possibly no lines).
  struct LineView {
    std::uint64_t offset = 0;
    LineText text;
  };
  struct BatchView {
    const std::string& file;
    bool restarted;
    const std::vector<LineView>& lines;
    bool isFirst;
    bool isLast;
  };

  static constexpr double defaultRescanInterval = 60;

  FileTailer(std::string root, double recentWindow, double rescanInterval, Cadence cadence,
             std::function<bool(const std::string&)> include, Clocks clocks = Clocks::system(),
             Limits limits = Limits::standard);

  // One pass: at most one batch per file, in ascending path (byte) order.
  // `urgent` paths are looked at whatever the cadence says. Never fails.
  std::vector<Batch> poll(Time now, const std::set<std::string>& urgent);
  // The same pass, handing each batch over in parts as it is read, without
  // copying its lines: nothing holds more than a chunk of a file's new
  // bytes, and a JSON reader can parse each line where it lies.
  void poll(Time now, const std::set<std::string>& urgent, const std::function<void(const BatchView&)>& consume);

  const std::string& root() const { return root_; }
  double recentWindow() const { return recentWindow_; }
  double rescanInterval() const { return rescanInterval_; }
  const Cadence& cadence() const { return cadence_; }

 private:
  struct Tracked {
    std::optional<std::uint64_t> offset;  // first byte not yet returned
    std::uint64_t size = 0;
    std::optional<std::uint64_t> inode;   // of the node last read
    bool isNew = true;
    // A read that failed goes on at the next look, whatever the size says:
    // from `offset` after handing lines over, from byte 0 as restarted when
    // the file had been seen truncated or replaced (then `offset` is none).
    bool resume = false;
  };
  struct TrackedFile {
    std::string path;
    Tracked state;
    bool isGone = false;  // its node was found gone: dropped at the end of the pass
  };
  // What deciding whether a file is due needs, kept beside the tracked
  // files: an idle pass touches these alone.
  struct Look {
    Time last = TimeBase::distantPast;  // when it was last looked at, if `hasLooked`
    Time modified = TimeBase::distantPast;  // its stamp, as its last look found it
    bool hasLooked = false;
    // What its last look found still holds: its directory has been watched
    // since, with nothing heard of the file.
    bool isCurrent = false;
    bool isUrgent = false;  // in this pass
  };
  struct Directory {
    // Its listing is up to date with what its last look found, which still
    // holds: nothing was heard of it since. First, with the times, so that a
    // look at a directory nothing was heard of reads a single cache line.
    bool isCurrent = false;
    std::optional<Time> lastLook;
    Time modified = TimeBase::distantPast;
    std::optional<FileStatus::Stamp> listed;
    std::optional<int> watch;  // the directory's own watch
    bool isUnwatchable = false;  // a watch was refused: asked about at every look
  };

  // Looks may come this much early: passes one interval apart jitter.
  static constexpr double lookSlack = 0.25;

  void findFiles(Time now, bool steppedBack);
  TrackedFile* trackedFile(const std::string& path);
  // The first tracked file whose path is not before `path`.
  std::vector<TrackedFile>::iterator firstTrackedFrom(const std::string& path);
  // Takes the files found by a listing into `tracked_`, in path order.
  void trackFound();
  // Marks the tracked files among `urgent`.
  void markUrgent(const std::set<std::string>& urgent);
  bool isDue(const Look& look, Time now) const;
  bool isDue(const Directory& record, Time now) const;
  // How long a file that changed `age` seconds ago waits between looks.
  double lookInterval(double age) const;
  // The earliest a file looked at may be due again.
  Time nextLook(const Look& look, Time now) const;
  Time nextLook(const Directory& record, Time now) const;
  using DirectoryRecords = std::map<std::string, Directory>;
  // Takes in the change notices heard since the last pass.
  void hearNotices();
  // Watches the directory of `record`; false when it cannot be watched.
  bool watch(DirectoryRecords::iterator record, bool followingLinks);
  void unwatch(Directory& record);
  // Nothing below `path` (nor at it) can be taken as it was last found, and
  // the directories there are no longer watched: they may have moved away.
  void forgetBelow(const std::string& path);
  void forgetAll();
  // Whether the directory holding `file` is watched.
  bool isWatchedWhere(const std::string& file);
  // Lists a directory due for it, records new subdirectories (adding them
  // to `added`) and new files; returns the record to store.
  Directory listDirectory(const std::string& path, Directory record, const FileStatus& status,
                          std::vector<DirectoryRecords::iterator>& added);
  // Reads from the progress in `entry` and hands the lines over. False when
  // nothing could be read (the progress stays as it was); otherwise the
  // progress is advanced past the lines handed over.
  bool read(const std::string& file, Tracked& entry, bool restarted,
            const std::function<void(const BatchView&)>& consume);
  // The views of the complete lines in the first `length` bytes of the
  // buffer, which start at byte `start` of the file.
  void splitLines(std::size_t length, std::uint64_t start);
  // A node below the root, looked at or opened through the pass's handle on
  // the root once the pass has looked at a few.
  std::optional<FileStatus> statusOf(const std::string& path);
  std::variant<platform::FileReader, platform::RangeFailure> openFile(const std::string& path);
  // The part of `path` below the root to reach it through the handle, or
  // null to reach it by its whole path.
  const char* throughRoot(const std::string& path);

  std::string root_;
  double recentWindow_;
  double rescanInterval_;
  Cadence cadence_;
  std::function<bool(const std::string&)> include_;
  Clocks clocks_;
  Limits limits_;

  // In path (byte) order, the visiting order. A flat array, so that an idle
  // pass that finds most files not due runs through contiguous memory
  // instead of chasing tree nodes that have long left the cache.
  std::vector<TrackedFile> tracked_;
  // Beside each tracked file, in the same order: the earliest its next
  // look may be due (a pass skips the files not due by reading this
  // alone), and its look.
  std::vector<Time> nextLook_;
  std::vector<Look> looks_;
  Time earliestLook_ = TimeBase::distantPast;  // no file is due before this
  Look& lookOf(const TrackedFile& file) { return looks_[static_cast<std::size_t>(&file - tracked_.data())]; }
  // The latest time a pass ran at, to notice a wall clock stepped back.
  Time latestPoll_ = TimeBase::distantPast;
  std::vector<std::string> found_;  // new files found by the pass's listings
  DirectoryRecords directories_;
  // Beside the records, in path order, the earliest each may be due: a
  // pass finds the directories due without walking the tree's nodes.
  struct DirectorySlot {
    Time nextLook;
    DirectoryRecords::iterator record;
  };
  std::vector<DirectorySlot> directorySlots_;
  Time earliestDirectoryLook_ = TimeBase::distantPast;  // no directory is due before this
  std::optional<platform::DirectoryWatches> watches_;
  bool watchesTried_ = false;
  std::map<int, DirectoryRecords::iterator> watched_;  // watch number → its directory
  std::optional<std::uint64_t> rootInode_;  // the root may be a link: another target is another tree
  std::string lastWatchedDirectory_;        // of the last file asked about, to spare a lookup per file
  std::optional<double> lastRescan_;
  bool hasPolled_ = false;
  // The root, open for the rest of a pass once it has looked at a few nodes:
  // the others are reached without walking the root's own path for each. A
  // pass that looks at one or two does without: opening costs more.
  static constexpr int lookupsBeforeHandle = 4;
  int lookups_ = 0;
  bool rootOpened_ = false;
  std::optional<platform::DirectoryHandle> rootHandle_;
  platform::ReadBuffer buffer_;
  std::vector<LineView> views_;
  std::deque<std::string> repaired_;  // lines of the last read whose UTF-8 was repaired
};

}  // namespace vessamire
