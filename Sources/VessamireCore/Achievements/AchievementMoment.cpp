/*
 * Decides what becomes of a new pop-up moment when others may already be waiting, and converts
 * moments to and from JSON. `enqueue` tries its rules in a fixed order: append to a short queue,
 * merge two small moments, sum up away moments, and otherwise append. The helpers build a whole
 * replacement from the waiting moment and the new one, which `enqueue` then writes over the last
 * element. Nothing is remembered outside the caller's vector, so a summary is recognised by its id
 * and its count is read back from its title.
 */
#include "Achievements/AchievementMoment.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"

namespace vessamire {

namespace {

// `enqueue` knows a summary by this prefix alone. Folding appends to the summary's id and never
// puts anything in front of it, so the prefix survives.
constexpr std::string_view summaryPrefix = "away-more-";

// The later instant of two, the second's when equal (or unordered).
Time later(Time earlier, Time newer) { return earlier > newer ? earlier : newer; }

std::vector<std::string> joined(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

// The second space-separated word of a title read as a signed decimal whole
// number; none when it is missing, is no such number, or does not fit 64 bits.
std::optional<int64_t> secondWordNumber(std::string_view title) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < title.size() && words.size() < 2) {
    // `min` turns "not found" into the end of the title, so the last word ends there and the loop
    // stops. Runs of spaces give no empty words: "And 12 more" yields "And" and "12".
    const size_t end = std::min(title.find(' ', at), title.size());
    if (end > at) words.push_back(title.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2) return std::nullopt;
  std::string_view word = words[1];
  bool negative = false;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Read with the sign in place, so the most negative number fits.
  std::string digits = negative ? "-" : "";
  // `from_chars` accepts a leading minus but no plus, which is why the sign was stripped and only
  // a minus is put back.
  digits.append(word);
  int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

AchievementMoment mergedSmall(const AchievementMoment& last, const AchievementMoment& next) {
  return {last.id + "+" + next.id,
          last.title + " and " + next.title,
          last.detail + "; " + next.detail,
          AchievementSize::small,
          joined(last.pieceIDs, next.pieceIDs),
          later(last.earnedAt, next.earnedAt),
          last.whileYouWereAway};
}

AchievementMoment foldedIntoSummary(const AchievementMoment& summary, const AchievementMoment& next) {
  const std::optional<int64_t> count = secondWordNumber(summary.title);
  // "And 3 more" becomes "And 4 more". A title without a readable count is taken to stand for one
  // moment, so the new one makes 2.
  const int64_t k = count ? saturating::add(*count, 1) : 2;
  return {summary.id + "+" + next.id,
          "And " + std::to_string(k) + " more",
          summary.detail + ", " + next.title,
          std::max(summary.size, next.size),
          joined(summary.pieceIDs, next.pieceIDs),
          later(summary.earnedAt, next.earnedAt),
          true};
}

AchievementMoment newSummary(const AchievementMoment& next) {
  // The detail starts with the moment's title, not its detail, because folding extends it as a
  // comma-separated list of titles.
  return {std::string(summaryPrefix) + next.id, "And 1 more", next.title, next.size, next.pieceIDs, next.earnedAt, true};
}

}  // namespace

void AchievementMoment::enqueue(const AchievementMoment& moment, std::vector<AchievementMoment>& queue) {
  // Below two elements the moment is always appended. This guarantees that `last` below is never
  // the front of the queue, so the rules that overwrite it leave the first moment alone.
  if (queue.size() < 2) {
    queue.push_back(moment);
    return;
  }
  AchievementMoment& last = queue.back();
  // Both flags must agree because the merged moment takes its flag from `last`.
  if (moment.size == Size::small && last.size == Size::small && moment.whileYouWereAway == last.whileYouWereAway) {
    last = mergedSmall(last, moment);
    return;
  }
  // The count covers the whole queue, including the front and a summary. With four away moments
  // waiting, a fifth that was not merged above starts a summary.
  const auto awayWaiting = std::count_if(queue.begin(), queue.end(),
                                         [](const AchievementMoment& waiting) { return waiting.whileYouWereAway; });
  if (moment.whileYouWereAway && awayWaiting >= awayLimit) {
    // Only the last element can take the fold. If another moment has been queued behind a summary,
    // that summary stays as it is and a new one starts.
    if (last.whileYouWereAway && last.id.starts_with(summaryPrefix)) {
      last = foldedIntoSummary(last, moment);
    } else {
      queue.push_back(newSummary(moment));
    }
    return;
  }
  queue.push_back(moment);
}

Json JsonCoding<AchievementMoment>::encode(const AchievementMoment& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "title", value.title);
  json::put(object, "detail", value.detail);
  json::put(object, "size", value.size);
  json::put(object, "pieceIDs", value.pieceIDs);
  json::put(object, "earnedAt", value.earnedAt);
  json::put(object, "whileYouWereAway", value.whileYouWereAway);
  return object;
}

AchievementMoment JsonCoding<AchievementMoment>::decode(const Json& value) {
  AchievementMoment moment;
  moment.id = json::required<std::string>(value, "id");
  moment.title = json::required<std::string>(value, "title");
  moment.detail = json::required<std::string>(value, "detail");
  moment.size = json::required<AchievementSize>(value, "size");
  moment.pieceIDs = json::required<std::vector<std::string>>(value, "pieceIDs");
  moment.earnedAt = json::required<double>(value, "earnedAt");
  moment.whileYouWereAway = json::required<bool>(value, "whileYouWereAway");
  return moment;
}

}  // namespace vessamire
