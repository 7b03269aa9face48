#include "Listeners/FileTailer.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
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

// The earliest time of the items (the distant future for none).
template <typename Items, typename TimeOfItem = std::identity>
Time earliestOf(const Items& items, TimeOfItem timeOf = {}) {
  Time earliest = TimeBase::distantFuture;
  for (const auto& item : items) earliest = std::min(earliest, std::invoke(timeOf, item));
  return earliest;
}

std::string childPath(const std::string& directory, const std::string& name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// A line's bytes with invalid UTF-8 replaced by U+FFFD, with `padding`
// spare bytes of capacity.
std::string repairedText(std::string_view raw, std::size_t padding) {
  std::string text;
  text.reserve(raw.size() + raw.size() / 2 + padding);
  for (std::size_t at = 0; at < raw.size();) text::appendScalar(text, text::decodeScalar(raw, at));
  if (text.capacity() < text.size() + padding) text.reserve(text.size() + padding);
  return text;
}

}  // namespace

FileTailer::FileTailer(std::string root, double recentWindow, double rescanInterval, Cadence cadence,
                       std::function<bool(const std::string&)> include, Clocks clocks, Limits limits)
    : root_(std::move(root)),
      recentWindow_(recentWindow),
      rescanInterval_(rescanInterval),
      cadence_(cadence),
      include_(std::move(include)),
      clocks_(std::move(clocks)),
      limits_(limits) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::vector<FileTailer::Batch> FileTailer::poll(Time now, const std::set<std::string>& urgent) {
  std::vector<Batch> batches;
  poll(now, urgent, [&](const BatchView& view) {
    if (view.isFirst) batches.push_back(Batch{view.file, view.restarted, {}});
    auto& lines = batches.back().lines;
    for (const auto& line : view.lines) {
      std::string text;
      text.reserve(line.text.text.size() + limits_.linePadding);
      text.append(line.text.text);
      lines.push_back(Line{line.offset, std::move(text)});
    }
  });
  return batches;
}

