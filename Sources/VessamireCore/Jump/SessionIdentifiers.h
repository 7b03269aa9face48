// How an agent's own session id is told apart from the text around it.
// A session's full id is the agent's prefix, a colon and the agent's own
// ("native") id; processes, panes and records name the native id. An id
// counts as named by a command line or a path only where it stands whole:
// a substring would let the id "12" claim an agent resumed as "1234", or a
// pane whose session file lies in a folder "12ab", and answers would go to
// the wrong agent.
#pragma once

#include <string>
#include <string_view>

namespace vessamire {

// The text after the first colon, empty pieces dropped: "codex:1234" gives
// "1234", "abc" gives "abc", "a:b:c" gives "b:c", "claude:" gives "claude",
// and an id with no piece at all (":" or "") is its own native id.
std::string nativeSessionID(std::string_view sessionID);

// True when `nativeID` (not empty) is the whole of `path` or one of its
// "/"-separated components, or the last component without its extension
// (letters and digits after the last dot: "<id>.jsonl"), or the id at the
// end of a Codex transcript's name ("rollout-<time>-<id>.jsonl"). Never a
// part of a component.
[[nodiscard]] bool pathNamesSession(std::string_view path, std::string_view nativeID);

// True when `nativeID` (not empty) is the whole argument, the whole value
// of an "option=value" argument (after the first "="), or stands whole in
// the argument or that value read as a path (pathNamesSession). Text that
// is no path is never read as one: a prompt ("summarize ~/.codex/…/
// rollout-…-<id>.jsonl", "/review ~/.claude/…/<id>.jsonl", "<rollout
// path> what went wrong here?") names no session, whatever it mentions. A
// path holds no control character, no "~" but the one that may open it
// ("~/"), no component of it begins or ends with a space, and one with a
// space begins with "/" or "~/".
[[nodiscard]] bool argumentNamesSession(std::string_view argument, std::string_view nativeID);

}  // namespace vessamire
