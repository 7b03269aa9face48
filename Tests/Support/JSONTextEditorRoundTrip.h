// The randomised round trip of JSONTextEditor, shared by its test and its
// fuzz target (header only, no test framework): documents generated in
// random styles (indent units, one-line objects, CRLF, odd spacing, escapes,
// repeated names), and a checker that edits every object and array of a
// document and holds each edit to the editor's promises:
// - every result parses, as the document with just that change;
// - only the target span changes (the old text is a prefix and a suffix of
//   the new one around a single insertion, or the reverse for a removal);
// - inserting then removing returns the same bytes;
// - a refused edit leaves the text unchanged, and edits are refused only
//   when the document repeats a member name somewhere.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Agents/JSONTextEditor.h"
#include "Foundation/Json.h"

namespace vessamire::testing {

// Where the random choices come from: a seeded generator in tests, the
// fuzzer's bytes in the fuzz target.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number in [0, bound); 0 when bound is 0.
  virtual uint32_t below(uint32_t bound) = 0;
  template <class T>
  const T& pick(const std::vector<T>& options) { return options[below(static_cast<uint32_t>(options.size()))]; }
};

class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint64_t seed) : generator_(seed) {}
  uint32_t below(uint32_t bound) override {
    return bound == 0 ? 0 : static_cast<uint32_t>(generator_() % bound);
  }

 private:
  std::mt19937_64 generator_;
};

// Reads one byte per choice; zeros once the bytes are used up.
class ByteChoices : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t below(uint32_t bound) override {
    if (bound == 0 || at_ >= size_) return 0;
    return data_[at_++] % bound;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

namespace roundtrip {

struct Style {
  std::string unit;  // empty: everything on one line
  std::string newline;
  std::string colon;
  std::string comma;
};

inline const std::vector<std::string>& scalarTexts() {
  static const std::vector<std::string> texts = {
      "0", "-12", "1.50", "1e3", "-0.0E-2", "true", "false", "null", "\"plain\"", "\"a\\/b\"",
      "\"quote \\\" and \\\\ back\"", "\"brace { [ ] } , :\"", "\"\\u00e9t\\u00e9\"", "\"\xC3\xA9 \xC3\xBC\"", "\"\""};
  return texts;
}

inline const std::vector<std::string>& nameTexts() {
  static const std::vector<std::string> names = {
      "\"a\"", "\"b\"", "\"hooks\"", "\"Stop\"", "\"h\\u0065llo\"", "\"hello\"", "\"with space\"", "\"sl\\/ash\"",
      "\"\xC3\xA9\"", "\"\"", "\"k1\"", "\"k2\"", "\"k3\"", "\"k4\"", "\"k5\"", "\"k6\""};
  return names;
}

inline std::string indent(const Style& style, size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth; ++i) out += style.unit;
  return out;
}

inline std::string value(Choices& choices, const Style& style, size_t depth);

inline std::string container(Choices& choices, const Style& style, size_t depth, bool object) {
  const char open = object ? '{' : '[';
  const char close = object ? '}' : ']';
  const size_t count = choices.below(depth == 0 ? 7 : 5);
  if (count == 0) {
    static const std::vector<std::string> insides = {"", " ", "\n", "\r\n  ", "\t"};
    return std::string(1, open) + choices.pick(insides) + close;
  }
  const bool oneLine = style.unit.empty() || choices.below(5) == 0;
  std::string out(1, open);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += oneLine ? style.comma : "," + style.newline;
    if (!oneLine) out += (i == 0 ? style.newline : "") + indent(style, depth + 1);
    if (object) out += choices.pick(nameTexts()) + style.colon;
    out += value(choices, style, depth + 1);
  }
  if (!oneLine) out += style.newline + indent(style, depth);
  out += close;
  return out;
}

inline std::string value(Choices& choices, const Style& style, size_t depth) {
  const uint32_t kind = depth >= 4 ? 9 : choices.below(10);
  if (kind < 3) return container(choices, style, depth, true);
  if (kind < 5) return container(choices, style, depth, false);
  return choices.pick(scalarTexts());
}

}  // namespace roundtrip

// A JSON object text in a random style.
inline std::string generatedDocument(Choices& choices) {
  static const std::vector<std::string> units = {"  ", "    ", "\t", "", " \t"};
  static const std::vector<std::string> newlines = {"\n", "\n", "\r\n"};
  static const std::vector<std::string> colons = {": ", ":", " : ", ":\t"};
  static const std::vector<std::string> commas = {", ", ",", " , "};
  const roundtrip::Style style{choices.pick(units), choices.pick(newlines), choices.pick(colons), choices.pick(commas)};
  static const std::vector<std::string> around = {"", "\n", " \n\n", "\t"};
  return choices.pick(around) + roundtrip::container(choices, style, 0, true) + choices.pick(around);
}

