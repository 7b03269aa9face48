/*
 * Finds the agent's terminal and types into it by id, using two scripts. `send` passes the listing
 * through `terminals` into GhosttyMatcher, then gives the matched id and the text encoded by
 * `action` to the second script. Each stage returns its error at once, so the action script runs
 * only after a single terminal has matched. Neither script selects a tab or activates Ghostty.
 */
#include "Terminal/GhosttyTyper.h"

#include <cstdio>

#include "Foundation/Text.h"
#include "Terminal/SafeIdentifier.h"

namespace vessamire {

// The leading "ok" line tells an empty list from a failed listing: with no terminals the output is
// "ok" and a line feed, which `terminals` reads as a successful, empty result.
const std::string_view GhosttyTyper::listingScript =
    "on run argv\n"
    "\tset separator to character id 9\n"
    "\tset ending to character id 10\n"
    "\tset listing to \"\"\n"
    "\ttry\n"
    "\t\ttell application \"Ghostty\"\n"
    "\t\t\trepeat with aTerminal in terminals\n"
    "\t\t\t\tset listing to listing & (id of aTerminal) & separator & (working directory of aTerminal) & ending\n"
    "\t\t\tend repeat\n"
    "\t\tend tell\n"
    "\t\treturn \"ok\" & ending & listing\n"
    "\ton error errorText number errorNumber\n"
    "\t\treturn \"error \" & errorNumber\n"
    "\tend try\n"
    "end run";

// The exists test answers "missing" for a terminal that closed between the listing and this call.
const std::string_view GhosttyTyper::actionScript =
    "on run argv\n"
    "\tset theID to item 1 of argv\n"
    "\tset theAction to item 2 of argv\n"
    "\ttry\n"
    "\t\ttell application \"Ghostty\"\n"
    "\t\t\tif not (exists terminal id theID) then return \"missing\"\n"
    "\t\t\tif (perform action theAction on terminal id theID) then return \"ok\"\n"
    "\t\tend tell\n"
    "\t\treturn \"refused\"\n"
    "\ton error errorText number errorNumber\n"
    "\t\treturn \"error \" & errorNumber\n"
    "\tend try\n"
    "end run";

Expected<std::vector<GhosttyTerminal>, TerminalTypingError> GhosttyTyper::terminals(std::string_view listing) {
  std::vector<std::string_view> lines;
  // "ok\n" has size 3: the first pass takes "ok" and sets `start` to 3, the second finds an empty
  // piece and skips it, and `start` becomes 4, which ends the loop.
  for (size_t start = 0; start <= listing.size();) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    if (end > start) lines.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || lines.front() != "ok") return TerminalTypingError::refused();
  std::vector<GhosttyTerminal> found;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t tab = lines[i].find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view id = lines[i].substr(0, tab);
    // The id is later handed to the action script, so a line whose id fails the check is dropped
    // here and can never be matched.
    if (!isSafeIdentifier(id)) continue;
    found.push_back(GhosttyTerminal{std::string(id), std::string(lines[i].substr(tab + 1))});
  }
  return found;
}

// Even plain letters are escaped, so no quote, backslash or control character in the typing can be
// taken for syntax of the action string.
std::string GhosttyTyper::action(std::string_view typing) {
  std::string out = "text:";
  // Room enough for any 32-bit value: at most eight hex digits and the closing null.
  char hex[16];
  for (size_t at = 0; at < typing.size();) {
    const char32_t scalar = text::decodeScalar(typing, at);
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(scalar));
    out += "\\u{";
    out += hex;
    out += '}';
  }
  return out;
}

Expected<TypedStep, TerminalTypingError> GhosttyTyper::send(const ReplyStep& step, const TerminalSeat& seat,
                                                        const ProcessTable& table) const {
  const std::string typed = characters(step);
  if (typed.empty()) return TypedStep{};
  const auto listing = script_.run(listingScript, {});
  if (!listing) return listing.error();
  const auto parsed = terminals(*listing);
  if (!parsed) return parsed.error();
  const auto matched = GhosttyMatcher::terminal(seat, *parsed, table, resolve_);
  if (!matched) return matched.error();
  const auto result = script_.run(actionScript, {matched->id, action(typed)});
  if (!result) return result.error();
  return typerOutcome::read(*result);
}

}  // namespace vessamire
