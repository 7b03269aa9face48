/*
 * Turns a request about the MCP registration into arguments for the agent's program, and that
 * program's output back into a connection state. `state` looks at the exit status first: a failure
 * is read through `saysNoSuchServer` and `reason`, a success through `command` and `samePath`.
 * `reason` and `command` repair the bytes to valid UTF-8 before cutting them into lines, since the
 * helpers here count characters. Those helpers hand out views into their input, so each result is
 * copied into a string of its own before the repaired text goes away.
 */
#include "Awareness/AgentCLI.h"

#include <nlohmann/json.hpp>

#include "Awareness/AgentConnection.h"
#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "Platform/Home.h"

namespace vessamire {

namespace {

// Counted in characters, not bytes, so a cut never splits a multi-byte character.
constexpr size_t longestReason = 140;

// `text` without its first `count` characters.
std::string_view droppingCharacters(std::string_view text, size_t count) {
  // The byte size of the prefix is the offset of the rest, which keeps the cut on a character
  // boundary. The result is a view into `text`.
  return text.substr(text::prefixCharacters(text, count).size());
}

// `lowercasePrefix` must already be in lower case, as only `text` is converted. Its byte size also
// serves as a character count, which is exact for the ASCII prefixes used here.
bool beginsCaseInsensitively(std::string_view text, std::string_view lowercasePrefix) {
  // Only the first characters matter; lowercasing all of a long line would not.
  const std::string head = text::lowercased(text::prefixCharacters(text, lowercasePrefix.size()));
  // The head may hold more bytes than the prefix when it has multi-byte characters, so it is cut
  // to the same size before comparing. A text shorter than the prefix compares unequal.
  return std::string_view(head).substr(0, lowercasePrefix.size()) == lowercasePrefix;
}

// Every escape character followed by "[", digits, ";" or "?", and a letter.
std::string withoutEscapeSequences(std::string_view line) {
  // "\x1B[1;31mfailed\x1B[0m" becomes "failed": each scan runs over the digits and semicolons to
  // the closing "m", and copying resumes after it.
  std::string out;
  out.reserve(line.size());
  for (size_t at = 0; at < line.size();) {
    if (line[at] == '\x1B' && at + 1 < line.size() && line[at + 1] == '[') {
      size_t scan = at + 2;
      while (scan < line.size() && ((line[scan] >= '0' && line[scan] <= '9') || line[scan] == ';' || line[scan] == '?')) {
        ++scan;
      }
      // A sequence that is cut off or ends in something other than a letter is no match; its
      // escape character is then copied like ordinary text and reading goes on one byte later.
      if (scan < line.size() && ((line[scan] >= 'A' && line[scan] <= 'Z') || (line[scan] >= 'a' && line[scan] <= 'z'))) {
        at = scan + 1;
        continue;
      }
    }
    out += line[at++];
  }
  return out;
}

// An empty string counts as no command, just like a value of another type.
std::optional<std::string> nonEmptyText(const Json& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return value.get<std::string>();
}

// A "command" inside "transport" decides alone, even when unusable:
// {"transport":{"command":""},"command":"/a"} gives none, not "/a". The outer key is read only
// when "transport" is absent, is no object or has no "command".
std::optional<std::string> commandInObject(const Json& object) {
  const auto transport = object.find("transport");
  if (transport != object.end() && transport->is_object()) {
    const auto command = transport->find("command");
    if (command != transport->end()) return nonEmptyText(*command);
  }
  const auto command = object.find("command");
  if (command == object.end()) return std::nullopt;
  return nonEmptyText(*command);
}

// The path with a leading "~" expanded and its "." and ".." components
// resolved without looking at the disk.
std::string standardized(std::string_view path, const std::string& home) {
  // `components` holds views into this string, so it must outlive the joining at the end.
  const std::string expanded = platform::expandingTilde(path, home);
  const bool absolute = !expanded.empty() && expanded.front() == '/';
  std::vector<std::string_view> components;
  std::string_view rest(expanded);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Skipping empty components merges doubled slashes and drops a final one: "/opt//x/../lumbra/"
    // ends as "/opt/lumbra".
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // In a relative path a ".." with nothing left to cancel must stay: "a/../../b" becomes
      // "../b". A kept ".." is not cancelled by the next one, so "../../a" stays as it is.
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (absolute) continue;  // above the root is the root
    }
    components.push_back(component);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '/';
    out += components[i];
  }
  return out;
}

}  // namespace

// The switch lists the kinds without a default, so a compiler that checks enum switches can point
// here when a kind is added.
std::optional<AgentCLI> AgentCLI::cli(AgentKind agent) {
  switch (agent) {
    case AgentKind::claudeCode: return AgentCLI{agent, "claude"};
    case AgentKind::codex: return AgentCLI{agent, "codex"};
    case AgentKind::openCode:
    case AgentKind::cursor:
    case AgentKind::grokBot:
    case AgentKind::warp:
    case AgentKind::pi: return std::nullopt;
  }
  return std::nullopt;
}

