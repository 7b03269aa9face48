/*
 * Turns each edit of a JSON object held as text into one replacement of a byte range. `make`
 * repairs and parses the text once; after that, small scanners walk the raw bytes to find where
 * members, elements and values start and end, leaning on that parse instead of validating again.
 * Each editing operation hands `applying` a function that locates its target and returns a splice,
 * or nothing when there is nothing to change. Offsets belong to the text they were scanned from,
 * so each operation scans afresh. A scan that meets something unexpected throws a refusal, which
 * `applying` returns as a failure with the text untouched.
 */
#include "Agents/JSONTextEditor.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <utility>

#include "Foundation/Text.h"

namespace vessamire {

namespace {

// Raised inside this file only; every public operation catches it and
// reports the failure as a value.
struct Refusal {
  SettingsFailure failure;
};

[[noreturn]] void refuse(SettingsFailure failure = SettingsFailure::unreadable) { throw Refusal{failure}; }

bool isJsonWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipWhitespace(std::string_view text, size_t at) {
  while (at < text.size() && isJsonWhitespace(text[at])) ++at;
  return at;
}

// Past the end this gives a zero byte, which matches none of the punctuation the scanners compare
// it with, so text that stops short ends in the same refusal as a wrong character.
char byteAt(std::string_view text, size_t at) { return at < text.size() ? text[at] : '\0'; }

// All offsets below are byte offsets into the document.
struct Member {
  std::string key;  // decoded
  size_t keyStart = 0;
  size_t valueStart = 0;
  size_t valueEnd = 0;
};

struct ObjectSpan {
  size_t open = 0;
  size_t close = 0;
  std::vector<Member> members;
};

struct ByteRange {
  size_t start = 0;
  size_t end = 0;
};

struct ArraySpan {
  size_t open = 0;
  std::vector<ByteRange> elements;
};

// One replacement of the bytes [from, to): every edit is exactly one.
struct Splice {
  // An insertion has `from` equal to `to`; a deletion has an empty replacement.
  size_t from = 0;
  size_t to = 0;
  std::string replacement;
};

// Just past the closing quote of the string starting at `at`.
size_t skipString(std::string_view text, size_t at) {
  if (byteAt(text, at) != '"' || at + 1 >= text.size()) refuse();
  size_t scan = at + 1;
  for (;;) {
    scan = text.find_first_of("\"\\", scan);
    if (scan == std::string_view::npos) refuse();
    if (text[scan] == '"') return scan + 1;
    scan += 2;  // a backslash and the byte it escapes
    if (scan >= text.size()) refuse();
  }
}

// Just past the value starting at `at`. Bare scalars are not validated: the
// whole text was parsed before any scan.
size_t skipValue(std::string_view text, size_t at) {
  if (at >= text.size()) refuse();
  const char first = text[at];
  if (first == '"') return skipString(text, at);
  if (first != '{' && first != '[') {
    while (at < text.size() && !isJsonWhitespace(text[at]) && text[at] != ',' && text[at] != ']' && text[at] != '}') ++at;
    return at;
  }
  // Both bracket kinds share one counter, which is enough because the parse has already matched
  // them. The scan starts at an opener, so the count is at least 1 before it can fall.
  size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      // Brackets inside a string must not count, so `["]"]` ends at its last byte.
      at = skipString(text, at);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return at + 1;
    }
    ++at;
  }
  refuse();
}

std::string decodedName(std::string_view quoted) {
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  if (inside.find('\\') == std::string_view::npos) return std::string(inside);
  const auto parsed = json::parse(quoted);
  if (!parsed || !parsed->is_string()) refuse();
  return parsed->get<std::string>();
}

ObjectSpan objectAt(std::string_view text, size_t at) {
  if (byteAt(text, at) != '{') refuse();
  ObjectSpan span{at, 0, {}};
  at = skipWhitespace(text, at + 1);
  for (;;) {
    if (at >= text.size()) refuse();
    if (text[at] == '}') {
      span.close = at;
      return span;
    }
    Member member;
    member.keyStart = at;
    const size_t nameEnd = skipString(text, at);
    member.key = decodedName(text.substr(at, nameEnd - at));
    at = skipWhitespace(text, nameEnd);
    if (byteAt(text, at) != ':') refuse();
    member.valueStart = skipWhitespace(text, at + 1);
    member.valueEnd = skipValue(text, member.valueStart);
    at = skipWhitespace(text, member.valueEnd);
    // Commas are stepped over, not checked; the parse in `make` is what judged them.
    if (byteAt(text, at) == ',') at = skipWhitespace(text, at + 1);
    span.members.push_back(std::move(member));
  }
}

ArraySpan arrayAt(std::string_view text, size_t at) {
  if (byteAt(text, at) != '[') refuse();
  ArraySpan span{at, {}};
  at = skipWhitespace(text, at + 1);
  for (;;) {
    if (at >= text.size()) refuse();
    if (text[at] == ']') return span;
    const size_t end = skipValue(text, at);
    if (end == at) refuse();  // a stray separator: no progress possible
    span.elements.push_back({at, end});
    at = skipWhitespace(text, end);
    if (byteAt(text, at) == ',') at = skipWhitespace(text, at + 1);
  }
}

