#include "Jump/SessionIdentifiers.h"

#include <algorithm>

namespace vessamire {
namespace {

// Codex names its transcripts "rollout-<time>-<id>.jsonl": the id stands
// whole after the last "-" that follows a non-empty time.
bool isRollout(std::string_view stem, std::string_view nativeID) {
  constexpr std::string_view prefix = "rollout-";
  if (!stem.starts_with(prefix) || stem.size() < prefix.size() + 2 + nativeID.size()) return false;
  const std::string_view time = stem.substr(prefix.size(), stem.size() - prefix.size() - nativeID.size());
  return stem.ends_with(nativeID) && time.size() >= 2 && time.back() == '-';
}

// A file name's extension: letters and digits after its last dot. Text
// after a dot that holds anything else ("jsonl what went wrong?") is no
// extension but a sentence going on.
bool isExtension(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Whether an argument can be a path at all, rather than text that
// mentions one: prose has spaces around its words, a path at most inside
// a folder's or file's name ("My Projects"), and a relative path with a
// space is too rare to tell from a sentence. A home's "~" only ever opens
// a path: one further in ("/review ~/.claude/…") is a prompt quoting it.
bool mayBePath(std::string_view text) {
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  if (text.find('~', 1) != std::string_view::npos || (text.starts_with('~') && !text.starts_with("~/"))) {
    return false;
  }
  if (text.find(' ') == std::string_view::npos) return true;
  if (!text.starts_with('/') && !text.starts_with("~/")) return false;
  size_t at = 0;
  while (at <= text.size()) {
    auto end = text.find('/', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view component = text.substr(at, end - at);
    if (!component.empty() && (component.front() == ' ' || component.back() == ' ')) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::string nativeSessionID(std::string_view sessionID) {
  // Split once at ":" with empty pieces dropped: leading colons yield no
  // piece and so do not use up the one split; the last piece is the id.
  const auto start = sessionID.find_first_not_of(':');
  if (start == std::string_view::npos) return std::string(sessionID);
  const std::string_view rest = sessionID.substr(start);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::string(rest);
  const std::string_view after = rest.substr(colon + 1);
  return std::string(after.empty() ? rest.substr(0, colon) : after);
}

bool pathNamesSession(std::string_view path, std::string_view nativeID) {
  if (nativeID.empty()) return false;
  if (path == nativeID) return true;
  size_t at = 0;
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(at, end - at);
    if (component == nativeID) return true;
    if (end == path.size()) {
      // The file name may carry an extension: "<id>.jsonl".
      const auto dot = component.rfind('.');
      if (dot != std::string_view::npos && isExtension(component.substr(dot + 1))) {
        const std::string_view stem = component.substr(0, dot);
        if (stem == nativeID || isRollout(stem, nativeID)) return true;
      }
    }
    at = end + 1;
  }
  return false;
}

bool argumentNamesSession(std::string_view argument, std::string_view nativeID) {
  if (nativeID.empty()) return false;
  if (argument == nativeID || (mayBePath(argument) && pathNamesSession(argument, nativeID))) return true;
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view value = argument.substr(equals + 1);
  return value == nativeID || (mayBePath(value) && pathNamesSession(value, nativeID));
}

}  // namespace vessamire
