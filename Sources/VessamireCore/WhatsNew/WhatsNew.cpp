#include "WhatsNew/WhatsNew.h"

#include <algorithm>
#include <utility>

namespace vessamire {

std::vector<ChangelogEntry> WhatsNew::Batch::peekEntries() const {
  std::vector<ChangelogEntry> result;
  for (const ChangelogSection& section : sections) {
    for (const ChangelogEntry& entry : section.entries) {
      if (result.size() == peekEntryCount) return result;
      if (entry.title) result.push_back(entry);
    }
  }
  return result;
}

bool WhatsNew::Batch::contains(const ChangelogSection& section) const {
  return std::any_of(sections.begin(), sections.end(),
                     [&](const ChangelogSection& own) { return own.version == section.version; });
}

WhatsNew WhatsNew::fromMarkdown(std::string_view markdown) { return fromSections(Changelog::parse(markdown)); }

WhatsNew WhatsNew::fromSections(std::vector<ChangelogSection> sections) {
  // Stable by construction: equal versions fall back to their changelog
  // order. (std::stable_sort's buffer trips clang's deprecation warning
  // with this standard library.)
  std::vector<size_t> order(sections.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto comparison = sections[a].version <=> sections[b].version;
    return comparison != 0 ? comparison > 0 : a < b;
  });
  std::vector<ChangelogSection> sorted;
  sorted.reserve(sections.size());
  for (const size_t index : order) sorted.push_back(std::move(sections[index]));
  return WhatsNew{std::move(sorted)};
}

std::vector<ChangelogSection> WhatsNew::sectionsNewerThan(const AppVersion& lastSeen,
                                                          const AppVersion& running) const {
  std::vector<ChangelogSection> result;
  for (const ChangelogSection& section : sections) {
    if (section.version > lastSeen && section.version <= running) result.push_back(section);
  }
  return result;
}

std::optional<WhatsNew::Batch> WhatsNew::launch(std::string_view currentVersion, UserDefaults& defaults) const {
  const std::optional<AppVersion> running = AppVersion::parse(currentVersion);
  if (!running) return std::nullopt;
  const std::optional<std::string> stored = defaults.string(lastSeenKey);
  if (const std::optional<AppVersion> lastSeen = stored ? AppVersion::parse(*stored) : std::nullopt) {
    if (!(*lastSeen < *running)) return std::nullopt;
    std::vector<ChangelogSection> newer = sectionsNewerThan(*lastSeen, *running);
    const bool hasHeadline = std::any_of(newer.begin(), newer.end(), [](const ChangelogSection& section) {
      return std::any_of(section.entries.begin(), section.entries.end(),
                         [](const ChangelogEntry& entry) { return entry.title.has_value(); });
    });
    if (hasHeadline) return Batch{*running, std::move(newer)};
  }
  markSeen(*running, defaults);
  return std::nullopt;
}

void WhatsNew::markSeen(const AppVersion& version, UserDefaults& defaults) {
  defaults.setString(lastSeenKey, version.description());
}

bool WhatsNewTiming::canPeek(double secondsSinceLaunch, bool isOnboarding, bool needsYou, bool isIslandClosed) {
  return isIslandClosed && !isOnboarding && !needsYou && secondsSinceLaunch >= launchDelay;
}

}  // namespace vessamire
