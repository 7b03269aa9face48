/*
 * Finds out which milestones a tool use reached and builds the matching activities. A shell line
 * goes through `scan`, which splits it into simple commands and tests each one; eval and nested
 * shells lead back into `scan` one level deeper. Results travel as a bit set, so repeats merge,
 * and `listed` turns the set into a vector at the end. `activitiesForToolUse` puts the tool use
 * itself first and its milestones after it. Nothing is kept between calls.
 */
#include "Sessions/MilestoneDetector.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "Foundation/JsonCoding.h"
#include "Sessions/ShellCommandLine.h"

namespace vessamire {

namespace {

using Words = std::vector<std::string>;
using WordIterator = Words::const_iterator;

// A set of milestones as bits, indexed by declaration order.
using MilestoneSet = uint8_t;
// codePushed is 1, pullRequestOpened 2 and researchPerformed 4. The eight bits of `MilestoneSet`
// allow for at most eight milestones.
constexpr MilestoneSet bit(Milestone milestone) { return MilestoneSet(1u << static_cast<unsigned>(milestone)); }

// Shell words that may stand in front of a command within the same simple command, as in "if git
// push" or "! git push".
constexpr std::array<std::string_view, 9> keywords = {"if", "then", "elif", "else", "while",
                                                      "until", "do", "!", "{"};
// Commands that run the command named after them. "env" and "timeout" need extra steps and are
// handled before this table is consulted.
constexpr std::array<std::string_view, 9> wrappers = {"env",  "command", "builtin", "exec",   "nohup",
                                                      "time", "noglob",  "sudo",    "timeout"};
constexpr std::array<std::string_view, 6> shells = {"bash", "sh", "zsh", "dash", "ksh", "fish"};
// Options of git itself whose value is the next word. Written as "--git-dir=x" the option is a
// single word, does not match here, and rightly causes no further word to be skipped.
constexpr std::array<std::string_view, 7> gitOptionsWithValue = {
    "-C", "-c", "--git-dir", "--work-tree", "--namespace", "--super-prefix", "--config-env"};

template <size_t N>
bool isMember(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

bool isOption(std::string_view word) { return word.starts_with("-"); }

// The last non-empty component of a path-like word; the word itself when it has none.
std::string_view commandName(std::string_view word) {
  size_t end = word.size();
  while (end > 0) {
    // Starting at `end - 1` steps over trailing slashes one at a time. "/usr/bin/git" gives "git"
    // at once; for "git/" the first round finds an empty component, and the second, with `end` at
    // 3, gives "git".
    const size_t slash = word.rfind('/', end - 1);
    const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    if (begin < end) return word.substr(begin, end - begin);
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return word;
}

// Accepts "FOO=1" and "_a=", but not "=x", "2A=1" or "--opt=1", whose names a shell would not take
// as variables. The test for position 0 also guarantees that `name.front()` exists.
bool isAssignment(std::string_view word) {
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view name = word.substr(0, equals);
  if (name.front() >= '0' && name.front() <= '9') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The words before the first "--" that begin with "-".
std::vector<std::string_view> options(WordIterator begin, WordIterator end) {
  std::vector<std::string_view> result;
  for (auto it = begin; it != end && *it != "--"; ++it) {
    if (isOption(*it)) result.push_back(*it);
  }
  return result;
}

bool noneOf(const std::vector<std::string_view>& found, std::initializer_list<std::string_view> refused) {
  return std::none_of(found.begin(), found.end(), [&](std::string_view option) {
    return std::find(refused.begin(), refused.end(), option) != refused.end();
  });
}

WordIterator skipOptions(WordIterator it, WordIterator end) {
  while (it != end && isOption(*it)) ++it;
  return it;
}

// First steps over git's own options to reach the subcommand: in "git -C repo push origin", "-C"
// takes "repo" with it and "push" comes next. A dry run or a request for help pushes nothing and
// does not count.
bool isGitPush(WordIterator it, WordIterator end) {
  while (it != end && isOption(*it)) {
    const bool takesValue = isMember(gitOptionsWithValue, *it);
    ++it;
    // The option may be the last word, with its value missing, hence the test for the end.
    if (takesValue && it != end) ++it;
  }
  if (it == end || *it != "push") return false;
  for (std::string_view option : options(it + 1, end)) {
    if (option == "--dry-run" || option == "--help") return false;
    // Long options must leave before the letter test below, or "--no-verify" would be refused for
    // its "n".
    if (option.starts_with("--")) continue;
    // Short options can be bundled, so the letters are looked for anywhere in the word: "-fn" is a
    // dry run just like "-n".
    if (option.find_first_of("nh") != std::string_view::npos) return false;
  }
  return true;
}

// `group` is the word required before "submit": "stack" for gh, none for gt, where "submit"
// follows directly.
bool isStackSubmit(WordIterator it, WordIterator end, std::optional<std::string_view> group) {
  it = skipOptions(it, end);
  if (group) {
    if (it == end || *it != *group) return false;
    ++it;
  }
  if (it == end || *it != "submit") return false;
  return noneOf(options(it + 1, end), {"--dry-run", "--help", "-h"});
}

bool isPullRequestCreate(WordIterator it, WordIterator end) {
  it = skipOptions(it, end);
  if (it == end || *it != "pr") return false;
  ++it;
  if (it == end || (*it != "create" && *it != "new")) return false;
  return noneOf(options(it + 1, end), {"--dry-run", "--help", "-h"});
}

// Declared ahead because `scan` and `milestonesInSimpleCommand` call each other.
MilestoneSet scan(std::string_view line, int depth);

// Strips whatever stands before the real command, then judges by its name. In "FOO=1 sudo -E git
// push" the loop drops the assignment, then "sudo" with "-E", and stops at "git". As it starts
// over after each prefix, these can be chained in any order.
MilestoneSet milestonesInSimpleCommand(const Words& words, int depth) {
  auto it = words.begin();
  const auto end = words.end();
  // The prefix: assignments, keywords and wrappers with their options.
  while (it != end) {
    if (isAssignment(*it) || isMember(keywords, *it)) {
      ++it;
      continue;
    }
    // Only the last path component counts, so "/usr/bin/sudo" is recognised as well.
    const std::string_view name = commandName(*it);
    if (name == "env") {
      ++it;
      while (it != end && isOption(*it)) {
        // "-u" takes a variable name as the next word; in "env -u TOKEN git push" leaving "TOKEN"
        // in place would make it look like the command. Assignments after the options are dropped
        // by the next round of the outer loop.
        const bool unsets = *it == "-u";
        ++it;
        if (unsets && it != end) ++it;
      }
    } else if (name == "timeout") {
      it = skipOptions(it + 1, end);
      if (it != end) ++it;  // the duration
    } else if (isMember(wrappers, name)) {
      it = skipOptions(it + 1, end);
    } else {
      break;
    }
  }
  // Nothing but prefixes, as in "FOO=1", means there is no command to judge.
  if (it == end) return 0;

  const std::string_view name = commandName(*it);
  const auto args = it + 1;
  if (name == "git") {
    return isGitPush(args, end) ? bit(Milestone::codePushed) : 0;
  }
  if (name == "gh") {
    if (isStackSubmit(args, end, "stack")) return bit(Milestone::codePushed) | bit(Milestone::pullRequestOpened);
    return isPullRequestCreate(args, end) ? bit(Milestone::pullRequestOpened) : 0;
  }
  if (name == "gt") {
    return isStackSubmit(args, end, std::nullopt) ? bit(Milestone::codePushed) | bit(Milestone::pullRequestOpened)
                                                 : 0;
  }
  if (name == "eval") {
    // eval joins its arguments with spaces and runs the result, so `eval git push` and `eval "git
    // push"` both come out as "git push".
    std::string joined;
    for (auto word = args; word != end; ++word) {
      if (word != args) joined += ' ';
      joined += *word;
    }
    return scan(joined, depth + 1);
  }
  if (isMember(shells, name)) {
    // Finds the first short option containing "c", which covers bundles such as "-lc" in `bash -lc
    // "git push"`. Long options are left out because names such as "--norc" contain the letter
    // too. The word after the option is the command line to scan.
    const auto option = std::find_if(args, end, [](std::string_view word) {
      return isOption(word) && !word.starts_with("--") && word.find('c') != std::string_view::npos;
    });
    if (option == end || option + 1 == end) return 0;
    return scan(*(option + 1), depth + 1);
  }
  return 0;
}

// Whether no command of the line can be named git, gh, gt, eval or a shell.
// Without quotes or backslashes every word the scanner builds is a run of
// the line's own bytes, so each of those names would stand in the line as
// it is, and with it "gi", "gh", "gt", "ev" or "sh" (every shell's name
// holds "sh"). Most commands pass this way, without the character scan.
bool namesNoMilestoneCommand(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    // Quoting can split a name, as in g"i"t, so the pair test below would miss it and the full
    // scan has to decide.
    if (c == '\\' || c == '\'' || c == '"') return false;
    if (at + 1 == line.size()) break;
    const char next = line[at + 1];
    if ((c == 'g' && (next == 'i' || next == 'h' || next == 't')) || (c == 'e' && next == 'v') ||
        (c == 's' && next == 'h')) {
      // False means only that the scan is needed, not that a milestone was found: "echo digit"
      // contains "gi" and is scanned without result.
      return false;
    }
  }
  return true;
}

MilestoneSet scan(std::string_view line, int depth) {
  // The tool's own line has depth 0, so depths 0 to 4 are scanned and depth 5 gives nothing. This
  // also bounds the recursion.
  if (depth > MilestoneDetector::maximumDepth) return 0;
  if (namesNoMilestoneCommand(line)) return 0;
  ShellCommandLine::Scanner scanner(line);
  MilestoneSet found = 0;
  scanner.forEachCommand([&](const ShellCommandLine::Command& command) {
    // Merging by bits makes "git push && git push" count as one codePushed.
    found |= milestonesInSimpleCommand(command, depth);
  });
  return found;
}

std::vector<Milestone> listed(MilestoneSet found) {
  std::vector<Milestone> result;
  // Walking the enumerators, not the order of discovery, fixes the order of the result: a set of 3
  // gives codePushed, then pullRequestOpened.
  for (Milestone milestone : allCases<Milestone>()) {
    if (found & bit(milestone)) result.push_back(milestone);
  }
  return result;
}

}  // namespace

Json JsonCoding<ToolInvocation>::encode(const ToolInvocation& value) {
  Json object = Json::object();
  json::put(object, "agent", value.agent);
  json::put(object, "toolName", value.toolName);
  json::put(object, "input", value.input);
  return object;
}

ToolInvocation JsonCoding<ToolInvocation>::decode(const Json& value) {
  return ToolInvocation{json::required<AgentKind>(value, "agent"), json::required<std::string>(value, "toolName"),
                        json::optional<std::string>(value, "input")};
}

std::vector<Milestone> MilestoneDetector::milestones(const ToolInvocation& invocation, const ToolCatalog& catalog) {
  switch (catalog.category(invocation.toolName, invocation.agent)) {
    case ToolCategory::webResearch: return {Milestone::researchPerformed};
    // `value_or` makes a temporary string that lives until the call has returned; the result holds
    // no views into it.
    case ToolCategory::shellCommand: return milestonesInShellCommand(invocation.input.value_or(""));
    case ToolCategory::other: return {};
  }
  return {};
}

std::vector<Milestone> MilestoneDetector::milestonesInShellCommand(std::string_view commandLine) {
  return listed(scan(commandLine, 0));
}

std::vector<AgentActivity> activitiesForToolUse(const ToolInvocation& invocation, const std::string& id,
                                                const std::string& sessionID, Time timestamp,
                                                const std::optional<std::string>& summary,
                                                const ToolCatalog& catalog) {
  std::vector<AgentActivity> result;
  // Passing the invocation and id on copies them, so the caller's objects stay as they were.
  activitiesForToolUse(invocation, id, sessionID, timestamp, summary, catalog, result);
  return result;
}

void activitiesForToolUse(ToolInvocation invocation, std::string id, const std::string& sessionID, Time timestamp,
                          const std::optional<std::string>& summary, const ToolCatalog& catalog,
                          std::vector<AgentActivity>& out) {
  // Milestones come from the input, never from the summary.
  const std::vector<Milestone> milestones = MilestoneDetector::milestones(invocation, catalog);
  // `text` may be a view into the invocation's input. That is why only the tool name is moved out
  // in the next step and the input stays in place.
  const std::string_view text = summary ? std::string_view(*summary)
                                : invocation.input ? std::string_view(*invocation.input)
                                                   : std::string_view();
  events::ToolUsed used{std::move(invocation.toolName), AgentActivity::shortSummary(text, 120)};
  // The id is still needed for the milestones' ids, if any.
  out.emplace_back(milestones.empty() ? std::move(id) : id, sessionID, timestamp, std::move(used));
  // With no milestones the id has already been moved away, but then the loop in this call does not
  // run and never reads it.
  appendMilestoneActivities(milestones, id, sessionID, timestamp, out);
}

void appendMilestoneActivities(const std::vector<Milestone>& milestones, const std::string& id,
                               const std::string& sessionID, Time timestamp, std::vector<AgentActivity>& out) {
  for (Milestone milestone : milestones) {
    const std::string_view raw = rawValue(milestone);
    std::string milestoneID;
    // Reserves the exact length so that the appends need no second allocation: id "t1" with
    // codePushed takes 2 + 1 + 10 characters and gives "t1#codePushed".
    milestoneID.reserve(id.size() + 1 + raw.size());
    milestoneID += id;
    milestoneID += '#';
    milestoneID += raw;
    out.emplace_back(std::move(milestoneID), sessionID, timestamp, eventFor(milestone));
  }
}

}  // namespace vessamire
