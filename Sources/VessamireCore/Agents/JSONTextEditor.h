// JSONTextEditor changes a JSON object held as text (an agent's settings
// file) by replacing, inserting and deleting byte spans, so everything an
// edit does not touch stays as the user wrote it: member order, indentation,
// line breaks, spacing, number spellings, escapes. The document is never
// re-serialised whole. It does no I/O.
//
// Guarantees: `text()` always holds a JSON object at top level; every
// operation either succeeds or leaves `text()` byte for byte as it was.
// Inserted values are written compactly with sorted keys and unescaped
// slashes; inserted lines are indented by the document's own unit (taken
// from the indentation of the top-level object's first member, else two
// spaces). A member name that occurs more than once in an object on the
// path of an edit makes the edit fail as `unreadable`: a parser keeps the
// last of such names while the text holds the first too, so acting on
// either could change a member that the caller did not mean.
//
//   auto editor = JSONTextEditor::make(fileText);
//   if (!editor) return editor.error();
//   if (auto done = editor->set("allow", true, "permissions"); !done) return done.error();
//   save(editor->text());
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Json.h"

namespace vessamire {

// Why a settings document could not be read or edited.
enum class SettingsFailure {
  unreadable,   // not a JSON object, a path that leads nowhere or to the wrong kind, a repeated name on the path
  unencodable,  // a value or name JSON cannot hold: a NaN or infinite number, a name that is not UTF-8
};

struct SettingsEdited {};
// What every editing operation, and every body handed to ClaudeSettingsFile, returns.
using SettingsResult = Expected<SettingsEdited, SettingsFailure>;

// Whether `value` can be written as JSON: no NaN or infinite number, no
// member name that is not UTF-8 (strings that are not are written repaired).
bool isEncodableSettingsValue(const Json& value);

class JSONTextEditor {
 public:
  // One step into a document: a member of an object by its decoded name, or
  // a zero-based element of an array. The empty path names the top level.
  struct Key {
    std::string name;
    bool operator==(const Key&) const = default;
  };
  struct Index {
    std::int64_t position = 0;
    bool operator==(const Index&) const = default;
  };
  using PathComponent = std::variant<Key, Index>;
  using Path = std::vector<PathComponent>;

  // Empty text, or text of only spaces, tabs, line feeds and carriage
  // returns, becomes "{}" and a line feed. Any other text must parse whole
  // as a JSON object (else `unreadable`) and is kept unchanged, except that
  // invalid UTF-8 is first repaired to U+FFFD.
  [[nodiscard]] static Expected<JSONTextEditor, SettingsFailure> make(std::string_view text);

  const std::string& text() const { return text_; }

  // Sets member `key` of the object held by the top-level member `parent`,
  // creating `parent` as an object when it is missing. A parent that is not
  // an object: `unreadable`.
  [[nodiscard]] SettingsResult set(std::string_view key, const Json& value, std::string_view parent);
  // Sets member `key` of the object that `path` names; the path must exist.
  // An existing member keeps its name, colon and surrounding whitespace and
  // gets the new value in its value's place; a new member goes after the
  // last one on a line of its own.
  [[nodiscard]] SettingsResult set(std::string_view key, const Json& value, const Path& path);
  // Removes member `key` of the object held by the top-level member
  // `parent`, and `parent` itself when `key` was its only member. A missing
  // parent or key changes nothing and succeeds.
  [[nodiscard]] SettingsResult remove(std::string_view key, std::string_view parent);
  // Removes member `key` of the object that `path` names (the empty path:
  // the top level) with the comma and whitespace that separate it; the path
  // must exist. A missing key changes nothing and succeeds.
  [[nodiscard]] SettingsResult remove(std::string_view key, const Path& path);
  // Appends to the array that `path` names: directly after "[" when the
  // array is empty, else on a new indented line after the last element.
  [[nodiscard]] SettingsResult append(const Json& value, const Path& path);
  // Removes element `index` of the array that `path` names, with the comma
  // and whitespace that separate it; an index out of range: `unreadable`.
  [[nodiscard]] SettingsResult removeElement(std::int64_t index, const Path& path);

 private:
  explicit JSONTextEditor(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace vessamire