void FileTailer::poll(Time now, const std::set<std::string>& urgent,
                      const std::function<void(const BatchView&)>& consume) {
  const bool firstPoll = !hasPolled_;
  hasPolled_ = true;
  if (!watchesTried_) {
    watchesTried_ = true;
    if (limits_.watchesDirectories) watches_ = platform::DirectoryWatches::subscribe(limits_.keptNotices);
  }
  // Behind a wall clock stepped back, files and directories looked at since
  // may be due before their next look says: each is checked.
  const bool steppedBack = now < latestPoll_;
  latestPoll_ = std::max(latestPoll_, now);
  hearNotices();
  findFiles(now, steppedBack);
  markUrgent(urgent);

  // Files whose node is gone are dropped after the walk: lines handed over
  // refer to the paths of the array, which must not move meanwhile.
  bool dropped = false;
  // Files looked at together stay in step (all found at start, say): most
  // passes find none due, and skip the array altogether.
  const bool anyDue = steppedBack || earliestLook_ <= now;
  for (std::size_t index = 0; anyDue && index < tracked_.size(); ++index) {
    if (nextLook_[index] > now && !steppedBack) continue;
    Look& look = looks_[index];
    if (look.isCurrent) {
      // Nothing was heard of it since its last look (so it is no new file):
      // a look now would find the same node, size and stamp and call for no
      // read. Whether it is due is decided without touching its entry.
      if (look.isUrgent || isDue(look, now)) look.last = now;
      look.isUrgent = false;
      nextLook_[index] = nextLook(look, now);
      continue;
    }
    TrackedFile& file = tracked_[index];
    const std::string& path = file.path;
    Tracked& entry = file.state;
    if (!entry.isNew && look.hasLooked && !isDue(look, now) && !look.isUrgent) {
      nextLook_[index] = nextLook(look, now);  // it has aged into a longer interval
      continue;
    }
    look.isUrgent = false;

    const auto status = statusOf(path);
    if (!status || status->kind != FileStatus::Kind::file || status->isHidden) {
      file.isGone = true;
      dropped = true;
      continue;
    }

    // The look is recorded whatever happens; the progress (offset, size,
    // inode, newness) only when the read it calls for succeeds, so a file
    // that cannot be read now is read again at its next look.
    look.modified = TimeBase::fromUnixSeconds(status->modified.unixSeconds());
    look.last = now;
    look.hasLooked = true;
    Tracked next = entry;
    next.isNew = false;
    next.size = status->size;
    next.inode = status->inode;
    next.resume = false;
    std::optional<bool> restarted;  // set when the look calls for a read
    if (entry.isNew) {
      if (firstPoll && now - look.modified > recentWindow_) {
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
    } else if (entry.resume) {
      restarted = !entry.offset;
    }

    const bool adopted = !restarted || read(path, next, *restarted, consume);  // the entry takes what was found
    if (adopted) {
      entry = next;
    } else if (*restarted && !entry.isNew) {
      // The file was seen truncated or replaced but could not be read: its
      // old offset no longer applies, whatever its size at the next look.
      entry.offset = std::nullopt;
      entry.resume = true;
    }
    // The directory was watched before this look (watches are added while
    // directories are looked at, ahead of the files), so any change since
    // will be heard.
    look.isCurrent = adopted && !entry.resume && isWatchedWhere(path);
    nextLook_[index] = nextLook(look, now);
  }
  if (dropped) {
    std::size_t kept = 0;
    for (std::size_t index = 0; index < tracked_.size(); ++index) {
      if (tracked_[index].isGone) continue;
      if (kept != index) {
        tracked_[kept] = std::move(tracked_[index]);
        nextLook_[kept] = nextLook_[index];
        looks_[kept] = looks_[index];
      }
      ++kept;
    }
    tracked_.resize(kept);
    nextLook_.resize(kept);
    looks_.resize(kept);
  }
  if (anyDue) earliestLook_ = earliestOf(nextLook_);
  // The read buffer serves the pass; a large one is not kept between passes.
  if (buffer_.capacity() > limits_.keptReadBuffer) buffer_.release();
  views_.clear();
  repaired_.clear();
  rootHandle_.reset();
  rootOpened_ = false;
  lookups_ = 0;
}

const char* FileTailer::throughRoot(const std::string& path) {
  if (!rootOpened_ && ++lookups_ > lookupsBeforeHandle) {
    rootOpened_ = true;
    rootHandle_ = platform::DirectoryHandle::open(root_);
  }
  if (!rootHandle_ || root_.empty()) return nullptr;
  const std::size_t prefix = root_.size() + (root_.back() == '/' ? 0 : 1);
  if (path.size() <= prefix || path.compare(0, root_.size(), root_) != 0 || path[prefix - 1] != '/') return nullptr;
  return path.c_str() + prefix;
}

std::optional<FileStatus> FileTailer::statusOf(const std::string& path) {
  const char* relative = throughRoot(path);
  return relative ? rootHandle_->status(relative, false) : FileStatus::of(path, false);
}

std::variant<platform::FileReader, platform::RangeFailure> FileTailer::openFile(const std::string& path) {
  const char* relative = throughRoot(path);
  return relative ? rootHandle_->openFile(relative) : platform::FileReader::open(path);
}

std::vector<FileTailer::TrackedFile>::iterator FileTailer::firstTrackedFrom(const std::string& path) {
  return std::lower_bound(tracked_.begin(), tracked_.end(), path,
                          [](const TrackedFile& file, const std::string& key) { return file.path < key; });
}

FileTailer::TrackedFile* FileTailer::trackedFile(const std::string& path) {
  const auto found = firstTrackedFrom(path);
  return found != tracked_.end() && found->path == path ? &*found : nullptr;
}

void FileTailer::trackFound() {
  if (found_.empty()) return;
  std::sort(found_.begin(), found_.end());
  found_.erase(std::unique(found_.begin(), found_.end()), found_.end());  // a listing naming a file twice
  // Merged in path order, each known file keeping its look beside it.
  const std::size_t size = tracked_.size() + found_.size();
  std::vector<TrackedFile> tracked;
  std::vector<Time> nextLooks;
  std::vector<Look> looks;
  tracked.reserve(size);
  nextLooks.reserve(size);
  looks.reserve(size);
  std::size_t known = 0;
  const auto keepKnown = [&] {
    tracked.push_back(std::move(tracked_[known]));
    nextLooks.push_back(nextLook_[known]);
    looks.push_back(looks_[known]);
    ++known;
  };
  for (auto& path : found_) {
    while (known < tracked_.size() && tracked_[known].path < path) keepKnown();
    tracked.push_back(TrackedFile{std::move(path), Tracked{}});
    nextLooks.push_back(TimeBase::distantPast);
    looks.push_back(Look{});
  }
  while (known < tracked_.size()) keepKnown();
  found_.clear();
  earliestLook_ = TimeBase::distantPast;  // the new files are due
  tracked_ = std::move(tracked);
  nextLook_ = std::move(nextLooks);
  looks_ = std::move(looks);
}

void FileTailer::markUrgent(const std::set<std::string>& urgent) {
  for (const auto& path : urgent) {
    if (TrackedFile* file = trackedFile(path)) {
      const auto index = static_cast<std::size_t>(file - tracked_.data());
      looks_[index].isUrgent = true;
      nextLook_[index] = TimeBase::distantPast;
      earliestLook_ = TimeBase::distantPast;
    }
  }
}

double FileTailer::lookInterval(double age) const {
  return age > cadence_.dormantAfter ? cadence_.dormantInterval : age > cadence_.quietAfter ? cadence_.quietInterval : 0;
}

Time FileTailer::nextLook(const Look& look, Time now) const {
  // The interval can only grow as the file ages, so no look is due before this.
  return look.hasLooked ? look.last + lookInterval(now - look.modified) - lookSlack : TimeBase::distantPast;
}

bool FileTailer::isDue(const Look& look, Time now) const {
  // A wall clock stepped backwards makes the file due rather than quiet
  // until the clock catches up with the last look. Otherwise the same sum
  // as the kept next look decides, so a pass that skips a file by its kept
  // time never skips one this finds due.
  return !look.hasLooked || now < look.last || now >= nextLook(look, now);
}

Time FileTailer::nextLook(const Directory& record, Time now) const {
  // Directories know only the quiet tier. One not yet listed, or not yet
  // looked at since the rescan, is due at once.
  if (!record.listed || !record.lastLook) return TimeBase::distantPast;
  const double interval = now - record.modified > cadence_.quietAfter ? cadence_.quietInterval : 0;
  return *record.lastLook + interval - lookSlack;
}

bool FileTailer::isDue(const Directory& record, Time now) const {
  return !record.lastLook || now < *record.lastLook || now >= nextLook(record, now);
}

void FileTailer::findFiles(Time now, bool steppedBack) {
  const double uptime = clocks_.uptime();
  if (!lastRescan_ || uptime - *lastRescan_ >= rescanInterval_) {
    lastRescan_ = uptime;
    // Everything is asked about again, in case a change went unheard (one
    // made through another link to a file, say). Watches are kept.
    for (auto& [path, record] : directories_) record = Directory{.watch = record.watch};
    for (auto& look : looks_) look.isCurrent = false;
    for (auto& slot : directorySlots_) slot.nextLook = TimeBase::distantPast;
    earliestDirectoryLook_ = TimeBase::distantPast;
  }

  // Records of a map stay where they are while others come and go, so the
  // work stack holds them directly, with the slot of each known one.
  struct Work {
    DirectoryRecords::iterator record;
    std::size_t slot;  // `newSlot` for a record added in this pass
  };
  constexpr std::size_t newSlot = static_cast<std::size_t>(-1);
  std::vector<Work> stack;
  const bool anyDue = steppedBack || earliestDirectoryLook_ <= now;
  for (std::size_t slot = 0; anyDue && slot < directorySlots_.size(); ++slot) {
    if (steppedBack || directorySlots_[slot].nextLook <= now) stack.push_back({directorySlots_[slot].record, slot});
  }
  const auto [root, isNewRoot] = directories_.try_emplace(root_);
  bool recordsChanged = isNewRoot;  // records came or went in this pass
  if (isNewRoot) stack.push_back({root, newSlot});
  bool rootErased = false;
  std::vector<DirectoryRecords::iterator> added;  // by listings

  while (!stack.empty()) {
    const auto [found, slot] = stack.back();
    stack.pop_back();
    const auto keepSlot = [&, slot = slot, found = found] {
      if (slot != newSlot) directorySlots_[slot].nextLook = nextLook(found->second, now);
    };
    const bool isRoot = !rootErased && found == root;
    if (found->second.isCurrent && !isRoot) {
      // Nothing was heard of it since its last look, which found its
      // listing up to date: a look would find the same.
      if (isDue(found->second, now)) found->second.lastLook = now;
      keepSlot();
      continue;
    }
    const std::string& path = found->first;
    Directory record = found->second;
    if (record.listed && record.lastLook && !isDue(record, now)) {
      keepSlot();  // it has aged into a longer interval
      continue;
    }

    // The watch comes first: a change made while the directory is looked at
    // is heard at the next pass.
    if (watches_ && !record.watch && !record.isUnwatchable) {
      // One that cannot be watched (too many are) is tried again at the rescan.
      if (watch(found, isRoot)) {
        record.watch = found->second.watch;
      } else {
        record.isUnwatchable = true;
      }
    }
    // Only the root may be a link.
    const auto status = isRoot ? FileStatus::of(path, true) : statusOf(path);
    if (!status || status->kind != FileStatus::Kind::directory) {
      // What was found below it is asked about again, whatever became of it.
      if (isRoot) {
        forgetAll();
      } else {
        forgetBelow(path);
      }
      rootErased = rootErased || isRoot;
      directories_.erase(found);
      recordsChanged = true;
      continue;
    }
    if (isRoot) {
      // Another directory under the root's link: all heard of the old one is moot.
      if (rootInode_ && *rootInode_ != status->inode) {
        forgetAll();
        record = found->second;
        if (watch(found, true)) record.watch = found->second.watch;
      }
      rootInode_ = status->inode;
    }
    record.modified = TimeBase::fromUnixSeconds(status->modified.unixSeconds());
    record.lastLook = now;
    if (!record.listed || *record.listed != status->modified) {
      added.clear();
      record = listDirectory(path, record, *status, added);
      for (const auto& subdirectory : added) stack.push_back({subdirectory, newSlot});
      recordsChanged = recordsChanged || !added.empty();
    }
    record.isCurrent = record.watch && record.listed && *record.listed == status->modified;
    found->second = record;
    keepSlot();
  }
  if (recordsChanged) {
    // The slots are laid out again, in path order.
    directorySlots_.clear();
    directorySlots_.reserve(directories_.size());
    for (auto record = directories_.begin(); record != directories_.end(); ++record) {
      directorySlots_.push_back({nextLook(record->second, now), record});
    }
  }
  if (anyDue || recordsChanged) earliestDirectoryLook_ = earliestOf(directorySlots_, &DirectorySlot::nextLook);
  trackFound();
}

void FileTailer::hearNotices() {
  if (!watches_) return;
  const auto drained = watches_->drain();
  if (drained.overflowed) {
    forgetAll();
    return;
  }
  using Notice = platform::DirectoryWatches::Notice;
  for (const auto& notice : drained.notices) {
    const auto found = watched_.find(notice.watch);
    if (found == watched_.end()) continue;
    const auto record = found->second;
    const std::string directory = record->first;  // a copy: forgetting may end the record's watch
    switch (notice.kind) {
      case Notice::Kind::gone:
        forgetBelow(directory);
        break;
      case Notice::Kind::namesChanged:
        // What comes or goes under that name may be a whole subtree.
        record->second.isCurrent = false;
        forgetBelow(childPath(directory, notice.name));
        break;
      case Notice::Kind::changed: {
        if (notice.name.empty()) {
          record->second.isCurrent = false;
          break;
        }
        const std::string child = childPath(directory, notice.name);
        if (TrackedFile* file = trackedFile(child)) lookOf(*file).isCurrent = false;
        if (const auto subdirectory = directories_.find(child); subdirectory != directories_.end()) {
          subdirectory->second.isCurrent = false;
        }
        break;
      }
    }
  }
}

bool FileTailer::watch(DirectoryRecords::iterator record, bool followingLinks) {
  const auto number = watches_ ? watches_->add(record->first, followingLinks) : std::nullopt;
  if (!number) return false;
  if (watched_.contains(*number)) {
    // One directory under two paths (a mount inside the tree): one place to hear it is enough.
    watches_->remove(*number);
    return false;
  }
  watched_.emplace(*number, record);
  record->second.watch = number;
  return true;
}

void FileTailer::unwatch(Directory& record) {
  record.isCurrent = false;
  if (!record.watch) return;
  watched_.erase(*record.watch);
  watches_->remove(*record.watch);
  record.watch.reset();
  lastWatchedDirectory_.clear();
}

void FileTailer::forgetBelow(const std::string& path) {
  const std::string prefix = path + '/';
  if (TrackedFile* file = trackedFile(path)) lookOf(*file).isCurrent = false;
  for (auto file = firstTrackedFrom(prefix); file != tracked_.end() && file->path.starts_with(prefix); ++file) {
    lookOf(*file).isCurrent = false;
  }
  if (const auto record = directories_.find(path); record != directories_.end()) unwatch(record->second);
  for (auto record = directories_.lower_bound(prefix);
       record != directories_.end() && record->first.starts_with(prefix); ++record) {
    unwatch(record->second);
  }
}

void FileTailer::forgetAll() {
  for (auto& look : looks_) look.isCurrent = false;
  for (auto& [path, record] : directories_) unwatch(record);
  rootInode_.reset();
}

bool FileTailer::isWatchedWhere(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string_view directory(file.data(), slash);
  // Files come in path order: most share the directory of the one before.
  if (!lastWatchedDirectory_.empty() && directory == lastWatchedDirectory_) return true;
  const auto record = directories_.find(std::string(directory));
  if (record == directories_.end() || !record->second.watch) return false;
  lastWatchedDirectory_.assign(directory);
  return true;
}

FileTailer::Directory FileTailer::listDirectory(const std::string& path, Directory record, const FileStatus& status,
                                                std::vector<DirectoryRecords::iterator>& added) {
  const auto entries = platform::listDirectory(path);
  if (!entries) return record;  // `listed` unchanged: listing is tried again at the next look
  // A directory changed within the current second may change again unseen
  // under the same stamp, so it is listed again at its next look.
  const std::int64_t wallSeconds = clocks_.realTimeSeconds();
  const bool settled = status.modified.seconds <= wallSeconds - 3;
  record.listed = settled ? std::optional<FileStatus::Stamp>(status.modified) : std::nullopt;

  for (const auto& entry : *entries) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    std::string child = childPath(path, entry.name);
    FileStatus::Kind kind = entry.kind;
    const bool known = kind == FileStatus::Kind::directory && directories_.contains(child);
    if (kind == FileStatus::Kind::unknown || (kind == FileStatus::Kind::directory && !known)) {
      const auto childStatus = statusOf(child);
      if (!childStatus || childStatus->isHidden) continue;
      kind = childStatus->kind;
    }
    switch (kind) {
      case FileStatus::Kind::directory: {
        // A whole new subtree is walked in the same pass.
        const auto [subdirectory, isNew] = directories_.try_emplace(std::move(child));
        if (isNew) added.push_back(subdirectory);
        break;
      }
      case FileStatus::Kind::file:
        if (!trackedFile(child) && include_(child)) found_.push_back(std::move(child));
        break;
      case FileStatus::Kind::other:
      case FileStatus::Kind::unknown:
        break;
    }
  }
  return record;
}

