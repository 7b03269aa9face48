/*
 * Reads changelog Markdown in one pass, line by line, into sections. An OpenSection gathers raw
 * item strings while its heading is current; closing it splits the titles from the entries and
 * hands over a finished ChangelogSection. Items are collected only while a section is open, so
 * whatever stands before the first valid heading, or below a malformed one, is dropped. Scanning
 * works on views into the repaired text, and what is kept is copied into strings.
 */
#include "WhatsNew/Changelog.h"

#include <utility>

#include "Foundation/Text.h"

namespace vessamire {
namespace {

constexpr std::string_view middleDot = "\xC2\xB7";  // U+00B7
constexpr std::string_view bold = "**";

// The lines between line breaks of any kind (CR LF gives an empty line
// between, which the reader skips).
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  size_t lineStart = 0;
  size_t at = 0;
  while (at < text.size()) {
    // decodeScalar moves `at` past the scalar it reads, so the start is saved to cut the line off
    // before its break.
    const size_t scalarStart = at;
    if (text::isNewline(text::decodeScalar(text, at))) {
      result.push_back(text.substr(lineStart, scalarStart - lineStart));
      lineStart = at;
    }
  }
  result.push_back(text.substr(lineStart));
  return result;
}

struct ChangelogHeading {
  std::string date;
  AppVersion version;
};

// "<date> · v<version>": exactly one middle dot, a date that is not blank
// and a version written with its "v".
std::optional<ChangelogHeading> heading(std::string_view rest) {
  const size_t dot = rest.find(middleDot);
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view after = rest.substr(dot + middleDot.size());
  if (after.find(middleDot) != std::string_view::npos) return std::nullopt;
  const std::string_view date = text::trimWhiteSpace(rest.substr(0, dot));
  const std::string_view version = text::trimWhiteSpace(after);
  // The "v" is checked here because AppVersion::parse also takes a number without one.
  if (date.empty() || version.empty() || (version.front() != 'v' && version.front() != 'V')) return std::nullopt;
  std::optional<AppVersion> parsed = AppVersion::parse(version);
  if (!parsed) return std::nullopt;
  return ChangelogHeading{std::string(date), std::move(*parsed)};
}

// "**Title** text" gives a headline; a bold part that never closes, or
// holds only white space, gives no title.
ChangelogEntry entry(const std::string& raw) {
  if (!raw.starts_with(bold)) return {std::nullopt, raw};
  // The view is made first because substr on the string itself would return a temporary and leave
  // this view dangling.
  const std::string_view afterOpening = std::string_view(raw).substr(bold.size());
  const size_t closing = afterOpening.find(bold);
  if (closing == std::string_view::npos) return {std::nullopt, raw};
  const std::string_view title = text::trimWhiteSpace(afterOpening.substr(0, closing));
  const std::string_view text = text::trimWhiteSpace(afterOpening.substr(closing + bold.size()));
  return {title.empty() ? std::nullopt : std::optional<std::string>(title), std::string(text)};
}

struct OpenSection {
  std::string date;
  AppVersion version;
  std::vector<std::string> entries;
  std::vector<std::string> fixes;
  // Which list took the last item, kept apart from the current subheading: an indented line right
  // after "### Fixes" still continues the entry before it.
  bool lastWasFix = false;

  ChangelogSection close() && {
    ChangelogSection section{std::move(date), std::move(version), {}, std::move(fixes)};
    section.entries.reserve(entries.size());
    // Titles are split only now, when continuation lines have been joined: "- **Long" followed by
    // an indented "title** text" has become "**Long title** text" and yields the title "Long
    // title".
    for (const std::string& raw : entries) section.entries.push_back(entry(raw));
    return section;
  }
};

}  // namespace

std::vector<ChangelogEntry> ChangelogSection::headlines() const {
  std::vector<ChangelogEntry> result;
  for (const ChangelogEntry& item : entries) {
    if (item.title) result.push_back(item);
  }
  return result;
}

std::vector<ChangelogSection> Changelog::parse(std::string_view markdown) {
  // Odd bytes become U+FFFD, so every text handed out is valid UTF-8.
  const std::string repaired = text::repairUTF8(markdown);
  std::vector<ChangelogSection> result;
  std::optional<OpenSection> open;
  bool inFixes = false;
  const auto closeOpen = [&] {
    if (open) result.push_back(std::move(*open).close());
    open.reset();
  };

  for (const std::string_view line : lines(repaired)) {
    const std::string_view trimmed = text::trimWhiteSpace(line);
    if (trimmed.starts_with("## ")) {
      closeOpen();
      // A heading that does not parse leaves no section open, so its items are skipped and not
      // added to the section above.
      if (auto parsed = heading(trimmed.substr(3))) {
        open = OpenSection{std::move(parsed->date), std::move(parsed->version), {}, {}, false};
      }
      inFixes = false;
    } else if (trimmed.starts_with("### ")) {
      // A subheading with any other name switches back to entries.
      inFixes = text::lowercased(text::trimWhiteSpace(trimmed.substr(4))) == "fixes";
    } else if (trimmed.starts_with("# ")) {
      closeOpen();
    } else if (!open) {
      continue;
    } else if (trimmed.starts_with("- ") || trimmed.starts_with("* ")) {
      const std::string_view item = text::trimWhiteSpace(trimmed.substr(2));
      if (item.empty()) continue;
      (inFixes ? open->fixes : open->entries).emplace_back(item);
      open->lastWasFix = inFixes;
    } else if (trimmed.empty()) {
      continue;
    } else if (line.front() == ' ' || line.front() == '\t') {
      // The indent is looked up in the untrimmed line, which has a first character because
      // `trimmed` is not empty. Blank lines in between do not end an item, so this may continue
      // one from further up.
      std::vector<std::string>& items = open->lastWasFix ? open->fixes : open->entries;
      if (items.empty()) continue;
      items.back() += ' ';
      items.back() += trimmed;
    }
  }
  // The last section has no later heading to close it.
  closeOpen();
  return result;
}

}  // namespace vessamire
