// The editing steps that the hook installers share on an agent's settings
// text (Claude Code's "settings.json", Codex's "hooks.json"), where hooks
// live as "hooks" → <event> → [ { "hooks": [ { "command": … }, … ] }, … ].
// Every step works through JSONTextEditor, so what it does not remove or add
// stays byte for byte; every step fails as `unreadable` with the text
// unchanged when the shape it must change is not what it expects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/JSONTextEditor.h"
#include "Foundation/Json.h"

namespace vessamire::hookEntries {

// Whether one hook object (an element of an entry's "hooks" array, always
// an object when asked) is the caller's own.
using IsOurs = std::function<bool(const Json& hook)>;

// For each event that "hooks" holds, removes the caller's hook objects:
// an entry whose hooks are all ours goes whole, otherwise only our hook
// objects go; an event left without entries goes, and "hooks" with its
// last event. Entries of a shape no installer writes (not an object, no
// "hooks" array) are passed over untouched. "hooks" that is not an object,
// or an event whose value is not an array: `unreadable`.
SettingsResult removeOurs(JSONTextEditor& editor, const std::vector<std::string_view>& events, const IsOurs& isOurs);

// Appends `entry` to hooks.<event> when "hooks" has that event, else sets
// the event to [entry] inside "hooks" (creating "hooks").
SettingsResult appendEntry(JSONTextEditor& editor, std::string_view event, const Json& entry);

// Puts `before` back when the editor's text now holds JSON equal to it
// (objects regardless of member order), so a change that means nothing is
// not written.
SettingsResult keepingTextWhenEqual(JSONTextEditor& editor, const std::string& before);

// The one hook object of an entry: "type" "command", the command and the
// time-out in whole seconds.
Json commandHook(const std::string& command, std::int64_t timeoutSeconds);

}  // namespace vessamire::hookEntries