// Where the top-level value starts: after whitespace, and after a byte order
// mark, which the parser accepts too.
size_t documentStart(std::string_view text) {
  return skipWhitespace(text, text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
}

ObjectSpan topLevelObject(std::string_view text) { return objectAt(text, documentStart(text)); }

// The one member named `name`, or none. A name written twice is refused:
// this editor would see the first, a parser the last.
const Member* uniqueMember(const ObjectSpan& object, std::string_view name) {
  // Points into `object.members`, so it is valid only as long as that span lives.
  const Member* found = nullptr;
  for (const auto& member : object.members) {
    if (member.key != name) continue;
    if (found) refuse();
    found = &member;
  }
  return found;
}

// Follows `path` from the top-level value, rescanning one container per step, and gives the offset
// of the value it ends at. An empty path gives the top-level value itself; a missing name, an
// index out of range or a step into the wrong kind of value is refused.
size_t valueStart(std::string_view text, const JSONTextEditor::Path& path) {
  size_t at = documentStart(text);
  for (const auto& step : path) {
    if (const auto* key = std::get_if<JSONTextEditor::Key>(&step)) {
      const ObjectSpan object = objectAt(text, at);
      const Member* member = uniqueMember(object, key->name);
      if (!member) refuse();
      at = member->valueStart;
    } else {
      const auto position = std::get<JSONTextEditor::Index>(step).position;
      const ArraySpan array = arrayAt(text, at);
      if (position < 0 || static_cast<uint64_t>(position) >= array.elements.size()) refuse();
      at = array.elements[static_cast<size_t>(position)].start;
    }
  }
  return at;
}

// The indentation of the top-level object's first member when it stands on
// a line of its own after only spaces and tabs; else two spaces.
std::string indentUnit(std::string_view text) {
  const ObjectSpan top = topLevelObject(text);
  if (top.members.empty()) return "  ";
  const size_t keyStart = top.members.front().keyStart;
  const size_t newline = text.rfind('\n', keyStart - 1);
  const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  // For `{`, a line feed, four spaces and `"a"`, the line starts at 2 and the name at 6, giving
  // four spaces. A name on the brace's own line or at column 0 shows no indentation to copy.
  if (top.open >= lineStart || lineStart >= keyStart) return "  ";
  const std::string_view lead = text.substr(lineStart, keyStart - lineStart);
  if (lead.find_first_not_of(" \t") != std::string_view::npos) return "  ";
  return std::string(lead);
}

std::string repeated(const std::string& unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Compact, keys sorted, slashes unescaped.
std::string encoded(const Json& value) {
  // Checked before writing, because nlohmann's serialiser turns a NaN or infinite number into
  // `null` instead of failing.
  if (!isEncodableSettingsValue(value)) refuse(SettingsFailure::unencodable);
  return json::write(value);
}

std::string encodedName(std::string_view name) {
  if (!text::isValidUTF8(name)) refuse(SettingsFailure::unencodable);
  return json::write(Json(std::string(name)));
}

// Removes item `k` of `items` with the separator that joins it to its
// neighbours: the following one for the first item, the preceding one for
// any other.
Splice removingItem(const std::vector<ByteRange>& items, size_t k) {
  // In `[1, 2, 3]` the elements span [1, 2), [4, 5) and [7, 8). Removing the first cuts [1, 4) and
  // leaves `[2, 3]`; removing the last cuts [5, 8) and leaves `[1, 2]`, so no comma is left
  // dangling.
  if (k == 0 && items.size() == 1) return {items[0].start, items[0].end, ""};
  if (k == 0) return {items[0].start, items[1].start, ""};
  return {items[k - 1].end, items[k].end, ""};
}

Splice removingMember(const ObjectSpan& object, const Member& member) {
  if (object.members.size() == 1) return {object.open + 1, object.close, ""};
  std::vector<ByteRange> items;
  items.reserve(object.members.size());
  size_t k = 0;
  for (const auto& each : object.members) {
    // Compares addresses, so `member` must be an element of `object.members` and not a copy;
    // otherwise `k` would stay 0 and the first member would go.
    if (&each == &member) k = items.size();
    items.push_back({each.keyStart, each.valueEnd});
  }
  return removingItem(items, k);
}

// Sets `key` in `target`, an object at `depth` path steps below the top.
Splice settingMember(std::string_view text, const ObjectSpan& target, std::string_view key, const std::string& value,
                     size_t depth) {
  if (const Member* existing = uniqueMember(target, key)) return {existing->valueStart, existing->valueEnd, value};
  const std::string unit = indentUnit(text);
  const std::string line = repeated(unit, depth + 1) + encodedName(key) + ": " + value;
  // With a two-space unit and depth 1, the member gets four spaces and the closing brace two;
  // whatever whitespace stood between the braces is replaced.
  if (target.members.empty()) return {target.open + 1, target.close, "\n" + line + "\n" + repeated(unit, depth)};
  // Inserting right after the last value keeps the line break and indentation before the closing
  // brace as they are.
  const size_t end = target.members.back().valueEnd;
  return {end, end, ",\n" + line};
}

// Runs `makeSplice` on the current text and applies what it returns; an empty result means success
// without a change. The new text is built apart and moved in last, so a refusal, or an allocation
// that throws, leaves `text` as it was.
template <class MakeSplice>
SettingsResult applying(std::string& text, MakeSplice makeSplice) {
  try {
    const std::optional<Splice> splice = makeSplice(std::string_view(text));
    if (!splice) return SettingsEdited{};
    std::string next;
    next.reserve(text.size() - (splice->to - splice->from) + splice->replacement.size());
    next.append(text, 0, splice->from);
    next += splice->replacement;
    next.append(text, splice->to, std::string::npos);
    text = std::move(next);
    return SettingsEdited{};
  } catch (const Refusal& refusal) {
    return refusal.failure;
  }
}

}  // namespace

bool isEncodableSettingsValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_float: return std::isfinite(value.get<double>());
    case Json::value_t::array:
      for (const auto& element : value) {
        if (!isEncodableSettingsValue(element)) return false;
      }
      return true;
    case Json::value_t::object:
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!text::isValidUTF8(it.key()) || !isEncodableSettingsValue(it.value())) return false;
      }
      return true;
    default: return true;
  }
}