bool FileTailer::read(const std::string& file, Tracked& entry, bool restarted,
                      const std::function<void(const BatchView&)>& consume) {
  auto opened = openFile(file);
  if (std::holds_alternative<platform::RangeFailure>(opened)) return false;
  auto& reader = std::get<platform::FileReader>(opened);

  const std::size_t padding = limits_.linePadding;
  buffer_.reserve(limits_.readChunk + padding);
  std::uint64_t position = entry.offset.value_or(0);  // the first byte not yet handed over
  std::size_t carried = 0;  // bytes from `position` on already in the buffer: an unfinished line
  bool handedOver = false;
  // The file is read up to the size its look found: bytes written since are
  // read at the next look, which finds the file grown. Reading exactly that
  // much spares the read that would only find the end.
  const std::uint64_t seenSize = entry.size;
  for (;;) {
    // A line cut off by the buffer's end moves to its start and the next
    // read goes on behind it: no byte is read from the file twice.
    const std::uint64_t unread = seenSize > position + carried ? seenSize - (position + carried) : 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.capacity() - padding - carried, unread));
    if (wanted == 0) break;  // nothing new (a read that goes on always has more to read)
    auto got = reader.readAt(position + carried, buffer_.data() + carried, wanted);
    if (std::holds_alternative<platform::RangeFailure>(got)) {
      if (!handedOver) return false;
      entry.resume = true;  // the lines handed over stay handed over
      break;
    }
    const std::size_t fresh = std::get<std::size_t>(got);
    const std::size_t size = carried + fresh;
    char* data = buffer_.data();
    // Only the fresh bytes can hold a line feed: the carried ones hold none.
    const char* lastFeed = fresh > 0 ? static_cast<const char*>(memrchr(data + carried, '\n', fresh)) : nullptr;
    // The end of the file as it is now (shorter than its look found), or as
    // its look found it.
    const bool atEnd = fresh < wanted || position + size >= seenSize;
    if (!lastFeed) {
      if (atEnd) break;  // an unfinished line or nothing
      carried = size;
      buffer_.reserve(2 * buffer_.capacity(), carried);  // a line longer than the buffer
      continue;
    }
    const std::size_t complete = static_cast<std::size_t>(lastFeed - data) + 1;
    splitLines(complete, position);
    // Empty lines give no line: a part holding only those is not handed
    // over, so a read that finds nothing else gives no batch unless restarted.
    if (!views_.empty()) {
      consume(BatchView{file, restarted, views_, !handedOver, false});
      handedOver = true;
    }
    position += complete;
    carried = size - complete;
    if (atEnd) break;
    std::memmove(data, data + complete, carried);
  }
  entry.offset = position;
  if (handedOver || restarted) {
    views_.clear();
    repaired_.clear();
    consume(BatchView{file, restarted, views_, !handedOver, true});
  }
  return true;
}

void FileTailer::splitLines(std::size_t length, std::uint64_t start) {
  views_.clear();
  repaired_.clear();
  const char* data = buffer_.data();
  const bool allValid = simdjson::validate_utf8(data, length);
  // Bytes readable behind a line: the rest of the buffer, padding included.
  const std::size_t readableEnd = buffer_.capacity();
  std::size_t lineStart = 0;
  while (lineStart < length) {
    const char* feed = static_cast<const char*>(std::memchr(data + lineStart, '\n', length - lineStart));
    const std::size_t end = static_cast<std::size_t>(feed - data);
    if (end > lineStart) {
      const std::string_view text(data + lineStart, end - lineStart);
      if (allValid || simdjson::validate_utf8(text.data(), text.size())) {
        views_.push_back(LineView{start + lineStart, LineText{text, readableEnd - end, true}});
      } else {
        const std::string& copy = repaired_.emplace_back(repairedText(text, limits_.linePadding));
        views_.push_back(LineView{start + lineStart, LineText{copy, copy.capacity() - copy.size(), true}});
      }
    }
    lineStart = end + 1;
  }
}

}  // namespace vessamire
