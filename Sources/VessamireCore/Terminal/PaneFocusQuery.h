// Which panes of a multiplexer server are on screen: the active pane of a
// window that an attached client shows, the panes beside it, and the
// hidden ones (other windows, tabs, detached sessions); for tmux also the
// pids of the clients that show each pane's session. A query never fails:
// a multiplexer that cannot be asked gives no listing.
//
// A window linked into several tmux sessions is listed once per session,
// with the focus it has there; its panes keep the best of those focuses
// (active, then visible, then hidden) and the clients that show them so,
// rather than whichever session tmux happened to list last.
//
//   auto listing = PaneFocusQuery::tmux("/usr/bin/tmux", {"-L", "work"}, *runner);
//   if (listing && listing->panes.at("%3").focus == PaneFocus::active) ...
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/CommandRunner.h"
#include "Watching/SessionHost.h"

namespace vessamire {

struct PaneFocusListing {
  struct Entry {
    PaneFocus focus = PaneFocus::hidden;
    // tmux: the clients attached to the pane's session, in listing order;
    // none when the client listing was not available, and for Herdr.
    std::optional<std::vector<int32_t>> clientPIDs;
    bool operator==(const Entry&) const = default;
  };

  // By pane identifier: tmux "%" and a number, Herdr its pane id.
  std::map<std::string, Entry> panes;

  bool operator==(const PaneFocusListing&) const = default;
};

namespace PaneFocusQuery {

// pane id, pane_active, window_active, window_zoomed_flag, session id,
// session_attached; TAB-separated.
extern const std::string tmuxPaneFormat;
// client pid, session id; TAB-separated.
extern const std::string tmuxClientFormat;

// list-panes, then list-clients, on the server the socket arguments name.
// None when list-panes fails; without the client listing when only
// list-clients fails (session_attached then decides what is shown).
[[nodiscard]] std::optional<PaneFocusListing> tmux(const std::string& executable,
                                                   const std::vector<std::string>& socketArguments,
                                                   const CommandRunner& runner);
// "pane list"; none when it fails or its answer is unreadable.
[[nodiscard]] std::optional<PaneFocusListing> herdr(const std::string& executable, const CommandRunner& runner);

// The listings' readers, total on any bytes. Malformed lines are skipped.
[[nodiscard]] PaneFocusListing tmuxListing(std::string_view panes, const std::optional<std::string_view>& clients);
// None when the answer is no pane list or no pane has a "focused" value.
[[nodiscard]] std::optional<PaneFocusListing> herdrListing(std::string_view paneList);

}  // namespace PaneFocusQuery
}  // namespace vessamire