Expected<JSONTextEditor, SettingsFailure> JSONTextEditor::make(std::string_view text) {
  std::string repaired = text::isValidUTF8(text) ? std::string(text) : text::repairUTF8(text);
  // Decided before parsing, since a blank file is not valid JSON yet stands for settings with
  // nothing in them.
  if (skipWhitespace(repaired, 0) == repaired.size()) return JSONTextEditor("{}\n");
  // Parses the repaired text, the same bytes that are kept, because later scans rely on this
  // check.
  const auto parsed = json::parse(repaired);
  if (!parsed || !parsed->is_object()) return SettingsFailure::unreadable;
  return JSONTextEditor(std::move(repaired));
}

SettingsResult JSONTextEditor::set(std::string_view key, const Json& value, std::string_view parent) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ObjectSpan top = topLevelObject(text);
    const std::string encodedValue = encoded(value);
    if (const Member* holder = uniqueMember(top, parent)) {
      return settingMember(text, objectAt(text, holder->valueStart), key, encodedValue, 1);
    }
    const std::string unit = indentUnit(text);
    // With an empty top level, key `Stop` and parent `hooks`, `hooks` stands at two spaces, `Stop`
    // at four and the inner closing brace at two.
    const std::string parentText = "{\n" + repeated(unit, 2) + encodedName(key) + ": " + encodedValue + "\n" + unit + "}";
    const std::string line = unit + encodedName(parent) + ": " + parentText;
    if (top.members.empty()) return Splice{top.open + 1, top.close, "\n" + line + "\n"};
    const size_t end = top.members.back().valueEnd;
    return Splice{end, end, ",\n" + line};
  });
}

SettingsResult JSONTextEditor::set(std::string_view key, const Json& value, const Path& path) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ObjectSpan target = objectAt(text, valueStart(text, path));
    return settingMember(text, target, key, encoded(value), path.size());
  });
}

SettingsResult JSONTextEditor::remove(std::string_view key, std::string_view parent) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ObjectSpan top = topLevelObject(text);
    const Member* holder = uniqueMember(top, parent);
    if (!holder) return std::nullopt;
    const ObjectSpan inner = objectAt(text, holder->valueStart);
    const Member* member = uniqueMember(inner, key);
    if (!member) return std::nullopt;
    // Taking the whole parent here keeps the edit to one splice and avoids leaving `{}` behind.
    if (inner.members.size() == 1) return removingMember(top, *holder);
    return removingMember(inner, *member);
  });
}

SettingsResult JSONTextEditor::remove(std::string_view key, const Path& path) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ObjectSpan target = objectAt(text, valueStart(text, path));
    const Member* member = uniqueMember(target, key);
    if (!member) return std::nullopt;
    return removingMember(target, *member);
  });
}

SettingsResult JSONTextEditor::append(const Json& value, const Path& path) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ArraySpan array = arrayAt(text, valueStart(text, path));
    const std::string element = encoded(value);
    if (array.elements.empty()) return Splice{array.open + 1, array.open + 1, element};
    const size_t end = array.elements.back().end;
    // An element of `hooks.Stop` has a path of two steps and so stands at three units.
    return Splice{end, end, ",\n" + repeated(indentUnit(text), path.size() + 1) + element};
  });
}

SettingsResult JSONTextEditor::removeElement(std::int64_t index, const Path& path) {
  return applying(text_, [&](std::string_view text) -> std::optional<Splice> {
    const ArraySpan array = arrayAt(text, valueStart(text, path));
    if (index < 0 || static_cast<uint64_t>(index) >= array.elements.size()) refuse();
    return removingItem(array.elements, static_cast<size_t>(index));
  });
}

}  // namespace vessamire
