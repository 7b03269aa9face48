/*
 * Works out for each pane whether it is active, visible or hidden to the user, from the listings
 * of tmux or Herdr. `tmux` and `herdr` run the commands and pass the output to `tmuxListing` and
 * `herdrListing`, which work on text alone. For tmux the pane flags are weighed against the
 * clients attached to the session; for Herdr, panes are compared with the focused pane of their
 * tab.
 */
#include "Terminal/PaneFocusQuery.h"

#include <algorithm>
#include <set>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Terminal/ListingText.h"

namespace vessamire::PaneFocusQuery {

// `tmuxListing` reads these six fields by position and skips lines with another count, so the
// format and its indices must change together.
const std::string tmuxPaneFormat =
    "#{pane_id}\t#{pane_active}\t#{window_active}\t#{window_zoomed_flag}\t#{session_id}\t#{session_attached}";
const std::string tmuxClientFormat = "#{client_pid}\t#{session_id}";

namespace {

using ClientsBySession = std::map<std::string, std::vector<int32_t>, std::less<>>;

ClientsBySession clientsBySession(std::string_view listingText) {
  ClientsBySession clients;
  // The lines and fields below are views into this repaired copy, so it has to live through the
  // loop; the session names are copied into the map.
  const std::string text = text::repairUTF8(listingText);
  for (const std::string_view line : listing::lines(text)) {
    const auto parts = listing::fields(line);
    if (parts.size() != 2) continue;
    const auto pid = listing::decimalInt32(parts[0]);
    if (!pid) continue;
    clients[std::string(parts[1])].push_back(*pid);
  }
  return clients;
}

// The flags of a pane whose session some client shows.
PaneFocus shownFocus(std::string_view paneActive, std::string_view windowActive, std::string_view windowZoomed) {
  // The order matters: the active pane of a zoomed window must be recognised before the zoom flag
  // hides the rest.
  if (windowActive != "1") return PaneFocus::hidden;
  if (paneActive == "1") return PaneFocus::active;
  if (windowZoomed == "1") return PaneFocus::hidden;  // zoomed to another pane
  return PaneFocus::visible;
}

// A pane listed again (its window is linked into another session) keeps
// the better focus; equal focuses combine their clients.
void keepBest(PaneFocusListing& listing, std::string paneID, PaneFocusListing::Entry entry) {
  // The entry is passed as a copy, so it is still intact for the merge below when the pane was
  // already there.
  const auto [found, inserted] = listing.panes.try_emplace(std::move(paneID), entry);
  if (inserted) return;
  PaneFocusListing::Entry& kept = found->second;
  // Relies on PaneFocus ordering a better focus as the smaller value.
  if (entry.focus < kept.focus) {
    kept = std::move(entry);
  } else if (entry.focus == kept.focus && kept.clientPIDs && entry.clientPIDs) {
    // Clients already kept hold their place and only new ones are appended: 10, 20 merged with 20,
    // 30 gives 10, 20, 30.
    for (const int32_t pid : *entry.clientPIDs) {
      if (std::find(kept.clientPIDs->begin(), kept.clientPIDs->end(), pid) == kept.clientPIDs->end()) {
        kept.clientPIDs->push_back(pid);
      }
    }
  }
}

// The optionals keep a field that was not given apart from one that is false, a difference
// `herdrListing` depends on.
struct HerdrPane {
  std::string paneID;
  std::optional<std::string> tabID;
  std::optional<bool> focused;
};

std::optional<std::vector<HerdrPane>> herdrPanes(std::string_view answer) {
  const auto parsed = json::parse(answer);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto result = parsed->find("result");
  if (result == parsed->end() || !result->is_object()) return std::nullopt;
  const auto list = result->find("panes");
  if (list == result->end() || !list->is_array()) return std::nullopt;
  // An exception from any one pane discards the whole list, so callers never get a partial listing
  // that looks complete.
  try {
    std::vector<HerdrPane> panes;
    for (const Json& pane : *list) {
      panes.push_back(HerdrPane{.paneID = json::required<std::string>(pane, "pane_id"),
                                .tabID = json::optional<std::string>(pane, "tab_id"),
                                .focused = json::optional<bool>(pane, "focused")});
    }
    return panes;
  } catch (const DecodeError&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

PaneFocusListing tmuxListing(std::string_view panes, const std::optional<std::string_view>& clients) {
  std::optional<ClientsBySession> sessions;
  // Absent clients and an empty client listing differ: the first falls back to the attached count
  // in the pane listing, the second means nobody is looking and hides every pane.
  if (clients) sessions = clientsBySession(*clients);
  PaneFocusListing result;
  const std::string text = text::repairUTF8(panes);
  for (const std::string_view line : listing::lines(text)) {
    const auto parts = listing::fields(line);
    if (parts.size() != 6 || !parts[0].starts_with('%')) continue;
    PaneFocusListing::Entry entry;
    bool shown = false;
    if (sessions) {
      const auto found = sessions->find(parts[4]);
      entry.clientPIDs = found == sessions->end() ? std::vector<int32_t>{} : found->second;
      shown = !entry.clientPIDs->empty();
    } else {
      // A count of "2" shows the session; "0" or text that is no number does not. The entry's
      // client list is not filled in on this path.
      const auto attached = listing::decimalInt64(parts[5]);
      shown = attached && *attached > 0;
    }
    entry.focus = shown ? shownFocus(parts[1], parts[2], parts[3]) : PaneFocus::hidden;
    keepBest(result, std::string(parts[0]), std::move(entry));
  }
  return result;
}

std::optional<PaneFocusListing> herdrListing(std::string_view paneList) {
  const auto panes = herdrPanes(paneList);
  if (!panes) return std::nullopt;
  // Without any focus flag, "hidden" would be a guess, so there is no listing at all. The test
  // also holds for an empty pane list, which therefore gives none too.
  if (std::none_of(panes->begin(), panes->end(), [](const HerdrPane& pane) { return pane.focused.has_value(); })) {
    return std::nullopt;
  }
  std::set<std::string, std::less<>> focusedTabs;
  // Focused tabs are collected in a pass of their own because a focused pane may be listed after
  // its neighbours. With A focused in tab 1, B also in tab 1 and C in tab 2, the result is A
  // active, B visible and C hidden.
  for (const HerdrPane& pane : *panes) {
    if (pane.focused == true && pane.tabID) focusedTabs.insert(*pane.tabID);
  }
  PaneFocusListing result;
  for (const HerdrPane& pane : *panes) {
    PaneFocus focus = PaneFocus::hidden;
    if (pane.focused == true) {
      focus = PaneFocus::active;
    } else if (pane.tabID && focusedTabs.contains(*pane.tabID)) {
      focus = PaneFocus::visible;
    }
    // For a pane identifier listed twice the later entry wins; there is no merging as for tmux.
    result.panes.insert_or_assign(pane.paneID, PaneFocusListing::Entry{focus, std::nullopt});
  }
  return result;
}

std::optional<PaneFocusListing> tmux(const std::string& executable, const std::vector<std::string>& socketArguments,
                                     const CommandRunner& runner) {
  const auto withSocket = [&](std::vector<std::string> arguments) {
    // The socket options go in front because tmux reads them only before its command name.
    arguments.insert(arguments.begin(), socketArguments.begin(), socketArguments.end());
    return arguments;
  };
  const auto panes = runner.succeed(executable, withSocket({"list-panes", "-a", "-F", tmuxPaneFormat}));
  if (!panes) return std::nullopt;
  const auto clients = runner.succeed(executable, withSocket({"list-clients", "-F", tmuxClientFormat}));
  // Losing the client list costs only the client identifiers and some precision, so the pane
  // listing is still used; without the panes there is nothing to report.
  if (!clients) return tmuxListing(*panes, std::nullopt);
  return tmuxListing(*panes, std::string_view(*clients));
}

std::optional<PaneFocusListing> herdr(const std::string& executable, const CommandRunner& runner) {
  const auto list = runner.succeed(executable, {"pane", "list"});
  if (!list) return std::nullopt;
  return herdrListing(*list);
}

}  // namespace vessamire::PaneFocusQuery
