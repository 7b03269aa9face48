#include "Platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "Platform/Directory.h"
#include "Platform/FileLock.h"

namespace vessamire::platform {

namespace {

struct FilesDescriptor {
  int fd = -1;
  ~FilesDescriptor() { if (fd >= 0) ::close(fd); }
};

constexpr std::string_view temporaryMarker = ".tmp-";
constexpr size_t randomLength = 10;
constexpr std::string_view randomLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string filesLastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>.tmp-": what every temporary file of `path` begins with.
std::string temporaryPrefix(const std::string& path) {
  return std::string(".").append(filesLastComponent(path)).append(temporaryMarker);
}

// ".<name>.tmp-<pid>-<random>": the pid tells a later writer whether the
// file's writer still runs.
std::string temporaryName(const std::string& path) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string suffix(randomLength, 'x');
  for (auto& c : suffix) c = randomLetters[generator() % randomLetters.size()];
  return joinPath(parentDirectory(path),
                  temporaryPrefix(path) + std::to_string(::getpid()) + "-" + suffix);
}

// The writer's pid in a name of our own shape for `prefix`; none for any
// other name.
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9) return std::nullopt;
  pid_t pid = 0;
  for (const char digit : name.substr(0, dash)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    pid = pid * 10 + (digit - '0');
  }
  const std::string_view random = name.substr(dash + 1);
  if (pid <= 0 || random.size() != randomLength ||
      random.find_first_not_of(randomLetters) != std::string_view::npos) {
    return std::nullopt;
  }
  return pid;
}

// A process that exists, also one of another user (EPERM), may still be
// writing; a zombie counts as existing until it is reaped.
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary files of `path` left by writers that were killed
// before their rename. Best effort: nothing here fails the write.
void removeLeftoverTemporaries(const std::string& path) {
  const std::string directory = parentDirectory(path);
  const auto entries = listDirectory(directory);
  if (!entries) return;
  const std::string prefix = temporaryPrefix(path);
  for (const auto& entry : *entries) {
    if (entry.kind == FileStatus::Kind::directory) continue;
    const auto writer = temporaryWriter(entry.name, prefix);
    if (!writer || processExists(*writer)) continue;
    ::unlink(joinPath(directory, entry.name).c_str());
  }
}

// Writes `bytes` to a new temporary file beside `path`, with `mode`, and
// flushes it; its path. On failure nothing is left behind.
Expected<std::string, SystemFailure> writeAside(const std::string& path, std::string_view bytes, mode_t mode) {
  removeLeftoverTemporaries(path);
  std::string temporary = temporaryName(path);
  FilesDescriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
  if (file.fd < 0) return SystemFailure{"open", errno};
  const auto failed = [&](const char* call) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{call, code};
  };
  // The umask may have narrowed the mode; set it before any byte is written.
  if (::fchmod(file.fd, mode) != 0) return failed("fchmod");
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return failed("write");
    }
    written += static_cast<size_t>(count);
  }
  if (::fsync(file.fd) != 0) return failed("fsync");
  return temporary;
}

Expected<Written, SystemFailure> renameOver(const std::string& temporary, const std::string& path) {
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{"rename", code};
  }
  return Written{};
}

}  // namespace

std::optional<std::string> readFile(const std::string& path, std::optional<size_t> limit) {
  FilesDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
    if (limit && bytes.size() > *limit) return std::nullopt;
  }
  return bytes;
}

Expected<Written, SystemFailure> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  const auto temporary = writeAside(path, bytes, mode);
  if (!temporary) return temporary.error();
  return renameOver(*temporary, path);
}

Expected<Replacement, SystemFailure> replaceFileIfUnchanged(const std::string& path, std::string_view bytes,
                                                          mode_t mode, const std::function<bool()>& isUnchanged) {
  const auto temporary = writeAside(path, bytes, mode);
  if (!temporary) return temporary.error();
  // Only a lock held too long stops the write; a directory that cannot be
  // opened or locked at all (a file system without flock) leaves the check.
  const auto lock = FileLock::acquireDirectory(parentDirectory(path), FileLock::Timing::standard);
  if (!lock && lock.error().step == FileLockFailure::Step::lock && lock.error().code == EWOULDBLOCK) {
    ::unlink(temporary->c_str());
    return SystemFailure{"flock", EWOULDBLOCK};
  }
  if (!isUnchanged()) {
    ::unlink(temporary->c_str());
    return Replacement::changedMeanwhile;
  }
  if (auto renamed = renameOver(*temporary, path); !renamed) return renamed.error();
  return Replacement::replaced;
}

Expected<Written, SystemFailure> createDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return SystemFailure{"mkdir", ENOENT};
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Written{};
    return SystemFailure{"mkdir", ENOTDIR};
  }
  const std::string parent = parentDirectory(path);
  if (parent != path && parent != "." && parent != "/") {
    auto made = createDirectories(parent, mode);
    if (!made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return SystemFailure{"mkdir", errno};
  return Written{};
}

std::string parentDirectory(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string joinPath(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  std::string result = directory;
  if (result.back() != '/') result += '/';
  result += component;
  return result;
}

}  // namespace vessamire::platform
