/*
 * Removes and appends one caller's hooks in an agent's settings text. Removal and appending first
 * parse the editor's current text to learn its shape, then edit by path and index through the
 * editor, so the parsed copy is a snapshot that goes stale as edits land. Removal therefore works
 * from the last index to the first, and puts the earlier text back when a later step fails.
 */
#include "Agents/HookEntries.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace vessamire::hookEntries {

namespace {

using Path = JSONTextEditor::Path;
using Key = JSONTextEditor::Key;
using Index = JSONTextEditor::Index;

std::optional<Json> topLevel(const JSONTextEditor& editor) {
  auto parsed = json::parse(editor.text());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// Indices of our hook objects in an entry; none when the entry is not of
// the shape installers write.
std::optional<std::vector<size_t>> oursInEntry(const Json& entry, const IsOurs& isOurs, size_t& hookCount) {
  if (!entry.is_object()) return std::nullopt;
  const auto hooks = entry.find("hooks");
  if (hooks == entry.end() || !hooks->is_array()) return std::nullopt;
  std::vector<size_t> ours;
  for (size_t i = 0; i < hooks->size(); ++i) {
    const Json& hook = (*hooks)[i];
    if (hook.is_object() && isOurs(hook)) ours.push_back(i);
  }
  hookCount = hooks->size();
  return ours;
}

SettingsResult removeFromEvent(JSONTextEditor& editor, std::string_view event, const Json& entries,
                               const IsOurs& isOurs) {
  const Path eventPath{Key{"hooks"}, Key{std::string(event)}};
  size_t removedEntries = 0;
  // Backwards, because the indices come from the parse made before any edit: with ours at 0 and 2,
  // removing 2 first leaves 0 where it was, while removing 0 first would shift 2 to 1.
  for (size_t k = entries.size(); k-- > 0;) {
    size_t hookCount = 0;
    const auto ours = oursInEntry(entries[k], isOurs, hookCount);
    if (!ours || ours->empty()) continue;
    const auto index = static_cast<std::int64_t>(k);
    if (ours->size() == hookCount) {
      if (auto done = editor.removeElement(index, eventPath); !done) return done;
      ++removedEntries;
      continue;
    }
    Path hooksPath = eventPath;
    hooksPath.push_back(Index{index});
    hooksPath.push_back(Key{"hooks"});
    for (auto hook = ours->rbegin(); hook != ours->rend(); ++hook) {
      if (auto done = editor.removeElement(static_cast<std::int64_t>(*hook), hooksPath); !done) return done;
    }
  }
  // An event whose array was already empty is kept, since nothing was removed from it; one emptied
  // here goes, and `hooks` with it when this was its only event.
  if (removedEntries > 0 && removedEntries == entries.size()) return editor.remove(event, "hooks");
  return SettingsEdited{};
}

}  // namespace

SettingsResult removeOurs(JSONTextEditor& editor, const std::vector<std::string_view>& events, const IsOurs& isOurs) {
  const auto top = topLevel(editor);
  if (!top) return SettingsFailure::unreadable;
  const auto hooks = top->find("hooks");
  if (hooks == top->end()) return SettingsEdited{};
  if (!hooks->is_object()) return SettingsFailure::unreadable;
  // Each edit is atomic only by itself, so a failure at the third event must also undo the first
  // two.
  const std::string before = editor.text();
  for (const auto event : events) {
    const auto entries = hooks->find(std::string(event));
    if (entries == hooks->end()) continue;
    if (!entries->is_array()) {
      editor = *JSONTextEditor::make(before);
      return SettingsFailure::unreadable;
    }
    if (auto done = removeFromEvent(editor, event, *entries, isOurs); !done) {
      editor = *JSONTextEditor::make(before);
      return done;
    }
  }
  return SettingsEdited{};
}

SettingsResult appendEntry(JSONTextEditor& editor, std::string_view event, const Json& entry) {
  const auto top = topLevel(editor);
  if (!top) return SettingsFailure::unreadable;
  const auto hooks = top->find("hooks");
  // A `hooks` that is not an object falls through to `set`, which refuses it; an event that is not
  // an array is refused by `append`.
  if (hooks != top->end() && hooks->is_object() && hooks->contains(std::string(event))) {
    return editor.append(entry, Path{Key{"hooks"}, Key{std::string(event)}});
  }
  return editor.set(event, Json::array({entry}), "hooks");
}

SettingsResult keepingTextWhenEqual(JSONTextEditor& editor, const std::string& before) {
  const auto now = topLevel(editor);
  const auto then = json::parse(before);
  if (!now || !then) return SettingsFailure::unreadable;
  // Array order counts in this comparison: an entry of ours that moved behind another one is a
  // real change and keeps the new text.
  if (*now == *then) {
    auto restored = JSONTextEditor::make(before);
    if (!restored) return restored.error();
    editor = std::move(*restored);
  }
  return SettingsEdited{};
}

Json commandHook(const std::string& command, std::int64_t timeoutSeconds) {
  return Json{{"type", "command"}, {"command", command}, {"timeout", timeoutSeconds}};
}

}  // namespace vessamire::hookEntries
