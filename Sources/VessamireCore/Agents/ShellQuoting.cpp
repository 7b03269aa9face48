/*
 * Checks a path byte by byte against a fixed ASCII list, so a non-ASCII byte also leads to
 * quoting.
 */
#include "Agents/ShellQuoting.h"

namespace vessamire {

namespace {

bool isShellSafe(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("/._-+@%:,").find(c) != std::string_view::npos;
}

}  // namespace

std::string shellQuotedPath(std::string_view path) {
  // An empty path starts out as not safe, so it becomes '' and still takes up one argument.
  bool safe = !path.empty();
  for (const char c : path) safe = safe && isShellSafe(c);
  if (safe) return std::string(path);
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace vessamire
