/*
 * Keeps one non-negative count per milestone in a fixed array indexed by the enum's value. Counts
 * from outside, whether from a constructor or JSON, pass through set, which floors them at 0. The
 * arithmetic methods write the array directly, which keeps that rule because their inputs already
 * obey it. They return new tallies and leave both operands as they were.
 */
#include "Unlocks/MilestoneCounts.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"

namespace vessamire {

MilestoneCounts::MilestoneCounts(const std::map<Milestone, int64_t>& counts) {
  for (const auto& [milestone, count] : counts) set(milestone, count);
}

MilestoneCounts::MilestoneCounts(int64_t codePushed, int64_t pullRequestOpened, int64_t researchPerformed) {
  set(Milestone::codePushed, codePushed);
  set(Milestone::pullRequestOpened, pullRequestOpened);
  set(Milestone::researchPerformed, researchPerformed);
}

void MilestoneCounts::set(Milestone milestone, int64_t count) {
  // The enum value is used as the index without a bounds check, so the array must grow along with
  // Milestone.
  values_[index(milestone)] = count > 0 ? count : 0;
}

void MilestoneCounts::addOne(Milestone milestone) {
  int64_t& count = values_[index(milestone)];
  // A count already at the int64 maximum stays there rather than wrapping to a negative one.
  count = saturating::add(count, 1);
}

std::map<Milestone, int64_t> MilestoneCounts::counts() const {
  std::map<Milestone, int64_t> entries;
  for (Milestone milestone : allCases<Milestone>()) {
    if (values_[index(milestone)] > 0) entries.emplace(milestone, values_[index(milestone)]);
  }
  return entries;
}

int64_t MilestoneCounts::total() const {
  int64_t sum = 0;
  for (int64_t count : values_) sum = saturating::add(sum, count);
  return sum;
}

// True exactly when shortfall towards the other tally would be zero; equal counts are enough.
bool MilestoneCounts::covers(const MilestoneCounts& other) const {
  for (size_t i = 0; i < values_.size(); ++i) {
    if (values_[i] < other.values_[i]) return false;
  }
  return true;
}

MilestoneCounts MilestoneCounts::shortfall(const MilestoneCounts& target) const {
  MilestoneCounts result;
  for (size_t i = 0; i < values_.size(); ++i) {
    // Worked per milestone, so a surplus in one never pays for another: having 2 and 7 against
    // targets of 5 and 4 leaves 3 and 0.
    result.values_[i] = std::max<int64_t>(0, saturating::subtract(target.values_[i], values_[i]));
  }
  return result;
}

MilestoneCounts MilestoneCounts::adding(const MilestoneCounts& other) const {
  MilestoneCounts result;
  for (size_t i = 0; i < values_.size(); ++i) result.values_[i] = saturating::add(values_[i], other.values_[i]);
  return result;
}

std::string MilestoneCounts::remainingDescription() const {
  struct Noun {
    Milestone milestone;
    const char* singular;
    const char* plural;
  };
  // The order here is the order of the phrases in the text.
  static constexpr Noun nouns[] = {{Milestone::codePushed, "push", "pushes"},
                                   {Milestone::pullRequestOpened, "pull request", "pull requests"},
                                   {Milestone::researchPerformed, "research session", "research sessions"}};
  std::string text;
  for (const Noun& noun : nouns) {
    const int64_t count = (*this)[noun.milestone];
    if (count < 1) continue;
    // Looks at the text so far, not the position in the table, so "more" goes to the first phrase
    // printed. Counts 0, 2, 1 give "2 more pull requests, 1 research session".
    const bool first = text.empty();
    if (!first) text += ", ";
    text += std::to_string(count);
    if (first) text += " more";
    text += ' ';
    text += count == 1 ? noun.singular : noun.plural;
  }
  return text;
}

Json JsonCoding<MilestoneCounts>::encode(const MilestoneCounts& value) {
  Json object = Json::object();
  for (Milestone milestone : allCases<Milestone>()) {
    object[std::string(rawValue(milestone))] = value[milestone];
  }
  return object;
}

MilestoneCounts JsonCoding<MilestoneCounts>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  MilestoneCounts counts;
  // Every value must be an integer, as in any table of texts to integers;
  // only the three milestone keys are kept.
  for (const auto& [key, entry] : object.items()) {
    // Decoded before the key is looked up, so a bad value is caught even under a key that is then
    // dropped.
    const int64_t count = JsonCoding<int64_t>::decode(entry);
    if (const auto milestone = enumFromRaw<Milestone>(key)) counts.set(*milestone, count);
  }
  return counts;
}

}  // namespace vessamire
