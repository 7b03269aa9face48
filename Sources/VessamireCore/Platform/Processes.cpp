#include "Platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <string_view>

#include "Foundation/Text.h"

namespace vessamire::platform {

const ProcessRecord::Limits ProcessRecord::Limits::standard{};

namespace {

struct ProcessesDescriptor {
  int fd = -1;
  ~ProcessesDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads a /proc file whole (they report a size of 0, so read to the end).
// The kernel fills what a read asks for while the file has more: a read
// that leaves room in the buffer met the end, and no further read is
// needed to learn so (a table of the machine's processes reads two such
// files per process). None when it cannot be opened or read, or holds
// more than `limit` bytes.
std::optional<std::string> readProcFile(const std::string& path, size_t limit) {
  ProcessesDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  std::string bytes;
  std::array<char, 16384> buffer;  // only what `read` fills is used
  for (;;) {
    const ssize_t count = ::read(file.fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(count));
    if (bytes.size() > limit) return std::nullopt;
    if (static_cast<size_t>(count) < buffer.size()) break;
  }
  return bytes;
}

std::string procPath(int32_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

// /proc/<pid>/stat, a line the kernel writes whole on the first read: one
// that leaves room in the buffer has all of it, and no second read is
// needed to learn so. A table of the machine's processes reads one per pid.
std::optional<std::string> readStatLine(int32_t pid) {
  ProcessesDescriptor file{::open(procPath(pid, "stat").c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  std::array<char, 4096> buffer;  // only what `read` fills is used
  ssize_t count;
  do {
    count = ::read(file.fd, buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return std::nullopt;
  if (static_cast<size_t>(count) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(count));
  // A line longer than the buffer (never seen): read the way any other file is.
  return readProcFile(procPath(pid, "stat"), 1 << 16);
}

template <class Integer>
std::optional<Integer> parseInteger(std::string_view text) {
  Integer value{};
  const auto* end = text.data() + text.size();
  const auto [pointer, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || pointer != end) return std::nullopt;
  return value;
}

// The fields after the command name of /proc/<pid>/stat: the name is in
// parentheses and may itself hold spaces and parentheses, so it ends at the
// last ")".
struct StatLine {
  std::string command;
  std::vector<std::string_view> fields;  // fields[0] is the state (field 3)
};

std::optional<StatLine> splitStatLine(const std::string& line) {
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  StatLine result;
  result.command = line.substr(open + 1, close - open - 1);
  result.fields.reserve(52);  // the fields after the name, as proc(5) lists them
  std::string_view rest(line);
  rest.remove_prefix(close + 1);
  size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\n')) ++at;
    const size_t start = at;
    while (at < rest.size() && rest[at] != ' ' && rest[at] != '\n') ++at;
    if (at > start) result.fields.push_back(rest.substr(start, at - start));
  }
  return result;
}

// The flag of field 9 of /proc/<pid>/stat that marks a kernel thread
// (PF_KTHREAD).
constexpr unsigned long kernelThreadFlag = 0x00200000;

// Field numbers of proc(5), counted from 1 (pid is 1, comm is 2).
std::optional<std::string_view> statField(const StatLine& line, size_t number) {
  const size_t index = number - 3;
  if (number < 3 || index >= line.fields.size()) return std::nullopt;
  return line.fields[index];
}

std::optional<long long> readBootTime() {
  const auto stat = readProcFile("/proc/stat", 1 << 22);
  if (!stat) return std::nullopt;
  std::string_view text(*stat);
  size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const auto line = text.substr(at, end - at);
    if (line.starts_with("btime ")) return parseInteger<long long>(text::trimSpacesAndTabs(line.substr(6)));
    at = end + 1;
  }
  return std::nullopt;
}

// The boot time, read again at most once a second: the kernel writes all
// of /proc/stat (every CPU's counters) to say it, and a table of the
// machine's processes asks it once a process. Within that second every
// start time is computed from the same value.
std::optional<long long> bootTime() {
  static std::mutex lock;
  static std::optional<long long> known;
  static std::chrono::steady_clock::time_point readAt;
  const std::lock_guard guard(lock);
  const auto now = std::chrono::steady_clock::now();
  if (!known || now - readAt >= std::chrono::seconds(1)) {
    known = readBootTime();
    readAt = now;
  }
  return known;
}

std::optional<double> startTimeFromTicks(std::string_view ticksText) {
  const auto ticks = parseInteger<unsigned long long>(ticksText);
  const auto boot = bootTime();
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ticks || !boot || perSecond <= 0) return std::nullopt;
  return static_cast<double>(*boot) + static_cast<double>(*ticks) / static_cast<double>(perSecond);
}

std::optional<std::string> findCharacterDevice(const std::string& directory, const std::string& prefix, dev_t device) {
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (::lstat((directory + "/" + name).c_str(), &status) != 0) continue;
    if (S_ISCHR(status.st_mode) && status.st_rdev == device) {
      found = prefix + name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

bool isCharacterDevice(const std::string& path, dev_t device) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

// The /dev name of a controlling-terminal number (tty_nr of proc(5)).
std::optional<std::string> terminalName(long long number) {
  if (number <= 0) return std::nullopt;
  const auto value = static_cast<unsigned long long>(number);
  const unsigned major = static_cast<unsigned>((value >> 8) & 0xfff);
  const unsigned minor = static_cast<unsigned>((value & 0xff) | ((value >> 12) & 0xfff00));
  const dev_t device = makedev(major, minor);
  // Pseudo-terminals and consoles by their well-known numbers first, then
  // a search of /dev/pts and /dev for the device.
  std::vector<std::string> candidates;
  if (major >= 136 && major <= 143) candidates.push_back("pts/" + std::to_string((major - 136) * 256 + minor));
  if (major == 4 && minor < 64) candidates.push_back("tty" + std::to_string(minor));
  if (major == 4 && minor >= 64) candidates.push_back("ttyS" + std::to_string(minor - 64));
  for (const auto& candidate : candidates) {
    if (isCharacterDevice("/dev/" + candidate, device)) return candidate;
  }
  if (auto found = findCharacterDevice("/dev/pts", "pts/", device)) return found;
  return findCharacterDevice("/dev", "", device);
}

std::optional<uint32_t> effectiveUserOf(int32_t pid) {
  const auto status = readProcFile(procPath(pid, "status"), 1 << 20);
  if (!status) return std::nullopt;
  const auto at = status->find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  const auto end = status->find('\n', at + 1);
  std::string_view line(status->data() + at + 5, (end == std::string::npos ? status->size() : end) - at - 5);
  // Real, effective, saved and file-system ids, separated by tabs.
  std::vector<std::string_view> ids;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != '\t' && line[i] != ' ') ++i;
    if (i > start) ids.push_back(line.substr(start, i - start));
  }
  if (ids.size() < 2) return std::nullopt;
  return parseInteger<uint32_t>(ids[1]);
}

// What /proc/<pid>/exe names: none when it names nothing at all, empty
// when it cannot be read.
std::optional<std::string> executableLink(int32_t pid) {
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), buffer.data(), buffer.size());
  if (length < 0 && errno == ENOENT) return std::nullopt;
  if (length < 1) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(length));
  // An executable replaced on disk while running (an agent that updated
  // itself) still names the program it was.
  static constexpr std::string_view deleted = " (deleted)";
  if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return text::repairUTF8(path);
}

std::string executablePathOf(int32_t pid) { return executableLink(pid).value_or(""); }

}  // namespace

std::optional<ProcessRecord> processRecord(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  const auto line = readStatLine(pid);
  if (!line) return std::nullopt;
  const auto stat = splitStatLine(*line);
  if (!stat) return std::nullopt;
  const auto parent = statField(*stat, 4);
  const auto terminal = statField(*stat, 7);
  const auto flags = statField(*stat, 9);
  const auto start = statField(*stat, 22);
  if (!parent || !terminal || !flags || !start) return std::nullopt;
  const auto parentPID = parseInteger<int32_t>(*parent);
  const auto terminalNumber = parseInteger<long long>(*terminal);
  const auto flagBits = parseInteger<unsigned long>(*flags);
  const auto startedAt = startTimeFromTicks(*start);
  if (!parentPID || !terminalNumber || !flagBits || !startedAt) return std::nullopt;

  ProcessRecord record;
  record.pid = pid;
  record.parentPID = *parentPID;
  record.startedAt = *startedAt;
  record.shortName = text::repairUTF8(stat->command);
  record.terminal = terminalName(*terminalNumber);
  // Most of a machine's pids are the kernel's threads, and their status
  // and executable say nothing /proc/<pid>/stat did not: root's, none.
  if (*flagBits & kernelThreadFlag) {
    record.isKernelThread = true;
    return record;
  }
  const auto owner = effectiveUserOf(pid);
  if (!owner) return std::nullopt;
  record.effectiveUserID = *owner;
  record.executablePath = executablePathOf(pid);
  return record;
}

bool mayHaveExecutable(int32_t pid) {
  if (pid <= 0) return false;
  std::array<char, 1> target;  // what the link names does not matter here
  return ::readlink(procPath(pid, "exe").c_str(), target.data(), target.size()) >= 0 || errno != ENOENT;
}

std::optional<std::string> processExecutable(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  return executableLink(pid);
}

std::vector<std::string> processArguments(int32_t pid, const ProcessRecord::Limits& limits) {
  if (pid <= 0) return {};
  const auto area = readProcFile(procPath(pid, "cmdline"), limits.maximumArgumentBytes);
  if (!area) return {};
  std::vector<std::string> arguments;
  size_t at = 0;
  while (at < area->size()) {
    auto end = area->find('\0', at);
    if (end == std::string::npos) end = area->size();
    arguments.push_back(text::repairUTF8(std::string_view(*area).substr(at, end - at)));
    at = end + 1;
  }
  return arguments;
}

std::optional<std::string> processWorkingDirectory(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink(procPath(pid, "cwd").c_str(), buffer.data(), buffer.size());
  if (length < 1 || static_cast<size_t>(length) >= buffer.size()) return std::nullopt;
  return text::repairUTF8(std::string_view(buffer.data(), static_cast<size_t>(length)));
}

namespace {

std::optional<double> startTimeOf(int32_t pid, bool runningOnly) {
  if (pid <= 0) return std::nullopt;
  const auto line = readStatLine(pid);
  if (!line) return std::nullopt;
  const auto stat = splitStatLine(*line);
  if (!stat) return std::nullopt;
  if (runningOnly) {
    // "Z" is a zombie; "X" (and "x" on older kernels) a process being torn down.
    const auto state = statField(*stat, 3);
    if (!state || *state == "Z" || *state == "X" || *state == "x") return std::nullopt;
  }
  const auto start = statField(*stat, 22);
  if (!start) return std::nullopt;
  return startTimeFromTicks(*start);
}

}  // namespace

std::optional<double> processStartTime(int32_t pid) { return startTimeOf(pid, false); }

std::optional<double> runningProcessStartTime(int32_t pid) { return startTimeOf(pid, true); }

std::vector<std::string> processOpenFiles(int32_t pid, std::string_view suffix) {
  std::vector<std::string> files;
  if (pid <= 0) return files;
  const std::string folder = procPath(pid, "fd");
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return files;
  std::vector<std::pair<int, std::string>> found;
  std::array<char, 4096> buffer{};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    const auto descriptor = parseInteger<int>(name);
    if (!descriptor) continue;
    const ssize_t length = ::readlink((folder + "/" + entry->d_name).c_str(), buffer.data(), buffer.size());
    if (length < 1 || static_cast<size_t>(length) >= buffer.size()) continue;
    const std::string_view target(buffer.data(), static_cast<size_t>(length));
    // Sockets, pipes and anonymous files read as "socket:[…]" and the like.
    if (!target.starts_with('/') || !target.ends_with(suffix)) continue;
    found.emplace_back(*descriptor, text::repairUTF8(target));
  }
  ::closedir(listing);
  std::sort(found.begin(), found.end());
  for (auto& [descriptor, path] : found) files.push_back(std::move(path));
  return files;
}

std::vector<int32_t> processIDs() {
  std::vector<int32_t> pids;
  DIR* listing = ::opendir("/proc");
  if (!listing) return pids;
  while (const dirent* entry = ::readdir(listing)) {
    // Only the decimal names are processes; "+1" and the like parse but are none.
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() < '0' || name.front() > '9') continue;
    if (const auto pid = parseInteger<int32_t>(name); pid && *pid > 0) pids.push_back(*pid);
  }
  ::closedir(listing);
  std::sort(pids.begin(), pids.end());
  return pids;
}

int32_t currentProcessID() { return static_cast<int32_t>(::getpid()); }
int32_t parentProcessID() { return static_cast<int32_t>(::getppid()); }
uint32_t realUserID() { return static_cast<uint32_t>(::getuid()); }
uint32_t effectiveUserID() { return static_cast<uint32_t>(::geteuid()); }

}  // namespace vessamire::platform
