#include "SelfCommand.h"

#include "Agents/ShellQuoting.h"
#include "Foundation/TerminalText.h"
#include "Platform/FileCreation.h"
#include "Platform/FileStatus.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"

namespace vessamire::watch::SelfCommand {

namespace {

// A path as the shell runs it: "~/" outside the quotes, and a bare name
// made relative to the current folder.
std::string runnable(std::string path, const std::string& home) {
  path = TerminalText::sanitized(path);
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (path.front() == '/' && !home.empty()) path = platform::abbreviatingWithTilde(path, home);
  if (path.starts_with("~/")) return "~/" + shellQuotedPath(std::string_view(path).substr(2));
  return shellQuotedPath(path);
}

// Whether two paths name one file: the same node, size and stamp.
bool sameFile(const std::string& a, const std::string& b) {
  const auto first = FileStatus::of(a, /*followingLinks=*/true);
  const auto second = FileStatus::of(b, /*followingLinks=*/true);
  return first && second && first->kind == FileStatus::Kind::file && *first == *second;
}

// The file the shell runs for `name`: the first executable of that name in
// PATH's folders (an empty one is the current folder).
std::optional<std::string> onPath(const std::optional<std::string>& path, std::string_view program) {
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    const size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (folder.empty()) folder = ".";
    const std::string candidate = std::string(folder).append("/").append(program);
    if (platform::isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string choose(const Facts& facts) {
  if (facts.onPath) return std::string(name);
  if (facts.script) return runnable(*facts.script, facts.home);
  if (!facts.startedBy.empty() && facts.startedBy.find('/') != std::string::npos) {
    return runnable(facts.startedBy, facts.home);
  }
  // Found on PATH under another name, or no argv[0] at all: the program's own path.
  if (!facts.executable.empty()) return runnable(facts.executable, facts.home);
  return std::string(name);
}

std::string look(const Environment& environment, const std::string& home, std::string_view startedBy) {
  Facts facts;
  facts.home = home;
  facts.startedBy = std::string(startedBy);
  facts.script = nonEmptyValue(environment, std::string(scriptVariable));
  if (const auto self = platform::processRecord(platform::currentProcessID())) facts.executable = self->executablePath;
  const auto found = onPath(nonEmptyValue(environment, "PATH"), name);
  facts.onPath = found && !facts.executable.empty() && sameFile(*found, facts.executable);
  return choose(facts);
}

}  // namespace vessamire::watch::SelfCommand
