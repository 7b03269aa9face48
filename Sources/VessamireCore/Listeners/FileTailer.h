// The incremental reader of a directory tree of append-only line files (the
// agents' JSONL transcripts). Each poll finds new files, looks at known files
// at a rate that depends on how recently each changed, and returns per file
// only the complete lines appended since the last poll, with their offsets.
// It never parses lines. A plain value driven from one thread.
//
//   FileTailer tailer(root, 6 * 3600, FileTailer::defaultRescanInterval,
//                     FileTailer::Cadence::standard, [](const std::string&) { return true; });
//   for (auto& batch : tailer.poll(platform::wallClockNow(), {})) ...
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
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

  static constexpr double defaultRescanInterval = 60;

  FileTailer(std::string root, double recentWindow, double rescanInterval, Cadence cadence,
             std::function<bool(const std::string&)> include, Clocks clocks = Clocks::system());

  // One pass: at most one batch per file, in ascending path (byte) order.
  // `urgent` paths are looked at whatever the cadence says. Never fails.
  std::vector<Batch> poll(Time now, const std::set<std::string>& urgent);
  // The same pass, handing each batch over as soon as it is read, so a
  // consumer never holds more than one file's new lines.
  void poll(Time now, const std::set<std::string>& urgent, const std::function<void(Batch&&)>& consume);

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
    Time modified = TimeBase::distantPast;
    std::optional<Time> lastLook;
  };
  struct Directory {
    std::optional<FileStatus::Stamp> listed;
    Time modified = TimeBase::distantPast;
    std::optional<Time> lastLook;
  };

  void findFiles(Time now);
  bool isDue(const Tracked& entry, Time now) const;
  bool isDue(const Directory& record, Time now) const;
  void listDirectory(const std::string& path, Directory& record, const FileStatus& status,
                     std::vector<std::string>& stack, bool& addedFiles);
  // Reads from the progress in `entry`; on success advances it and returns
  // true with the batch (if any) in `batch`.
  bool read(const std::string& file, Tracked& entry, bool restarted, std::optional<Batch>& batch) const;
  void rebuildOrder();

  std::string root_;
  double recentWindow_;
  double rescanInterval_;
  Cadence cadence_;
  std::function<bool(const std::string&)> include_;
  Clocks clocks_;
  Limits limits_ = Limits::standard;

  std::map<std::string, Tracked> tracked_;
  std::vector<std::string> order_;
  std::map<std::string, Directory> directories_;
  std::optional<double> lastRescan_;
  bool hasPolled_ = false;
};

}  // namespace vessamire
