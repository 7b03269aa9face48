#include "Sessions/AgentActivity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include <unicode/uchar.h>

#include "Foundation/JsonCoding.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

constexpr std::array<std::string_view, 11> eventNames = {
    "sessionStarted", "sessionEnded",     "promptSubmitted",   "toolUsed",
    "waitingForUser", "turnCompleted",    "questionAnswered",  "codePushed",
    "pullRequestOpened", "researchPerformed", "subAgentUpdated"};

static_assert(std::variant_size_v<AgentEvent> == eventNames.size());

}  // namespace

std::string_view eventName(const AgentEvent& event) { return eventNames[event.index()]; }

bool isWaitEnd(const AgentEvent& event) {
  return std::holds_alternative<events::TurnCompleted>(event) ||
         std::holds_alternative<events::QuestionAnswered>(event) ||
         std::holds_alternative<events::SessionEnded>(event);
}

AgentEvent eventFor(Milestone milestone) {
  switch (milestone) {
    case Milestone::codePushed: return events::CodePushed{};
    case Milestone::pullRequestOpened: return events::PullRequestOpened{};
    case Milestone::researchPerformed: return events::ResearchPerformed{};
  }
  return events::CodePushed{};
}

std::optional<Milestone> AgentActivity::milestone() const {
  if (std::holds_alternative<events::CodePushed>(event)) return Milestone::codePushed;
  if (std::holds_alternative<events::PullRequestOpened>(event)) return Milestone::pullRequestOpened;
  if (std::holds_alternative<events::ResearchPerformed>(event)) return Milestone::researchPerformed;
  return std::nullopt;
}

