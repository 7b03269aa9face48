// What the system can learn about a running process: its parent, owner,
// start time, executable, controlling terminal and argument vector, read
// from /proc. Every program computes start times with the one function
// here, so the values of one process compare equal across programs.
//
//   if (auto record = platform::processRecord(platform::parentProcessID())) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::platform {

struct ProcessRecord {
  int32_t pid = 0;
  int32_t parentPID = 0;
  uint32_t effectiveUserID = 0;
  // Seconds since 1970-01-01 UTC: boot time + start ticks / clock ticks per
  // second, exact to the kernel's tick (0.01 s on common kernels).
  double startedAt = 0;
  // The kernel's short command name (at most 15 bytes), repaired UTF-8.
  std::string shortName;
  // The executable's path, repaired UTF-8; empty when it cannot be read
  // (another user's process, a kernel thread).
  std::string executablePath;
  // The controlling terminal's name below /dev ("pts/3", "tty1"); none
  // when the process has no terminal or the device is not found.
  std::optional<std::string> terminal;
  // A thread of the kernel's own: root's, with no executable, arguments or
  // terminal. Its record is read from /proc/<pid>/stat alone.
  bool isKernelThread = false;

  struct Limits {
    // Argument vectors beyond this size are treated as unreadable.
    size_t maximumArgumentBytes = 2'097'152;
    static const Limits standard;
  };
};

// The record of `pid`; none when the process does not exist or its status
// cannot be read.
std::optional<ProcessRecord> processRecord(int32_t pid);

// The process's argument vector, argv[0] first, each repaired UTF-8; empty
// when it cannot be read or exceeds the limit.
std::vector<std::string> processArguments(int32_t pid,
                                          const ProcessRecord::Limits& limits = ProcessRecord::Limits::standard);

// Whether `pid` may have an executable: false when /proc/<pid>/exe names
// nothing at all, as for a kernel thread, a process that has ended (a
// zombie included) and a pid with no process; true when it names a file or
// cannot be read (another user's process). One look, without the record.
bool mayHaveExecutable(int32_t pid);

// The program `pid` runs, as its record names it (the path /proc/<pid>/exe
// gives, that of a program replaced on disk as it was, repaired UTF-8), in
// the same one look: none where mayHaveExecutable is false, empty when it
// cannot be read.
std::optional<std::string> processExecutable(int32_t pid);

// The process's current directory (the target of /proc/<pid>/cwd),
// repaired UTF-8; none when it cannot be read (another user's process, a
// process that ended) or is empty.
std::optional<std::string> processWorkingDirectory(int32_t pid);

// The files the process holds open whose path ends with `suffix` (".jsonl":
// an agent's transcript; empty: all), as absolute paths in repaired UTF-8, in the
// order of their descriptors; none when its descriptors cannot be read
// (another user's process, one that ended). Reads the descriptors' links
// alone, never the files.
std::vector<std::string> processOpenFiles(int32_t pid, std::string_view suffix);

// The start time of `pid` in seconds since 1970 (see ProcessRecord).
std::optional<double> processStartTime(int32_t pid);

// The start time of `pid` (as processStartTime) while the process runs;
// none when it does not exist or has ended and only waits for its parent
// to collect it (a zombie): for watching whether a process is still there.
std::optional<double> runningProcessStartTime(int32_t pid);

// Every process there is now, in ascending pid order (those that end while
// the list is read may be in it or not).
std::vector<int32_t> processIDs();

int32_t currentProcessID();
int32_t parentProcessID();
uint32_t realUserID();
uint32_t effectiveUserID();

}  // namespace vessamire::platform
