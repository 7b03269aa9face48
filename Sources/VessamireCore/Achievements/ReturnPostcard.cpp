/*
 * Turns the tally of what happened during an absence into the lines of a welcome-back card, and
 * carries that tally to and from JSON. The make function decides whether a card is due and copies
 * the tally into it, so the card does not change when the tally later does. The items function
 * then words the milestones, pieces and badges, and summary joins those lines into one.
 */
#include "Achievements/ReturnPostcard.h"

#include <array>
#include <string_view>

#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

struct ReturnPostcardNouns {
  Milestone milestone;
  std::string_view one;
  std::string_view other;
};

// In the order the postcard lists them.
constexpr std::array<ReturnPostcardNouns, 3> milestoneNouns = {{
    {Milestone::codePushed, "push", "pushes"},
    {Milestone::pullRequestOpened, "pull request", "pull requests"},
    {Milestone::researchPerformed, "research session", "research sessions"},
}};

constexpr std::string_view returnPostcardSeparator = " \xC2\xB7 ";  // U+00B7 MIDDLE DOT between spaces

}  // namespace

Json JsonCoding<AwayTally>::encode(const AwayTally& value) {
  Json object = Json::object();
  json::put(object, "counts", value.counts);
  json::put(object, "pieces", value.pieces);
  json::put(object, "badges", value.badges);
  return object;
}

AwayTally JsonCoding<AwayTally>::decode(const Json& value) {
  AwayTally tally;
  tally.counts = json::required<MilestoneCounts>(value, "counts");
  tally.pieces = json::required<std::vector<std::string>>(value, "pieces");
  tally.badges = json::required<std::vector<std::string>>(value, "badges");
  return tally;
}

std::optional<ReturnPostcard> ReturnPostcard::make(const AwayTally& tally, std::optional<Time> lastVisit, Time now) {
  // Without an earlier visit there is no absence to measure, and the dereference below relies on
  // this check.
  if (!lastVisit) return std::nullopt;
  // Written so that an absence that is NaN (an instant not finite) gives none.
  if (!(now - *lastVisit >= minimumAway)) return std::nullopt;
  if (tally.isEmpty()) return std::nullopt;
  return ReturnPostcard{*lastVisit, tally};
}

// A part with nothing in it adds no line, so one push, no pull requests and the pieces Desk, Lamp
// and Rug give "1 push" and "Desk and 2 more unlocked".
std::vector<std::string> ReturnPostcard::items() const {
  std::vector<std::string> lines;
  for (const ReturnPostcardNouns& noun : milestoneNouns) {
    const int64_t count = tally.counts[noun.milestone];
    if (count > 0) lines.push_back(std::to_string(count) + " " + std::string(count == 1 ? noun.one : noun.other));
  }
  const auto& pieces = tally.pieces;
  if (pieces.size() == 1) {
    lines.push_back(pieces[0] + " unlocked");
  } else if (pieces.size() == 2) {
    lines.push_back(pieces[0] + " and " + pieces[1] + " unlocked");
  } else if (pieces.size() > 2) {
    lines.push_back(pieces[0] + " and " + std::to_string(pieces.size() - 1) + " more unlocked");
  }
  // Two badges already collapse to a count, while two pieces are both still named.
  if (tally.badges.size() == 1) {
    lines.push_back(tally.badges[0] + " earned");
  } else if (tally.badges.size() > 1) {
    lines.push_back(std::to_string(tally.badges.size()) + " achievements earned");
  }
  return lines;
}

std::string ReturnPostcard::summary() const {
  std::string text;
  for (const std::string& item : items()) {
    // The separator goes before every item but the first, so neither end of the text carries one.
    if (!text.empty()) text.append(returnPostcardSeparator);
    text.append(item);
  }
  return text;
}

}  // namespace vessamire
