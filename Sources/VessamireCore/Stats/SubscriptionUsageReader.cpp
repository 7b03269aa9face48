/*
 * Finds the current Codex and Claude Code readings on disk. Each poll walks the rollout folder,
 * sorts the files found from newest to oldest, and parses those whose date differs from the one
 * noted at their last read. The best Codex reading and the noted dates live on between polls, so a
 * quiet poll costs the walk but no parsing of rollouts. The Claude reading is built anew each time
 * and never remembered.
 */
#include "Stats/SubscriptionUsageReader.h"

#include <algorithm>

#include "Foundation/StableOrder.h"
#include "Platform/Directory.h"
#include "Platform/FileStatus.h"
#include "Platform/Files.h"

namespace vessamire {

namespace {

// A double near 1.7 billion seconds resolves about 0.24 microseconds, so changes closer together
// than that can look like the same date.
Time modificationDate(const FileStatus& status) {
  return TimeBase::fromUnixSeconds(static_cast<double>(status.modified.seconds) +
                                   static_cast<double>(status.modified.nanoseconds) / 1e9);
}

bool isRolloutName(std::string_view name) {
  constexpr std::string_view prefix = "rollout-";
  constexpr std::string_view extension = ".jsonl";
  // At least 14 characters, 8 for the prefix and 6 for the extension, so the two cannot overlap
  // and the subtraction below cannot wrap.
  return name.size() > prefix.size() + extension.size() - 1 && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - extension.size()) == extension;
}

// Depth-first in name order, a folder's tree walked where the folder is met.
// A folder reached twice through links is not entered again, and the walk
// goes no deeper than `maximumDepth`.
constexpr int maximumDepth = 64;

void collect(const std::string& folder, int depth, std::vector<std::uint64_t>& entered,
             std::vector<SubscriptionUsageReader::Rollout>& into) {
  const auto folderStatus = FileStatus::of(folder, true);
  if (!folderStatus || folderStatus->kind != FileStatus::Kind::directory || depth > maximumDepth) return;
  if (std::find(entered.begin(), entered.end(), folderStatus->inode) != entered.end()) return;
  // Noted before its entries are walked, so a link back to this folder from below ends there.
  entered.push_back(folderStatus->inode);
  auto entries = platform::listDirectory(folder);
  if (!entries) return;
  std::sort(entries->begin(), entries->end(),
            [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) { return a.name < b.name; });
  for (const auto& entry : *entries) {
    // The empty test guards `front()`.
    if (entry.name.empty() || entry.name.front() == '.') continue;
    const std::string path = platform::joinPath(folder, entry.name);
    const auto status = FileStatus::of(path, true);
    if (!status) continue;
    if (status->kind == FileStatus::Kind::directory) {
      collect(path, depth + 1, entered, into);
    } else if (isRolloutName(entry.name)) {
      into.push_back({path, modificationDate(*status)});
    }
  }
}

}  // namespace

// The pointer leads into this snapshot and is valid only while the snapshot lives unchanged.
const SubscriptionUsage* SubscriptionUsageReader::Snapshot::operator[](AgentKind kind) const {
  switch (kind) {
    case AgentKind::claudeCode: return claude ? &*claude : nullptr;
    case AgentKind::codex: return codex ? &*codex : nullptr;
    case AgentKind::openCode:
    case AgentKind::cursor:
    case AgentKind::grokBot:
    case AgentKind::warp:
    case AgentKind::pi: return nullptr;
  }
  return nullptr;
}

std::vector<SubscriptionUsageReader::Rollout> SubscriptionUsageReader::rollouts(const std::string& root) {
  std::vector<Rollout> found;
  std::vector<std::uint64_t> entered;
  collect(root, 0, entered, found);
  return found;
}

SubscriptionUsageReader::Snapshot SubscriptionUsageReader::poll() {
  auto files = rollouts(codexRoot_);
  // Newest first is what lets the loop stop early; files of equal date keep the order of the walk.
  stableSort(files, [](const Rollout& a, const Rollout& b) { return a.modified > b.modified; });
  for (const auto& file : files) {
    // With a reading observed at 1000 and files dated 1200, 1000 and 900, the first two are
    // considered and the third ends the loop.
    if (latestCodex_ && file.modified < latestCodex_->observedAt) break;
    const auto known = readAt_.find(file.path);
    if (known != readAt_.end() && known->second == file.modified) continue;
    // Noted before reading, so a file that gives no reading is not parsed again until its date
    // changes.
    readAt_[file.path] = file.modified;
    ++filesRead_;
    auto usage = SubscriptionUsage::lastCodexUsage(file.path, limits_);
    if (!usage) continue;
    // On equal times the reading parsed later replaces the one held.
    if (!latestCodex_ || usage->observedAt >= latestCodex_->observedAt) latestCodex_ = std::move(usage);
  }

  Snapshot snapshot;
  snapshot.codex = latestCodex_;
  const auto status = FileStatus::of(claudeFile_, true);
  const auto bytes = platform::readFile(claudeFile_);
  if (status && bytes) snapshot.claude = SubscriptionUsage::claude(*bytes, modificationDate(*status));
  return snapshot;
}

}  // namespace vessamire