namespace roundtrip {

// Whether any object of the text names a member twice.
inline bool repeatsAName(const std::string& text) {
  struct Finder : nlohmann::json_sax<Json> {
    std::vector<std::set<std::string>> objects;
    bool repeated = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
      objects.emplace_back();
      return true;
    }
    bool key(string_t& name) override {
      if (!objects.back().insert(name).second) repeated = true;
      return true;
    }
    bool end_object() override {
      objects.pop_back();
      return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } finder;
  Json::sax_parse(text, &finder);
  return finder.repeated;
}

struct Container {
  JSONTextEditor::Path path;
  bool isObject = false;
};

inline void collect(const Json& value, JSONTextEditor::Path& path, std::vector<Container>& found, size_t limit) {
  if (found.size() >= limit) return;
  if (value.is_object()) {
    found.push_back({path, true});
    for (auto it = value.begin(); it != value.end(); ++it) {
      path.emplace_back(JSONTextEditor::Key{it.key()});
      collect(it.value(), path, found, limit);
      path.pop_back();
    }
  } else if (value.is_array()) {
    found.push_back({path, false});
    for (size_t i = 0; i < value.size(); ++i) {
      path.emplace_back(JSONTextEditor::Index{static_cast<int64_t>(i)});
      collect(value[i], path, found, limit);
      path.pop_back();
    }
  }
}

inline const Json& at(const Json& value, const JSONTextEditor::Path& path) {
  const Json* current = &value;
  for (const auto& step : path) {
    if (const auto* key = std::get_if<JSONTextEditor::Key>(&step)) current = &current->at(key->name);
    else current = &current->at(static_cast<size_t>(std::get<JSONTextEditor::Index>(step).position));
  }
  return *current;
}

inline Json& at(Json& value, const JSONTextEditor::Path& path) {
  Json* current = &value;
  for (const auto& step : path) {
    if (const auto* key = std::get_if<JSONTextEditor::Key>(&step)) current = &(*current)[key->name];
    else current = &(*current)[static_cast<size_t>(std::get<JSONTextEditor::Index>(step).position)];
  }
  return *current;
}

inline std::string describe(const JSONTextEditor::Path& path) {
  std::string out = "/";
  for (const auto& step : path) {
    if (const auto* key = std::get_if<JSONTextEditor::Key>(&step)) out += key->name + "/";
    else out += std::to_string(std::get<JSONTextEditor::Index>(step).position) + "/";
  }
  return out;
}

// The single run of `before` that `after` replaces, and what replaces it
// (the longest common prefix and suffix are left out).
inline std::pair<std::string, std::string> changedRun(const std::string& before, const std::string& after) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  return {before.substr(prefix, before.size() - prefix - suffix), after.substr(prefix, after.size() - prefix - suffix)};
}

inline std::string freshName(const Json& object, Choices& choices) {
  static const std::vector<std::string> bases = {"new", "say \"hi\"", "p/q", "\xC3\xA9t\xC3\xA9", "tab\tname"};
  std::string name = choices.pick(bases);
  while (object.contains(name)) name += "+";
  return name;
}

inline Json insertedValue(Choices& choices) {
  switch (choices.below(5)) {
    case 0: return Json::parse(R"({"hooks":[{"command":"/opt/bin/lumbra-hook --report claude","timeout":2,"type":"command"}]})");
    case 1: return "/usr/local/bin/x";
    case 2: return Json::array();
    case 3: return 86400;
    default: return Json::parse(R"({"z":[1,{"b":null,"a":"\u00e9"}],"a":{}})");
  }
}

}  // namespace roundtrip

