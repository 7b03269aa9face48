// Quiet alerts: alerts about an agent session (a question, a finished
// turn) held back while the user watches that session, dropped once they
// are stale, and released after the user has looked away for a grace
// period. A plain value the host keeps: `arrive` when an alert comes,
// `update` whenever it re-examines the held ones (on its own ticks, so the
// release is only as fine as those). Calls that change it must not overlap.
//
// Guarantees: at most one held alert per session and channel; an alert is
// released at most once and only by `update`, which never releases an
// alert on the first update that sees it unwatched (for a positive grace);
// a held question is dropped as soon as its session stops waiting for the
// user, a held finished turn as soon as its session stops being idle.
//
//   QuietAlerts quiet(QuietAlerts::Rules::standard);
//   if (quiet.arrive(alert, QuietAlerts::Reason::question, watching, enabled, now) == QuietAlerts::Arrival::deliver) post(alert);
//   for (const auto& released : quiet.update(watchingOf, statusOf, enabled, now)) post(released);
#pragma once

#include <array>
#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Watching/WatchingRule.h"

namespace vessamire {

class QuietAlerts {
 public:
  struct Rules {
    // How long a session must have been unwatched before its alerts go out.
    double grace = 5;
    // How long a finished turn is held while watched before it is dropped.
    double finishedTurnHold = 60;

    bool operator==(const Rules&) const = default;
    static const Rules standard;
  };

  // Declared in the order released alerts of one session are returned.
  enum class Channel { notification, peek, islandOpening };
  enum class Reason { question, finishedTurn };
  enum class Arrival { deliver, hold };

  struct Alert {
    std::string sessionID;
    Channel channel = Channel::notification;

    // By session id (byte order), then channel: the order of `update`'s result.
    auto operator<=>(const Alert&) const = default;
    bool operator==(const Alert&) const = default;
  };

  using WatchingOf = std::function<Watching(const std::string& sessionID)>;
  // None when the session is gone.
  using StatusOf = std::function<std::optional<SessionStatus>(const std::string& sessionID)>;

  explicit QuietAlerts(Rules rules = Rules::standard) : rules_(rules) {}

  const Rules& rules() const { return rules_; }

  // Holds the alert (replacing one held for the same session and channel)
  // when enabled and the session is watched or probably watched; otherwise
  // forgets any held one and says to deliver it now.
  [[nodiscard]] Arrival arrive(const Alert& alert, Reason reason, Watching watching, bool isEnabled, Time now);

  // Drops stale alerts, keeps watched ones, and returns those unwatched
  // (or with the feature off) for at least the grace period, in order.
  // `watching` is asked only when enabled.
  [[nodiscard]] std::vector<Alert> update(const WatchingOf& watching, const StatusOf& status, bool isEnabled, Time now);

  std::set<Alert> alerts() const;
  bool isEmpty() const { return held_.empty(); }

 private:
  struct Held {
    Reason reason = Reason::question;
    Time heldAt = 0;
    // Since when the session has been continuously unwatched; none while
    // it is watched.
    std::optional<Time> unwatchedSince;
  };

  Rules rules_;
  std::map<Alert, Held> held_;
};

inline const QuietAlerts::Rules QuietAlerts::Rules::standard{};

template <>
struct EnumNames<QuietAlerts::Channel> {
  static constexpr std::array<std::string_view, 3> names{"notification", "peek", "islandOpening"};
};
template <>
struct EnumNames<QuietAlerts::Reason> {
  static constexpr std::array<std::string_view, 2> names{"question", "finishedTurn"};
};
template <>
struct EnumNames<QuietAlerts::Arrival> {
  static constexpr std::array<std::string_view, 2> names{"deliver", "hold"};
};

}  // namespace vessamire
