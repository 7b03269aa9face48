/*
 * Resolves the user's home directory, copies the process environment into a map, and converts
 * paths to and from their "~" form. Both home lookups share the password database fallback and the
 * slash trimming, which the prefix test in abbreviatingWithTilde relies on.
 */
#include "Platform/Home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace vessamire::platform {

namespace {
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string userDatabaseHome() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // A return of 0 with a null result means no entry was found. pw_dir points into the local
  // buffer, so it is copied to a string before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/') {
    return withoutTrailingSlash(result->pw_dir);
  }
  return "/";
}
}  // namespace

std::string homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return withoutTrailingSlash(home);
  return userDatabaseHome();
}

std::string homeDirectory(const Environment& environment) {
  if (const auto home = environment.find("HOME"); home != environment.end() && home->second.starts_with('/')) {
    return withoutTrailingSlash(home->second);
  }
  return userDatabaseHome();
}

Environment processEnvironment() {
  Environment environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c".
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

std::string abbreviatingWithTilde(const std::string& path, const std::string& home) {
  // An empty home would match as a prefix of every absolute path and turn "/etc" into "~/etc".
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  // The slash test keeps siblings apart: with home "/home/ann", "/home/annex" has "e" at index 9
  // and stays whole.
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/') {
    return std::string("~").append(path, home.size());
  }
  return path;
}

std::string expandingTilde(std::string_view path, const std::string& home) {
  if (path == "~" || path.starts_with("~/")) return home + std::string(path.substr(1));
  return std::string(path);
}

}  // namespace vessamire::platform
