// Whether the user is watching an agent session, with the reason, from the
// session's host and what is frontmost on screen. Alerts are held while the
// answer is `watching` (see the quiet alerts). The first rule that applies
// decides: the front must be able to show a session, be one of the host's
// applications, and the session's pane must not be hidden; uncertainty, an
// unasked server, an unknown or merely visible pane, another agent in the
// front application, or a front that is no known terminal lower the answer
// to `probablyWatching`. Pure: the caller hands in everything.
//
//   auto verdict = WatchingRule::verdict("claude:abc", hosts, frontmost);
//   if (verdict.watching == Watching::watching) hold(alert);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Enum.h"
#include "Watching/HostApplicationKind.h"
#include "Watching/SessionHost.h"

namespace vessamire {

// What is in front, as the host application sees it.
struct Frontmost {
  // The front application's process id; none when it cannot be told.
  std::optional<int32_t> applicationPID;
  std::optional<std::string> bundleID;
  HostApplicationKind kind = HostApplicationKind::other;
  // The companion application itself is in front.
  bool isOwnApplication = false;
  // The user is judged to be away from the screen.
  bool isScreenAway = false;

  // A front process is known, it is not our own application, the user is
  // at the screen, and it is no editor (editors never count as showing one).
  bool canShowASession() const {
    return applicationPID.has_value() && !isOwnApplication && !isScreenAway && kind != HostApplicationKind::editor;
  }

  bool operator==(const Frontmost&) const = default;
};

enum class Watching { watching, probablyWatching, notWatching };

template <>
struct EnumNames<Watching> {
  static constexpr std::array<std::string_view, 3> names{"watching", "probablyWatching", "notWatching"};
};

struct WatchingVerdict {
  // Raw values are the case names (enumFromRaw is exact).
  enum class Reason {
    sure,
    ambiguousMatch,
    otherAgentsInApplication,
    paneBesideActive,
    paneFocusUnknown,
    serverNotAsked,
    notATerminal,
    frontCannotShowSession,
    noHost,
    frontmostNotHost,
    paneHidden,
  };

  Watching watching = Watching::notWatching;
  Reason reason = Reason::noHost;

  bool operator==(const WatchingVerdict&) const = default;
};

template <>
struct EnumNames<WatchingVerdict::Reason> {
  static constexpr std::array<std::string_view, 11> names{
      "sure",         "ambiguousMatch",         "otherAgentsInApplication", "paneBesideActive",
      "paneFocusUnknown", "serverNotAsked",     "notATerminal",             "frontCannotShowSession",
      "noHost",       "frontmostNotHost",       "paneHidden"};
};

namespace WatchingRule {

// Hosts by session id, as the session hosts give them.
using Hosts = std::map<std::string, SessionHost>;

[[nodiscard]] WatchingVerdict verdict(const std::string& sessionID, const Hosts& hosts, const Frontmost& frontmost);
// The `watching` part of `verdict`.
[[nodiscard]] Watching watching(const std::string& sessionID, const Hosts& hosts, const Frontmost& frontmost);

}  // namespace WatchingRule
}  // namespace vessamire
