// The app's changelog, a Markdown text it carries and hands in, read into
// dated and versioned sections. A section starts at a "## <date> · v<version>"
// heading; its "- " or "* " items are entries, or fixes under a "### Fixes"
// subheading (any case); indented lines continue the last item; everything
// else (other headings, paragraphs, tables) is skipped. An entry that opens
// with a bold "**Title**" is a headline. Reading never fails: text that does
// not fit the form is ignored.
//
//   for (const ChangelogSection& section : Changelog::parse(markdown)) show(section.headlines());
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WhatsNew/AppVersion.h"

namespace vessamire {

struct ChangelogEntry {
  std::optional<std::string> title;  // present for a headline
  std::string text;
  bool operator==(const ChangelogEntry&) const = default;
};

struct ChangelogSection {
  std::string date;  // the heading's date text as written
  AppVersion version;
  std::vector<ChangelogEntry> entries;  // items outside "Fixes", in order
  std::vector<std::string> fixes;       // items of "Fixes" subsections, in order

  // The entries that have a title, in order.
  std::vector<ChangelogEntry> headlines() const;

  bool operator==(const ChangelogSection&) const = default;
};

struct Changelog {
  // The sections in the order they appear (also those without items).
  static std::vector<ChangelogSection> parse(std::string_view markdown);
};

}  // namespace vessamire
