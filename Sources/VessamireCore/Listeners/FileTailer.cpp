#include "Listeners/FileTailer.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <variant>

#include "Foundation/Text.h"
#include "Platform/Clock.h"
#include "Platform/Directory.h"
#include "Platform/FileRange.h"

namespace vessamire {

static_assert(simdjson::SIMDJSON_PADDING <= 64, "lines carry 64 spare bytes for the JSON reader");

const FileTailer::Cadence FileTailer::Cadence::standard{900, 2, 21600, 5};
const FileTailer::Cadence FileTailer::Cadence::everyPoll{std::numeric_limits<double>::infinity(), 0,
                                                         std::numeric_limits<double>::infinity(), 0};
const FileTailer::Limits FileTailer::Limits::standard{};

FileTailer::Clocks FileTailer::Clocks::system() {
  return Clocks{platform::monotonicUptime, platform::realTimeSeconds};
}

namespace {

// Seconds since 2001 of a modification stamp (counted by the system from 1970).
Time timeOf(const FileStatus::Stamp& stamp) {
  return TimeBase::fromUnixSeconds(static_cast<double>(stamp.seconds) + static_cast<double>(stamp.nanoseconds) / 1e9);
}

std::string childPath(const std::string& directory, const std::string& name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The line's text, valid UTF-8, with `padding` spare bytes of capacity.
std::string lineText(const char* bytes, std::size_t length, bool knownValid, std::size_t padding) {
  std::string text;
  if (knownValid || simdjson::validate_utf8(bytes, length)) {
    text.reserve(length + padding);
    text.append(bytes, length);
    return text;
  }
  const std::string_view raw(bytes, length);
  text.reserve(length + length / 2 + padding);
  for (std::size_t at = 0; at < raw.size();) text::appendScalar(text, text::decodeScalar(raw, at));
  if (text.capacity() < text.size() + padding) text.reserve(text.size() + padding);
  return text;
}

}  // namespace

FileTailer::FileTailer(std::string root, double recentWindow, double rescanInterval, Cadence cadence,
                       std::function<bool(const std::string&)> include, Clocks clocks)
    : root_(std::move(root)),
      recentWindow_(recentWindow),
      rescanInterval_(rescanInterval),
      cadence_(cadence),
      include_(std::move(include)),
      clocks_(std::move(clocks)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::vector<FileTailer::Batch> FileTailer::poll(Time now, const std::set<std::string>& urgent) {
  std::vector<Batch> batches;
  poll(now, urgent, [&](Batch&& batch) { batches.push_back(std::move(batch)); });
  return batches;
}

void FileTailer::poll(Time now, const std::set<std::string>& urgent, const std::function<void(Batch&&)>& consume) {
  const bool firstPoll = !hasPolled_;
  hasPolled_ = true;
  findFiles(now);

  bool removed = false;
  for (const std::string& path : order_) {
    const auto found = tracked_.find(path);
    if (found == tracked_.end()) continue;
    Tracked& entry = found->second;
    if (!entry.isNew && entry.lastLook && !urgent.contains(path) && !isDue(entry, now)) continue;

    const auto status = FileStatus::of(path, false);
    if (!status || status->kind != FileStatus::Kind::file || status->isHidden) {
      tracked_.erase(found);
      removed = true;
      continue;
    }

    // The look is recorded whatever happens; the progress (offset, size,
    // inode, newness) only when the read it calls for succeeds, so a file
    // that cannot be read now is read again at its next look.
    entry.modified = timeOf(status->modified);
    entry.lastLook = now;
    Tracked next = entry;
    next.isNew = false;
    next.size = status->size;
    next.inode = status->inode;
    std::optional<bool> restarted;  // set when the look calls for a read
    if (entry.isNew) {
      if (firstPoll && now - entry.modified > recentWindow_) {
        next.offset = std::nullopt;  // old history is skipped
      } else {
        next.offset = 0;
        restarted = true;
      }
    } else if (entry.inode && *entry.inode != status->inode) {
      // Another file now stands under the path: nothing of the old one's
      // offset applies to it, whatever its size.
      next.offset = 0;
      restarted = true;
    } else if (status->size != entry.size) {
      if (status->size < entry.size || !entry.offset) {
        next.offset = 0;
        restarted = true;
      } else {
        restarted = false;
      }
    }

    if (!restarted) {
      entry = next;
      continue;
    }
    std::optional<Batch> batch;
    if (!read(path, next, *restarted, batch)) continue;
    entry = next;
    if (batch) consume(std::move(*batch));
  }
  if (removed) rebuildOrder();
}

bool FileTailer::isDue(const Tracked& entry, Time now) const {
  const Time lastLook = *entry.lastLook;
  // A wall clock stepped backwards makes the file due rather than quiet
  // until the clock catches up with the last look.
  if (now < lastLook) return true;
  const double age = now - entry.modified;
  const double interval = age > cadence_.dormantAfter ? cadence_.dormantInterval
                          : age > cadence_.quietAfter ? cadence_.quietInterval
                                                      : 0;
  return now - lastLook >= interval - 0.25;
}

bool FileTailer::isDue(const Directory& record, Time now) const {
  const Time lastLook = *record.lastLook;
  if (now < lastLook) return true;
  const double age = now - record.modified;
  const double threshold = age > cadence_.quietAfter ? cadence_.quietInterval - 0.25 : -0.25;
  return now - lastLook >= threshold;
}

void FileTailer::findFiles(Time now) {
  const double uptime = clocks_.uptime();
  if (!lastRescan_ || uptime - *lastRescan_ >= rescanInterval_) {
    lastRescan_ = uptime;
    for (auto& [path, record] : directories_) record = Directory{};
  }
  directories_.try_emplace(root_);

  std::vector<std::string> stack;
  stack.reserve(directories_.size());
  for (const auto& [path, record] : directories_) stack.push_back(path);

  bool addedFiles = false;
  while (!stack.empty()) {
    const std::string path = std::move(stack.back());
    stack.pop_back();
    const auto found = directories_.find(path);
    if (found == directories_.end()) continue;
    Directory record = found->second;
    if (record.listed && record.lastLook && !isDue(record, now)) continue;

    const auto status = FileStatus::of(path, path == root_);  // only the root may be a link
    if (!status || status->kind != FileStatus::Kind::directory) {
      directories_.erase(found);
      continue;
    }
    record.modified = timeOf(status->modified);
    record.lastLook = now;
    if (record.listed && *record.listed == status->modified) {
      found->second = record;
      continue;
    }
    listDirectory(path, record, *status, stack, addedFiles);
  }
  if (addedFiles) rebuildOrder();
}

void FileTailer::listDirectory(const std::string& path, Directory& record, const FileStatus& status,
                               std::vector<std::string>& stack, bool& addedFiles) {
  const auto entries = platform::listDirectory(path);
  if (!entries) {
    directories_[path] = record;  // `listed` unchanged: listing is tried again at the next look
    return;
  }
  // A directory changed within the current second may change again unseen
  // under the same stamp, so it is listed again at its next look.
  const std::int64_t wallSeconds = clocks_.realTimeSeconds();
  const bool settled = status.modified.seconds <= wallSeconds - 3;
  record.listed = settled ? std::optional<FileStatus::Stamp>(status.modified) : std::nullopt;
  directories_[path] = record;

  for (const auto& entry : *entries) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    std::string child = childPath(path, entry.name);
    FileStatus::Kind kind = entry.kind;
    const bool known = kind == FileStatus::Kind::directory && directories_.contains(child);
    if (kind == FileStatus::Kind::unknown || (kind == FileStatus::Kind::directory && !known)) {
      const auto childStatus = FileStatus::of(child, false);
      if (!childStatus || childStatus->isHidden) continue;
      kind = childStatus->kind;
    }
    switch (kind) {
      case FileStatus::Kind::directory:
        if (directories_.try_emplace(child).second) stack.push_back(std::move(child));
        break;
      case FileStatus::Kind::file:
        if (!tracked_.contains(child) && include_(child)) {
          tracked_.emplace(std::move(child), Tracked{});
          addedFiles = true;
        }
        break;
      case FileStatus::Kind::other:
      case FileStatus::Kind::unknown:
        break;
    }
  }
}

bool FileTailer::read(const std::string& file, Tracked& entry, bool restarted, std::optional<Batch>& batch) const {
  const std::uint64_t start = entry.offset.value_or(0);
  auto result = platform::readToEnd(file, start, limits_.linePadding);
  if (std::holds_alternative<platform::RangeFailure>(result)) return false;
  const std::string bytes = std::move(std::get<std::string>(result));

  const char* data = bytes.data();
  const char* lastFeed = static_cast<const char*>(memrchr(data, '\n', bytes.size()));
  const std::size_t complete = lastFeed ? static_cast<std::size_t>(lastFeed - data) + 1 : 0;
  const bool allValid = simdjson::validate_utf8(data, complete);

  std::vector<Line> lines;
  std::size_t lineStart = 0;
  while (lineStart < complete) {
    const char* feed = static_cast<const char*>(std::memchr(data + lineStart, '\n', complete - lineStart));
    const std::size_t end = static_cast<std::size_t>(feed - data);
    if (end > lineStart) {
      lines.push_back(Line{start + lineStart, lineText(data + lineStart, end - lineStart, allValid, limits_.linePadding)});
    }
    lineStart = end + 1;
  }
  entry.offset = start + complete;
  if (restarted || !lines.empty()) batch = Batch{file, restarted, std::move(lines)};
  return true;
}

void FileTailer::rebuildOrder() {
  order_.clear();
  order_.reserve(tracked_.size());
  for (const auto& [path, entry] : tracked_) order_.push_back(path);  // std::map: byte order
}

}  // namespace vessamire
