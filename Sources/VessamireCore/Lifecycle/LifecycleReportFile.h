// One file per reporting session in "<data directory>/lifecycle", named
// "<agent>-<url-safe Base64 of the native session id>.json", holding the
// session's newest LifecycleReport as compact JSON in declared key order.
// Writers (short-lived hook processes, often several per session at once)
// serialise on a ".lock" file beside the report, keep whichever report was
// observed last, and replace the file atomically through a private
// temporary file. The reader takes no lock and trusts nothing: it skips
// anything oversized, not a regular file of the current user, undecodable
// or stored under another session's name, and reads nothing from a
// directory that another user owns or may write to.
//
//   auto written = LifecycleReportFile::write(report, dataDirectory);
//   auto reports = LifecycleReportFile::read(dataDirectory);  // oldest first
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Lifecycle/LifecycleReport.h"
#include "Platform/FileLock.h"

namespace vessamire::LifecycleReportFile {

struct Limits {
  size_t maximumFileBytes = 32'768;
  platform::FileLock::Timing lockTiming = platform::FileLock::Timing::standard;
  static const Limits standard;
};

// Why a write failed. `code` is the fixed POSIX code of the step (EACCES for
// the lock or temporary file, EWOULDBLOCK for the lock, EFBIG for an
// oversized report, EIO for writing or renaming), the file system's errno
// for the directory, EINVAL for a report JSON cannot hold (a time that is
// not finite).
struct Failure {
  enum class Step { directory, lockFile, lock, encoding, tooLarge, temporaryFile, writing };
  Step step = Step::directory;
  int code = 0;
  bool operator==(const Failure&) const = default;
};

enum class WriteOutcome {
  stored,         // the file now holds the report
  keptNewer,      // the stored report was observed later and stays
};

std::string directory(const std::string& dataDirectory);
// "claudeCode-YWJj.json" for the Claude Code session "abc".
std::string fileName(AgentKind agent, std::string_view nativeSessionID);

// Stores the report unless a later-observed one is stored; a compaction
// report takes over the stored report's status as its effective status.
// After a failure the stored file is unchanged, no temporary file remains
// and the lock is released.
[[nodiscard]] Expected<WriteOutcome, Failure> write(const LifecycleReport& report, const std::string& dataDirectory,
                                                    const Limits& limits = Limits::standard);

// Every valid report, earliest `observedAt` first (stable). Never fails.
[[nodiscard]] std::vector<LifecycleReport> read(const std::string& dataDirectory, const Limits& limits = Limits::standard);

}  // namespace vessamire::LifecycleReportFile