namespace {

// A scalar that no grapheme rule joins to a neighbour: any ASCII character,
// and the others of the "Other" and "Control" break classes. Every rule that
// keeps two scalars together wants one of them in another class (a CR before
// an LF, a mark, a joiner, a prepended mark, a regional indicator, a Hangul
// jamo, an emoji after a joiner), so between two plain scalars, CR LF aside,
// a character boundary is certain whatever stands around them.
bool isPlain(char32_t scalar) {
  if (scalar < 0x80) return true;
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}

bool isASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Whether the eight bytes at `bytes` are ASCII with no CR among them.
bool isPlainASCII(const char* bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t crs = word ^ (ones * '\r');  // a zero byte where a CR was
  return ((word | ((crs - ones) & ~crs)) & highs) == 0;
}

// Hands `visitor` the characters of any bytes (invalid UTF-8 read as U+FFFD),
// as the character break iterator finds them, until it returns false:
// `run(text)` for a run of ASCII bytes that are each a character of their
// own, `character(text, first scalar)` for any other character.
//
// Most text is ASCII with a few other scalars in it. The break iterator is
// asked only about stretches that begin and end on certain boundaries (two
// plain scalars, CR LF aside) and hold a scalar that is not plain: such a
// stretch segments alone as it does inside the whole text, since every
// boundary is found by reading forward from the one before.
template <typename Visitor>
void forEachCharacter(std::string_view text, Visitor& visitor) {
  std::string repaired;
  bool checked = false;  // the text from here on is valid UTF-8
  std::size_t at = 0;    // always on a certain boundary
  while (at < text.size()) {
    // A run of ASCII, read a few bytes at a time so that a visitor that has
    // enough soon reads no further. A CR ends it (it may begin CR LF), and
    // so does the byte before any other scalar (a mark may join it).
    const std::size_t bound = std::min(text.size(), at + 64);
    std::size_t end = at;
    while (end + 8 <= bound && isPlainASCII(text.data() + end)) end += 8;
    while (end < bound && isASCII(text[end]) && text[end] != '\r') ++end;
    if (end < text.size() && !isASCII(text[end]) && end > at) --end;
    if (end > at && !visitor.run(text.substr(at, end - at))) return;
    at = end;
    if (at == text.size()) return;
    if (text[at] == '\r') {
      const std::size_t length = text.substr(at, 2) == "\r\n" ? 2 : 1;
      if (!visitor.character(text.substr(at, length), U'\r')) return;
      at += length;
      continue;
    }
    if (isASCII(text[at]) && at + 1 < text.size() && isASCII(text[at + 1])) continue;
    // The text leaves ASCII here (an ASCII byte before its first scalar
    // is as good a start as any); what follows, repaired once, is read
    // scalar by scalar.
    if (!checked) {
      checked = true;
      if (!text::isValidUTF8(text.substr(at))) {
        repaired = text::repairUTF8(text.substr(at));
        text = repaired;
        at = 0;
      }
    }
    std::size_t next = at;
    const char32_t first = text::decodeScalar(text, next);
    bool lastPlain = isPlain(first);
    char32_t last = first;
    std::size_t stretchEnd = next;
    while (stretchEnd < text.size()) {
      std::size_t beyond = stretchEnd;
      const char32_t scalar = text::decodeScalar(text, beyond);
      const bool plain = isPlain(scalar);
      if (lastPlain && plain && !(last == '\r' && scalar == '\n')) break;
      last = scalar;
      lastPlain = plain;
      stretchEnd = beyond;
    }
    const std::string_view stretch = text.substr(at, stretchEnd - at);
    if (stretchEnd == next) {
      if (!visitor.character(stretch, first)) return;
    } else {
      bool more = true;
      text::forEachCharacter(stretch, [&](std::string_view c) {
        more = visitor.character(c, text::firstScalar(c));
        return more;
      });
      if (!more) return;
    }
    at = stretchEnd;
  }
}

constexpr std::uint64_t lastByteHigh = std::endian::native == std::endian::little ? 0x80ULL << 56 : 0x80ULL;
constexpr std::uint64_t firstByteHigh = std::endian::native == std::endian::little ? 0x80ULL : 0x80ULL << 56;

// For eight ASCII bytes at `bytes` that are letters, digits, punctuation and
// single spaces, the first not a space: the high bit of each space's byte.
std::optional<std::uint64_t> singleSpaces(const char* bytes) {
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  // No byte carries into the next: each is below 0x80.
  const std::uint64_t visible = (word + 0x5F5F5F5F5F5F5F5FULL) & highs;  // above ' '
  const std::uint64_t spaces = ~((word ^ 0x2020202020202020ULL) + 0x7F7F7F7F7F7F7F7FULL) & highs;
  if ((visible | spaces) != highs || (spaces & (spaces << 8)) != 0 || (spaces & firstByteHigh) != 0) return std::nullopt;
  return spaces;
}

// ASCII white space; most bytes are past it and take one comparison.
bool isWhiteSpace(char c) { return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || (c >= '\t' && c <= '\r')); }

// The text (repaired) with its white space collapsed: the characters that
// are not white space, one space where white space parted them. It stops
// once `enough` characters are kept, and says so.
struct Collapsed {
  std::string text;
  bool stopped = false;
  bool isASCII = true;
};

class Collapser {
 public:
  Collapser(std::size_t enough, std::size_t room) : enough_(enough) { out_.text.reserve(room); }

  bool run(std::string_view characters) {
    // Written in place: collapsing never lengthens a run.
    const std::size_t start = out_.text.size();
    out_.text.resize(start + characters.size() + 1);
    char* const begin = out_.text.data();
    char* put = begin + start;
    // Members copied to locals: a store through `put` could alias them.
    bool pendingSpace = pendingSpace_;
    std::size_t kept = kept_;
    const std::size_t enough = enough_;
    std::size_t at = 0;
    while (at < characters.size()) {
      // Eight bytes of words parted by single spaces, starting with a word,
      // collapse to themselves (a space at their end waits).
      if (at + 8 <= characters.size() && kept + 8 < enough) {
        if (const auto spaces = singleSpaces(characters.data() + at)) {
          *put = ' ';
          put += pendingSpace;
          std::memcpy(put, characters.data() + at, 8);
          pendingSpace = (*spaces & lastByteHigh) != 0;
          put += 8 - pendingSpace;
          // The spaces counted by summing their bytes' high bits in the top
          // byte: the baseline x86-64 target has no population count
          // instruction, and the library call costs more than the bytes.
          kept += 8 - static_cast<std::size_t>(((*spaces >> 7) * 0x0101010101010101ULL) >> 56);
          at += 8;
          continue;
        }
      }
      const char c = characters[at++];
      if (isWhiteSpace(c)) {
        pendingSpace = put != begin;
        continue;
      }
      if (pendingSpace) *put++ = ' ';
      pendingSpace = false;
      *put++ = c;
      if (++kept >= enough) break;
    }
    out_.text.resize(static_cast<std::size_t>(put - begin));
    pendingSpace_ = pendingSpace;
    kept_ = kept;
    return !stop();
  }

