#include "Listeners/CursorStamp.h"

#include <unicode/uchar.h>

#include <cstddef>

#include "Foundation/Text.h"

namespace vessamire::cursorStamp {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Reads the pattern's pieces after the month name; each step moves `at` only
// when it matches.
class Tail {
 public:
  Tail(std::string_view text, std::size_t at) : text_(text), at_(at) {}

  std::size_t at() const { return at_; }
  void reset(std::size_t at) { at_ = at; }

  bool byte(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool oneOf(std::string_view set) {
    if (at_ >= text_.size() || set.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  // \s* (or \s+ when `atLeastOne`).
  bool spaces(bool atLeastOne) {
    std::size_t count = 0;
    for (;;) {
      std::size_t next = at_;
      if (at_ >= text_.size() || !u_isUWhiteSpace(static_cast<UChar32>(text::decodeScalar(text_, next)))) break;
      at_ = next;
      ++count;
    }
    return !atLeastOne || count > 0;
  }
  // Up to `most` decimal digits; how many were taken, and where each ends.
  int digits(int most, std::array<std::size_t, 5>& ends) {
    int count = 0;
    while (count < most && at_ < text_.size()) {
      std::size_t next = at_;
      if (!u_isdigit(static_cast<UChar32>(text::decodeScalar(text_, next)))) break;
      at_ = next;
      ends[static_cast<std::size_t>(++count)] = at_;
    }
    ends[0] = 0;
    return count;
  }
  std::string_view from(std::size_t start) const { return text_.substr(start, at_ - start); }
  std::string_view between(std::size_t start, std::size_t end) const { return text_.substr(start, end - start); }

 private:
  std::string_view text_;
  std::size_t at_;
};

// \d{1,2} followed by `stop`: the digits cannot end in the middle, since a
// digit is not `stop`.
bool digitsThen(Tail& tail, char stop, std::optional<std::string_view>& group) {
  const std::size_t start = tail.at();
  std::array<std::size_t, 5> ends{};
  if (tail.digits(2, ends) == 0) return false;
  group = tail.from(start);
  return tail.byte(stop);
}

// "(UTC" or "(GMT" already read: the optional offset and ")", trying the
// alternatives in the order a backtracking search would.
bool zone(Tail& tail, Groups& groups) {
  const std::size_t afterName = tail.at();
  const std::size_t signAt = afterName;
  if (tail.oneOf("+-")) {
    const std::size_t hoursAt = tail.at();
    std::array<std::size_t, 5> ends{};
    const int taken = tail.digits(2, ends);
    for (int hours = taken; hours >= 1; --hours) {
      const std::size_t afterHours = ends[static_cast<std::size_t>(hours)];
      groups[7] = tail.between(signAt, hoursAt);
      groups[8] = tail.between(hoursAt, afterHours);
      // (?::?(\d{2}))? then ")": with the minutes first, a colon taken when there is one.
      tail.reset(afterHours);
      tail.byte(':');
      const std::size_t minutesAt = tail.at();
      std::array<std::size_t, 5> minuteEnds{};
      if (tail.digits(2, minuteEnds) == 2 && tail.byte(')')) {
        groups[9] = tail.between(minutesAt, minuteEnds[2]);
        return true;
      }
      tail.reset(afterHours);
      if (tail.byte(')')) {
        groups[9].reset();
        return true;
      }
    }
    groups[7].reset();
    groups[8].reset();
  }
  tail.reset(afterName);
  return tail.byte(')');
}

// `\s*\((?:UTC|GMT)` and the zone.
bool zoneFrom(Tail& tail, std::size_t at, Groups& groups) {
  tail.reset(at);
  tail.spaces(false);
  if (!tail.byte('(')) return false;
  if (!tail.word("UTC") && !tail.word("GMT")) return false;
  return zone(tail, groups);
}

// Everything after the month name's letters, from `at`.
bool matchTail(std::string_view text, std::size_t at, Groups& groups) {
  Tail tail(text, at);
  tail.byte('.');
  if (!tail.spaces(true)) return false;
  if (!digitsThen(tail, ',', groups[2])) return false;
  if (!tail.spaces(true)) return false;
  const std::size_t yearAt = tail.at();
  std::array<std::size_t, 5> ends{};
  if (tail.digits(4, ends) != 4) return false;
  groups[3] = tail.from(yearAt);
  tail.byte(',');
  if (!tail.spaces(true)) return false;
  if (!digitsThen(tail, ':', groups[4])) return false;
  const std::size_t minuteAt = tail.at();
  if (tail.digits(2, ends) != 2) return false;
  groups[5] = tail.from(minuteAt);
  const std::size_t afterMinute = tail.at();

  // (?:\s*([AaPp])\.?[Mm]\.?)? — with the mark first, then without.
  tail.spaces(false);
  const std::size_t letterAt = tail.at();
  if (tail.oneOf("AaPp")) {
    tail.byte('.');
    if (tail.oneOf("Mm")) {
      tail.byte('.');
      groups[6] = tail.between(letterAt, letterAt + 1);
      if (zoneFrom(tail, tail.at(), groups)) return true;
    }
  }
  groups[6].reset();
  return zoneFrom(tail, afterMinute, groups);
}

}  // namespace

std::optional<Groups> firstMatch(std::string_view text) {
  // A match begins with three letters, then lower-case letters to the end of
  // a run of letters (nothing else can follow them in the pattern): per run
  // of letters only its leftmost start that allows this can match, and what
  // follows the run decides for every start alike.
  std::size_t at = 0;
  while (at < text.size()) {
    if (!isLetter(text[at])) {
      ++at;
      continue;
    }
    const std::size_t runStart = at;
    std::size_t lowerStart = at;  // where the run's trailing lower-case letters begin
    while (at < text.size() && isLetter(text[at])) {
      if (!isLower(text[at])) lowerStart = at + 1;
      ++at;
    }
    const std::size_t runEnd = at;
    const std::size_t start = lowerStart >= runStart + 3 ? lowerStart - 3 : runStart;
    if (runEnd - start < 3) continue;
    Groups groups;
    if (matchTail(text, runEnd, groups)) {
      groups[1] = text.substr(start, 3);
      return groups;
    }
  }
  return std::nullopt;
}

}  // namespace vessamire::cursorStamp
