#include "Listeners/GrokBotRosterReader.h"

#include <algorithm>

#include "Platform/Clock.h"
#include "Platform/Directory.h"
#include "Platform/Files.h"

namespace vessamire {

const GrokBotRosterReader::Limits GrokBotRosterReader::Limits::standard = {4 * 1024 * 1024, 3};

GrokBotRosterReader::GrokBotRosterReader(std::string directory, Clock clock)
    : directory_(std::move(directory)), clock_(clock ? std::move(clock) : Clock(platform::realTimeSeconds)) {}

bool GrokBotRosterReader::isUntrusted(const FileStatus::Stamp& modified) const {
  // Compared this way round so that no stored time can overflow the difference.
  return modified.seconds > clock_() - Limits::standard.untrustedAge;
}

bool GrokBotRosterReader::list() {
  const auto status = FileStatus::of(directory_, /*followingLinks=*/true);
  if (!status || status->kind != FileStatus::Kind::directory) {
    const bool hadNames = !names_.empty();
    names_.clear();
    rosterNames_.clear();
    listedAt_.reset();
    return hadNames;
  }
  if (listedAt_ && *listedAt_ == status->modified) return false;
  const auto entries = platform::listDirectory(directory_);
  if (!entries) return false;
  ++listCount_;
  names_.clear();
  for (const auto& entry : *entries) {
    switch (entry.kind) {
      case FileStatus::Kind::file:
      case FileStatus::Kind::unknown: names_.push_back(entry.name); break;
      case FileStatus::Kind::directory:
      case FileStatus::Kind::other: break;
    }
  }
  std::sort(names_.begin(), names_.end());
  rosterNames_.clear();
  std::copy_if(names_.begin(), names_.end(), std::back_inserter(rosterNames_),
               [](const std::string& name) { return GrokBotRoster::isRosterFileName(name); });
  if (isUntrusted(status->modified)) {
    listedAt_.reset();  // list again at the next poll
  } else {
    listedAt_ = status->modified;
  }
  return true;
}

std::optional<GrokBotRosterReader::Signature> GrokBotRosterReader::rosterSignature() const {
  std::optional<Signature> newest;
  for (const auto& name : rosterNames_) {
    const auto status = FileStatus::of(platform::joinPath(directory_, name), /*followingLinks=*/false);
    if (!status || status->kind != FileStatus::Kind::file) continue;
    // Names ascend, so on a full tie the later (greater) name wins.
    if (newest) {
      const auto& best = newest->status.modified;
      const auto& stamp = status->modified;
      if (stamp.seconds < best.seconds || (stamp.seconds == best.seconds && stamp.nanoseconds < best.nanoseconds)) {
        continue;
      }
    }
    newest = Signature{name, *status};
  }
  return newest;
}

void GrokBotRosterReader::rebuildReplicaFileNames(const std::optional<Signature>& roster) {
  replicaFileNames_.clear();
  if (!roster) return;
  for (const auto& name : names_) {
    if (auto agentID = GrokBotRoster::replicaAgentID(name, roster->name)) {
      replicaFileNames_[std::move(*agentID)] = name;
    }
  }
}

std::optional<std::vector<GrokBotAgent>> GrokBotRosterReader::read(const Signature& roster) {
  if (roster.status.size > Limits::standard.maximumRosterSize) return std::nullopt;
  ++readCount_;
  const auto bytes = platform::readFile(platform::joinPath(directory_, roster.name),
                                        static_cast<size_t>(Limits::standard.maximumRosterSize));
  if (!bytes) return std::nullopt;
  return GrokBotRoster::document(*bytes);
}

std::optional<std::vector<GrokBotAgent>> GrokBotRosterReader::poll() {
  const bool listed = list();
  auto signature = rosterSignature();
  const auto nameOf = [](const std::optional<Signature>& s) { return s ? std::optional(s->name) : std::nullopt; };
  if (listed || nameOf(signature) != nameOf(signature_)) rebuildReplicaFileNames(signature);
  if (hasPolled_ && signature == signature_) return std::nullopt;
  hasPolled_ = true;
  if (!signature) {
    signature_.reset();
    return std::vector<GrokBotAgent>{};  // the roster is gone
  }
  auto agents = read(*signature);
  if (!agents) {
    // A roster that exists but cannot be read says nothing about the agents:
    // answer "unchanged". While it is fresh it may be caught mid-write, so
    // its signature is not stored and it is read again at the next poll.
    if (!isUntrusted(signature->status.modified)) signature_ = std::move(signature);
    return std::nullopt;
  }
  signature_ = std::move(signature);
  return agents;
}

}  // namespace vessamire