  bool character(std::string_view c, char32_t first) {
    if (first < 0x80 ? isWhiteSpace(static_cast<char>(first)) : text::isWhiteSpace(first)) {
      pendingSpace_ = !out_.text.empty();
      return true;
    }
    if (pendingSpace_) out_.text += ' ';
    pendingSpace_ = false;
    out_.text += c;
    out_.isASCII = out_.isASCII && c.size() == 1;
    ++kept_;
    return !stop();
  }

  Collapsed finish() { return std::move(out_); }

 private:
  bool stop() { return out_.stopped = kept_ >= enough_; }

  std::size_t enough_;
  std::size_t kept_ = 0;
  bool pendingSpace_ = false;
  Collapsed out_;
};

Collapsed agentActivityCollapsed(std::string_view text, std::size_t enough) {
  // Room for what a head usually keeps; a whole text keeps about all of it.
  Collapser collapser(enough, std::min(text.size(), std::min(enough, text.size()) + 16));
  forEachCharacter(text, collapser);
  return collapser.finish();
}

// Where the character after the first `limit - 1` of a text begins, and
// whether the text has more than `limit` characters.
class Cutter {
 public:
  Cutter(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

  bool run(std::string_view characters) {
    if (count_ + 1 < limit_) keepEnd_ = offset(characters) + std::min(characters.size(), limit_ - 1 - count_);
    count_ += characters.size();
    return count_ <= limit_;
  }
  bool character(std::string_view c, char32_t) {
    if (++count_ < limit_) keepEnd_ = offset(c) + c.size();
    return count_ <= limit_;
  }

  bool isLonger() const { return count_ > limit_; }
  std::size_t keepEnd() const { return keepEnd_; }

 private:
  std::size_t offset(std::string_view part) const { return static_cast<std::size_t>(part.data() - text_.data()); }

  std::string_view text_;
  std::size_t limit_;
  std::size_t count_ = 0;
  std::size_t keepEnd_ = 0;
};

// Cuts the collapsed text to `limit` (> 0) characters, counted anew: joining
// may merge characters (a space after a prepended mark, a combining mark
// after a space), so the count of the collapsing walk does not hold. False,
// and the text kept, when it has no more than `limit` characters.
bool cut(Collapsed& collapsed, std::size_t limit) {
  std::size_t keepEnd = limit - 1;
  if (collapsed.isASCII) {
    // No CR in it (white space is gone): its characters are its bytes.
    if (collapsed.text.size() <= limit) return false;
  } else {
    Cutter cutter(collapsed.text, limit);
    forEachCharacter(collapsed.text, cutter);
    if (!cutter.isLonger()) return false;
    keepEnd = cutter.keepEnd();
  }
  collapsed.text.resize(keepEnd);
  collapsed.text += text::ellipsis;
  return true;
}

}  // namespace

