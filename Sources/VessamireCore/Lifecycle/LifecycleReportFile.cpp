/*
 * Stores lifecycle reports as one JSON file per session and loads them back; the directory is the
 * only state its callers share. A write creates the directory, takes the session's lock, compares
 * with what is stored, checks and encodes the report, then moves a finished temporary file into
 * place. A read lists the directory, drops what fails validation and sorts the rest by time. Both
 * go through readFile, so a writer compares only against reports a reader with the same limits
 * would accept.
 */
#include "Lifecycle/LifecycleReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "Foundation/JsonCoding.h"
#include "Foundation/StableOrder.h"

#include "Platform/Files.h"
#include "Platform/PrivateFiles.h"

namespace vessamire::LifecycleReportFile {

const Limits Limits::standard{};

namespace {

constexpr mode_t directoryMode = 0700;
constexpr mode_t fileMode = 0600;

// Three bytes become four 6-bit indices: "abc" is 0x616263, which splits into 24, 22, 9 and 35 and
// gives "YWJj". The casts to uint8_t matter because a negative char would spread its sign bits
// over the whole group.
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t group = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += alphabet[(group >> 6) & 63];
    out += alphabet[group & 63];
  }
  // One or two bytes may be left over; "=" fills the places without data, so "a" gives 24 and 16
  // and becomes "YQ==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool isFinite(const LifecycleReport& report) {
  if (!std::isfinite(report.observedAt)) return false;
  return !(report.process && report.process->startedAt && !std::isfinite(*report.process->startedAt));
}

std::optional<LifecycleReport> readFile(const platform::TrustedDirectory& directory, const std::string& name,
                                        size_t limit) {
  const auto bytes = directory.readOwnedFile(name, limit);
  if (!bytes) return std::nullopt;
  const auto parsed = json::parse(*bytes);
  if (!parsed) return std::nullopt;
  auto report = json::decode<LifecycleReport>(*parsed);
  if (!report) return std::nullopt;
  if (report->agent != AgentKind::claudeCode && report->agent != AgentKind::codex) return std::nullopt;
  // A report copied under another session's name is not that session's.
  if (name != fileName(report->agent, report->nativeSessionID)) return std::nullopt;
  return std::move(report).value();
}

std::optional<LifecycleReport> storedReport(const std::string& lifecycleDirectory, const std::string& name,
                                            size_t limit) {
  const auto trusted = platform::TrustedDirectory::open(lifecycleDirectory);
  if (!trusted) return std::nullopt;
  return readFile(*trusted, name, limit);
}

}  // namespace

std::string directory(const std::string& dataDirectory) { return platform::joinPath(dataDirectory, "lifecycle"); }

std::string fileName(AgentKind agent, std::string_view nativeSessionID) {
  std::string encoded = base64(nativeSessionID);
  // A "/" would split the name into path components. readFile rebuilds names through this
  // function, so changing the mapping makes files already stored unreadable.
  std::replace(encoded.begin(), encoded.end(), '/', '_');
  std::replace(encoded.begin(), encoded.end(), '+', '-');
  return std::string(rawValue(agent)) + "-" + encoded + ".json";
}

Expected<WriteOutcome, Failure> write(const LifecycleReport& report, const std::string& dataDirectory,
                                      const Limits& limits) {
  const std::string folder = directory(dataDirectory);
  if (auto made = platform::createDirectories(folder, directoryMode); !made) {
    return Failure{Failure::Step::directory, made.error().code};
  }
  const std::string name = fileName(report.agent, report.nativeSessionID);
  const std::string path = platform::joinPath(folder, name);

  // The lock needs a file of its own, because the move below replaces the report's file and would
  // leave a lock on the old one. It must cover everything from the comparison to that move.
  auto lock = platform::FileLock::acquire(path + ".lock", limits.lockTiming, fileMode);
  if (!lock) {
    switch (lock.error().step) {
      case platform::FileLockFailure::Step::open: return Failure{Failure::Step::lockFile, EACCES};
      case platform::FileLockFailure::Step::lock: return Failure{Failure::Step::lock, EWOULDBLOCK};
    }
  }

  // Under the lock: read, compare, replace. The newest observation wins
  // whatever the order in which the writers arrive.
  LifecycleReport stored = report;
  // A stored report that cannot be read counts as none and gets replaced. The comparison is
  // strict, so with equal times the incoming report wins.
  const auto previous = storedReport(folder, name, limits.maximumFileBytes);
  if (previous && previous->observedAt > report.observedAt) return WriteOutcome::keptNewer;
  // status() prefers an effective status, so a run of compactions carries the first one along:
  // after Stop, two SessionCompacted reports in a row both hold the status of Stop. With nothing
  // stored, the field is cleared.
  if (stored.event == LifecycleEvent::sessionCompacted) {
    stored.effectiveStatus = previous ? std::optional(previous->status()) : std::nullopt;
  }

  if (!isFinite(stored)) return Failure{Failure::Step::encoding, EINVAL};
  const std::string bytes = json::write(lifecycleReport::orderedJson(stored), {.pretty = false, .escapeSlashes = true});
  // readFile applies the same limit, so a larger file would be stored and then refused.
  if (bytes.size() > limits.maximumFileBytes) return Failure{Failure::Step::tooLarge, EFBIG};

  // The temporary file shares the folder because a rename cannot cross file systems, and its
  // ".tmp" ending makes read() pass over it.
  const std::string temporary = platform::joinPath(folder, "." + UUID::random().uppercasedText() + ".tmp");
  auto file = platform::PrivateFile::create(temporary, fileMode);
  if (!file) return Failure{Failure::Step::temporaryFile, EACCES};
  if (!file->write(bytes) || !file->moveTo(path)) return Failure{Failure::Step::writing, EIO};
  return WriteOutcome::stored;
}

std::vector<LifecycleReport> read(const std::string& dataDirectory, const Limits& limits) {
  std::vector<LifecycleReport> reports;
  const auto trusted = platform::TrustedDirectory::open(directory(dataDirectory));
  if (!trusted) return reports;
  for (const auto& name : trusted->entryNames()) {
    // Leaves out lock and temporary files, and also a file named just ".json", which is exactly
    // five characters long.
    if (name.size() <= 5 || !name.ends_with(".json")) continue;
    if (auto report = readFile(*trusted, name, limits.maximumFileBytes)) reports.push_back(std::move(*report));
  }
  stableSort(reports, [](const LifecycleReport& a, const LifecycleReport& b) { return a.observedAt < b.observedAt; });
  return reports;
}

}  // namespace vessamire::LifecycleReportFile
