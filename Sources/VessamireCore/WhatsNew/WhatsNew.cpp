/*
 * Decides at launch whether an update has news to show. The changelog's sections are sorted once
 * when the value is built, and the later filtering and peeking rely on that order without sorting
 * again. Launch compares the stored version with the running one and either returns a batch,
 * leaving the store untouched, or records the running version itself. After a batch, the caller
 * has to call markSeen to stop it from coming back.
 */
#include "WhatsNew/WhatsNew.h"

#include <algorithm>
#include <utility>

#include "Foundation/StableOrder.h"

namespace vessamire {

std::vector<ChangelogEntry> WhatsNew::Batch::peekEntries() const {
  std::vector<ChangelogEntry> result;
  for (const ChangelogSection& section : sections) {
    for (const ChangelogEntry& entry : section.entries) {
      // Tested before adding, so the result stops at the limit even in the middle of a section.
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
  // Newest first; equal versions keep their changelog order.
  stableSort(sections, [](const ChangelogSection& a, const ChangelogSection& b) { return a.version > b.version; });
  return WhatsNew{std::move(sections)};
}

std::vector<ChangelogSection> WhatsNew::sectionsNewerThan(const AppVersion& lastSeen,
                                                          const AppVersion& running) const {
  std::vector<ChangelogSection> result;
  for (const ChangelogSection& section : sections) {
    // With 1.2 last seen and 1.4 running, sections 1.5, 1.4, 1.3 and 1.2 give 1.4 and 1.3.
    if (section.version > lastSeen && section.version <= running) result.push_back(section);
  }
  return result;
}

std::optional<WhatsNew::Batch> WhatsNew::launch(std::string_view currentVersion, UserDefaults& defaults) const {
  const std::optional<AppVersion> running = AppVersion::parse(currentVersion);
  if (!running) return std::nullopt;
  const std::optional<std::string> stored = defaults.string(lastSeenKey);
  // An unreadable stored value is treated like a missing one: both skip this block and reach
  // markSeen below.
  if (const std::optional<AppVersion> lastSeen = stored ? AppVersion::parse(*stored) : std::nullopt) {
    // A stored 1.4 and a running 1.4.0 are equal here, so that is no update.
    if (!(*lastSeen < *running)) return std::nullopt;
    std::vector<ChangelogSection> newer = sectionsNewerThan(*lastSeen, *running);
    const bool hasHeadline = std::any_of(newer.begin(), newer.end(), [](const ChangelogSection& section) {
      return std::any_of(section.entries.begin(), section.entries.end(),
                         [](const ChangelogEntry& entry) { return entry.title.has_value(); });
    });
    // One headline is enough to pass on every newer section, including those without any.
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
