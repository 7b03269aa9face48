// The long-lived reader of the agents' subscription usage that the app
// polls. Codex: the newest `token_count` reading among the rollout files
// ("rollout-*.jsonl") under a folder, remembered across polls and never
// replaced by an older one; a file is read again only when its modification
// date changed, and the scan stops at the first file older than the reading
// held. Claude Code: the rate-limits file, read afresh on every poll and
// observed at its modification date. Every failure is silent: a missing
// folder or file is simply no reading. One owner, one call at a time.
//
//   SubscriptionUsageReader reader(codexSessions, captureDirectory + "/claude-rate-limits.json");
//   auto snapshot = reader.poll();
//   if (const auto* codex = snapshot[AgentKind::codex]) ...
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Stats/SubscriptionUsage.h"

namespace vessamire {

class SubscriptionUsageReader {
 public:
  struct Snapshot {
    std::optional<SubscriptionUsage> codex;
    std::optional<SubscriptionUsage> claude;

    // Claude Code's or Codex's reading; null for every other agent and when
    // there is none.
    const SubscriptionUsage* operator[](AgentKind kind) const;
    bool operator==(const Snapshot&) const = default;
  };

  struct Rollout {
    std::string path;
    Time modified = 0;
    bool operator==(const Rollout&) const = default;
  };

  SubscriptionUsageReader(std::string codexRoot, std::string claudeFile,
                          SubscriptionUsage::Limits limits = SubscriptionUsage::Limits::standard)
      : codexRoot_(std::move(codexRoot)), claudeFile_(std::move(claudeFile)), limits_(limits) {}

  Snapshot poll();

  // The rollout files under `root`, searched recursively without entering
  // or listing names that begin with "." (the hidden ones), in ascending
  // name order per folder; only those whose modification date can be read.
  static std::vector<Rollout> rollouts(const std::string& root);

  // How many rollout files the polls so far actually read (for tests and
  // diagnostics).
  std::size_t filesRead() const { return filesRead_; }

 private:
  std::string codexRoot_;
  std::string claudeFile_;
  SubscriptionUsage::Limits limits_;
  std::optional<SubscriptionUsage> latestCodex_;
  std::map<std::string, Time> readAt_;
  std::size_t filesRead_ = 0;
};

}  // namespace vessamire