std::string AgentActivity::shortSummary(std::string_view text, long limit) {
  if (limit <= 0) return agentActivityCollapsed(text, std::numeric_limits<std::size_t>::max()).text;
  const auto limitCount = static_cast<std::size_t>(limit);
  // A long text costs no more than a short one: only a head long enough for
  // the first limit + 2 characters is read (cut before a UTF-8 lead byte).
  // Should that head not hold them, or joining merge characters so that no
  // more than the limit remain, the whole text decides.
  std::size_t window = text.size() / 4 > limitCount + 2 ? (limitCount + 2) * 4 + 64 : text.size();
  while (window < text.size() && window > 0 && (static_cast<unsigned char>(text[window]) & 0xC0) == 0x80) --window;
  Collapsed head = agentActivityCollapsed(text.substr(0, window), limitCount + 2);
  if ((head.stopped || window == text.size()) && (cut(head, limitCount) || !head.stopped)) return std::move(head.text);
  Collapsed whole = agentActivityCollapsed(text, std::numeric_limits<std::size_t>::max());
  cut(whole, limitCount);
  return std::move(whole.text);
}

std::optional<AgentKind> agentOfID(std::string_view id) {
  for (AgentKind kind : allCases<AgentKind>()) {
    if (id.starts_with(agentKind::sessionIDPrefix(kind))) return kind;
  }
  return std::nullopt;
}

std::optional<std::string> sessionOfActivityID(std::string_view id) {
  const auto kind = agentOfID(id);
  if (!kind) return std::nullopt;
  const size_t prefixLength = agentKind::sessionIDPrefix(*kind).size();
  const size_t colon = id.find(':', prefixLength);
  if (colon == std::string_view::npos || colon == prefixLength) return std::nullopt;
  return std::string(id.substr(0, colon));
}

Json JsonCoding<AgentEvent>::encode(const AgentEvent& value) {
  Json payload = Json::object();
  std::visit(Overloaded{
                 [&](const events::SessionStarted& e) {
                   json::put(payload, "agent", e.agent);
                   json::put(payload, "workingDirectory", e.workingDirectory);
                   json::put(payload, "title", e.title);
                 },
                 [&](const events::PromptSubmitted& e) { json::put(payload, "summary", e.summary); },
                 [&](const events::ToolUsed& e) {
                   json::put(payload, "name", e.name);
                   json::put(payload, "summary", e.summary);
                 },
                 [&](const events::WaitingForUser& e) {
                   json::put(payload, "reason", e.reason);
                   json::put(payload, "question", e.question);
                 },
                 [&](const events::SubAgentUpdated& e) { json::put(payload, "_0", e.update); },
                 [](const auto&) {},
             },
             value);
  Json object = Json::object();
  object[std::string(eventName(value))] = std::move(payload);
  return object;
}

AgentEvent JsonCoding<AgentEvent>::decode(const Json& value) {
  const auto [index, payload] = json::singleCase(value, eventNames);
  const Json& p = json::requireObject(*payload);
  switch (index) {
    case 0: return events::SessionStarted{json::required<AgentKind>(p, "agent"),
                                          json::optional<std::string>(p, "workingDirectory"),
                                          json::optional<std::string>(p, "title")};
    case 1: return events::SessionEnded{};
    case 2: return events::PromptSubmitted{json::required<std::string>(p, "summary")};
    case 3: return events::ToolUsed{json::required<std::string>(p, "name"), json::required<std::string>(p, "summary")};
    case 4: return events::WaitingForUser{json::optional<std::string>(p, "reason"),
                                          json::optional<AgentQuestion>(p, "question")};
    case 5: return events::TurnCompleted{};
    case 6: return events::QuestionAnswered{};
    case 7: return events::CodePushed{};
    case 8: return events::PullRequestOpened{};
    case 9: return events::ResearchPerformed{};
    default: return events::SubAgentUpdated{json::required<SubAgentUpdate>(p, "_0")};
  }
}

Json JsonCoding<AgentActivity>::encode(const AgentActivity& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "sessionID", value.sessionID);
  json::put(object, "timestamp", value.timestamp);
  json::put(object, "event", value.event);
  return object;
}

AgentActivity JsonCoding<AgentActivity>::decode(const Json& value) {
  return AgentActivity{json::required<std::string>(value, "id"), json::required<std::string>(value, "sessionID"),
                       json::required<double>(value, "timestamp"), json::required<AgentEvent>(value, "event")};
}

}  // namespace vessamire