// The path is one argument of its own and is not quoted, unlike in the command lines of
// AgentConnection, which a shell reads. The "--" keeps it apart from the options of `mcp add`.
std::vector<std::string> AgentCLI::addArguments(const std::string& helperPath) const {
  const std::string name(AgentConnection::serverName);
  if (agent == AgentKind::claudeCode) return {"mcp", "add", "--scope", "user", name, "--", helperPath};
  return {"mcp", "add", name, "--", helperPath};
}

// With "--json" the answer reaches the JSON branch of `command`; the other form of answer is read
// from its "command:" line.
std::vector<std::string> AgentCLI::getArguments() const {
  const std::string name(AgentConnection::serverName);
  if (agent == AgentKind::codex) return {"mcp", "get", name, "--json"};
  return {"mcp", "get", name};
}

std::vector<std::string> AgentCLI::removeArguments() const {
  return {"mcp", "remove", std::string(AgentConnection::serverName)};
}

// A missing server is told apart from other failures first, because it is an ordinary answer and
// not an error to show.
AgentConnectionState AgentCLI::state(const AgentCLIOutput& output, const std::string& helperPath,
                                     const std::string& home) const {
  if (output.status != 0) {
    if (saysNoSuchServer(output)) return agentConnectionState::NotConnected{};
    return agentConnectionState::Failed{reason(output)};
  }
  auto registered = command(output.standardOutput);
  if (registered && samePath(*registered, helperPath, home)) return agentConnectionState::Connected{};
  // Reached with another program's path, or with none when the output named no readable command;
  // success without a recognised path never counts as connected.
  return agentConnectionState::ConnectedElsewhere{std::move(registered)};
}

// An absent server counts as removed, so removing twice succeeds both times.
bool AgentCLI::removed(const AgentCLIOutput& output) const { return output.status == 0 || saysNoSuchServer(output); }

// The lines are views into `text`, which the caller must keep alive. "a\r\n\nb" gives "a" and "b".
std::vector<std::string_view> AgentCLI::lines(std::string_view text) {
  std::vector<std::string_view> found;
  size_t start = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t scalarStart = at;
    const char32_t scalar = text::decodeScalar(text, at);
    if (!text::isNewline(scalar)) continue;
    if (scalarStart > start) found.push_back(text.substr(start, scalarStart - start));
    if (scalar == '\r' && at < text.size() && text[at] == '\n') ++at;
    start = at;
  }
  if (start < text.size()) found.push_back(text.substr(start));
  return found;
}

std::string AgentCLI::reason(const AgentCLIOutput& output) {
  // A program's bytes need not be UTF-8; the character steps below read
  // only text, so one stray byte would cost the whole message.
  for (const std::string& stream : {text::repairUTF8(output.standardError), text::repairUTF8(output.standardOutput)}) {
    for (const auto line : lines(stream)) {
      // Escape sequences go first: a coloured line begins with one, which would hide both the
      // leading blanks and "error:" from the next steps.
      const std::string cleaned = withoutEscapeSequences(line);
      std::string_view reason = text::trimSpacesAndTabs(cleaned);
      if (reason.empty()) continue;
      if (beginsCaseInsensitively(reason, "error:")) reason = text::trimSpacesAndTabs(droppingCharacters(reason, 6));
      // A bare "Error:" says nothing; the message is on a later line.
      if (reason.empty()) continue;
      return text::truncated(reason, static_cast<long>(longestReason));
    }
  }
  return "The command exited with status " + std::to_string(output.status) + ".";
}

std::optional<std::string> AgentCLI::command(std::string_view bytes) {
  const std::string repaired = text::repairUTF8(bytes);  // as in `reason`
  const std::string_view standardOutput = repaired;
  // Taking everything from the first "{" to the last "}" lets notices before or after the object
  // pass unnoticed. If that span does not parse as an object, the line search below takes over; if
  // it does, its answer is final, even when it is none.
  const size_t open = standardOutput.find('{');
  const size_t close = standardOutput.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    const auto parsed = json::parse(standardOutput.substr(open, close - open + 1));
    if (parsed && parsed->is_object()) return commandInObject(*parsed);
  }
  for (const auto line : lines(standardOutput)) {
    const std::string_view trimmed = text::trimSpacesAndTabs(line);
    if (!beginsCaseInsensitively(trimmed, "command:")) continue;
    const std::string_view rest = text::trimSpacesAndTabs(droppingCharacters(trimmed, 8));
    // The first "command:" line decides, so an empty value there ends the search instead of trying
    // later lines.
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }
  return std::nullopt;
}

// Compares text only, with letter case. With the home "/home/a", "~/bin/../x" and "/home/a/x" are
// the same path.
bool AgentCLI::samePath(std::string_view a, std::string_view b, const std::string& home) {
  return standardized(a, home) == standardized(b, home);
}

bool AgentCLI::saysNoSuchServer(const AgentCLIOutput& output) {
  // The line break between the streams keeps the phrase from arising out of the end of one and the
  // start of the other.
  const std::string joined = text::lowercased(output.standardError + "\n" + output.standardOutput);
  return joined.find("no mcp server named") != std::string::npos;
}

}  // namespace vessamire