// Runs the round trips on `document`; the first broken promise, or none.
inline std::optional<std::string> roundTripViolation(const std::string& document, Choices& choices) {
  using namespace roundtrip;
  auto made = JSONTextEditor::make(document);
  const auto parsedDocument = json::parse(document);
  const bool blank = document.find_first_not_of(" \t\r\n") == std::string::npos;
  const bool readable = blank || (parsedDocument && parsedDocument->is_object());
  if (made.hasValue() != readable) return "the editor and the parser disagree on whether the document is an object";
  if (!made) return std::nullopt;
  const JSONTextEditor original = *made;
  const std::string& text = original.text();
  const Json parsed = *json::parse(text);
  const bool repeats = repeatsAName(text);

  // One edit on a copy: refused edits must leave the text alone; accepted
  // ones must parse as `expected` and change one span.
  auto check = [&](const JSONTextEditor& before, const SettingsResult& result, const JSONTextEditor& after,
                   const Json& expected, bool insertion, const std::string& what) -> std::optional<std::string> {
    if (!result) {
      if (after.text() != before.text()) return what + ": a refused edit changed the text";
      if (!repeats) return what + ": refused on a document without repeated names";
      return std::nullopt;
    }
    const auto reparsed = json::parse(after.text());
    if (!reparsed) return what + ": the result does not parse: " + after.text();
    if (*reparsed != expected) return what + ": the result parses as " + reparsed->dump() + ", not " + expected.dump();
    // An insertion may only replace the whitespace inside an empty object;
    // a removal only takes bytes away.
    const auto [removed, added] = changedRun(before.text(), after.text());
    const bool oneSpan = insertion ? removed.find_first_not_of(" \t\r\n") == std::string::npos : added.empty();
    if (!oneSpan) return what + ": more than one span changed";
    return std::nullopt;
  };

  std::vector<Container> containers;
  JSONTextEditor::Path path;
  collect(parsed, path, containers, 24);
  for (const auto& container : containers) {
    const Json& target = at(parsed, container.path);
    const std::string where = describe(container.path);
    const Json value = insertedValue(choices);
    if (container.isObject) {
      const std::string name = freshName(target, choices);
      JSONTextEditor editor = original;
      const auto inserted = editor.set(name, value, container.path);
      Json expected = parsed;
      at(expected, container.path)[name] = value;
      if (auto broken = check(original, inserted, editor, expected, true, "set at " + where)) return broken;
      if (!target.empty()) {
        JSONTextEditor replacing = original;
        const std::string existing = target.begin().key();
        const auto replaced = replacing.set(existing, value, container.path);
        Json replacedExpected = parsed;
        at(replacedExpected, container.path)[existing] = value;
        if (replaced) {
          const auto reparsed = json::parse(replacing.text());
          if (!reparsed || *reparsed != replacedExpected) return "replace at " + where + ": wrong result " + replacing.text();
        } else if (replacing.text() != text || !repeats) {
          return "replace at " + where + ": refused or changed the text";
        }
      }
      if (container.path.size() == 1) {
        // A top-level member holding an object: insert into it, then remove again.
        const std::string parent = std::get<JSONTextEditor::Key>(container.path[0]).name;
        JSONTextEditor trip = original;
        const auto added = trip.set(name, value, parent);
        if (auto broken = check(original, added, trip, expected, true, "set in " + parent)) return broken;
        if (added) {
          const JSONTextEditor between = trip;
          const auto removed = trip.remove(name, parent);
          // Removing the only member of a parent removes the parent too.
          Json afterRemoval = parsed;
          if (target.empty()) afterRemoval.erase(parent);
          if (auto broken = check(between, removed, trip, afterRemoval, false, "remove from " + parent)) return broken;
          if (!target.empty() && trip.text() != text) return "set then remove in " + parent + " changed the bytes";
        }
      }
    } else {
      JSONTextEditor editor = original;
      const auto appended = editor.append(value, container.path);
      Json expected = parsed;
      at(expected, container.path).push_back(value);
      if (auto broken = check(original, appended, editor, expected, true, "append at " + where)) return broken;
      if (appended) {
        const JSONTextEditor between = editor;
        const auto removed = editor.removeElement(static_cast<int64_t>(target.size()), container.path);
        if (auto broken = check(between, removed, editor, parsed, false, "remove appended at " + where)) return broken;
        if (removed && editor.text() != text) return "append then remove at " + where + " changed the bytes";
      }
      JSONTextEditor outside = original;
      if (outside.removeElement(static_cast<int64_t>(target.size()), container.path) || outside.text() != text) {
        return "removing past the end at " + where + " was not refused";
      }
      if (!target.empty()) {
        const size_t index = choices.below(static_cast<uint32_t>(target.size()));
        JSONTextEditor removing = original;
        const auto removed = removing.removeElement(static_cast<int64_t>(index), container.path);
        Json removedExpected = parsed;
        at(removedExpected, container.path).erase(index);
        if (auto broken = check(original, removed, removing, removedExpected, false, "remove element at " + where)) {
          return broken;
        }
      }
    }
  }

  // A parent that does not exist yet: created, then removed with its last member.
  const std::string parent = freshName(parsed, choices);
  const Json value = insertedValue(choices);
  JSONTextEditor trip = original;
  const auto created = trip.set("key", value, parent);
  Json expected = parsed;
  expected[parent]["key"] = value;
  if (auto broken = check(original, created, trip, expected, true, "create " + parent)) return broken;
  if (created) {
    const JSONTextEditor between = trip;
    const auto removed = trip.remove("key", parent);
    if (auto broken = check(between, removed, trip, parsed, false, "remove created " + parent)) return broken;
    if (!parsed.empty() && trip.text() != text) return "create then remove " + parent + " changed the bytes";
  }
  return std::nullopt;
}

}  // namespace vessamire::testing
