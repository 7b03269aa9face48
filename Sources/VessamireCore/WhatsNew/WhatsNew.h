// What changed since the version the user last saw: the changelog's
// sections, newest version first, and the decision at launch whether an
// update brought anything worth showing (a section with a headline). The
// only state is the last version seen, kept in the user-defaults store the
// app hands in under "whatsNewLastSeenVersion". `WhatsNewTiming` says when
// the short peek on the island may appear.
//
//   WhatsNew whatsNew = WhatsNew::fromMarkdown(changelog);
//   if (auto batch = whatsNew.launch("1.4.0", defaults)) show(*batch);  // later: markSeen
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/UserDefaults.h"
#include "WhatsNew/AppVersion.h"
#include "WhatsNew/Changelog.h"

namespace vessamire {

struct WhatsNew {
  static constexpr std::string_view lastSeenKey = "whatsNewLastSeenVersion";
  static constexpr size_t peekEntryCount = 2;

  // What to show after an update.
  struct Batch {
    AppVersion version;                     // the version now running
    std::vector<ChangelogSection> sections;  // newer than the last seen, newest first

    // The headlines of all sections, section after section, at most
    // `peekEntryCount`.
    std::vector<ChangelogEntry> peekEntries() const;
    // True when one of the sections has `section`'s version.
    bool contains(const ChangelogSection& section) const;

    bool operator==(const Batch&) const = default;
  };

  // Always sorted by version, greatest first; equal versions keep their order.
  std::vector<ChangelogSection> sections;

  static WhatsNew fromMarkdown(std::string_view markdown);
  static WhatsNew fromSections(std::vector<ChangelogSection> sections);

  // The sections with a version greater than `lastSeen` and not greater
  // than `running`, in `sections` order.
  std::vector<ChangelogSection> sectionsNewerThan(const AppVersion& lastSeen, const AppVersion& running) const;

  // The batch to show for `currentVersion`, or none. With a readable last
  // version seen that is older and sections since then holding a headline,
  // gives them all and writes nothing (the batch comes back at every launch
  // until `markSeen`). A downgrade or the same version gives none and writes
  // nothing. Otherwise (first launch, an unreadable stored value, nothing
  // newer with a headline) stores the running version and gives none. An
  // unreadable `currentVersion` gives none and writes nothing.
  std::optional<Batch> launch(std::string_view currentVersion, UserDefaults& defaults) const;

  // Remembers `version` as seen (its description under `lastSeenKey`).
  static void markSeen(const AppVersion& version, UserDefaults& defaults);
};

struct WhatsNewTiming {
  static constexpr double launchDelay = 8;  // seconds after launch before a peek
  static constexpr double duration = 20;    // seconds a peek stays

  // True exactly when the island is closed, the user is neither onboarding
  // nor needed, and at least `launchDelay` has passed (NaN has not).
  static bool canPeek(double secondsSinceLaunch, bool isOnboarding, bool needsYou, bool isIslandClosed);
};

}  // namespace vessamire
