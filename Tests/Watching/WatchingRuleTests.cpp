/*
 * Checks how the rule decides whether the user is watching one session, given the hosts of the
 * known sessions and the application in front. Small builders make a front application or a host
 * with plain defaults, so a row of the main table spells out only what makes it different. The
 * table goes through both the full verdict and its short form, and later tests pin the front check
 * on its own and the texts of the reasons. Nothing is shared between tests except constants and
 * builders.
 */
#include "Watching/WatchingRule.h"

#include <gtest/gtest.h>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchingRuleTests {

using Reason = WatchingVerdict::Reason;

// The numbers have no meaning beyond being different: a host counts as being in front when its set
// of application pids holds the front one.
constexpr int32_t terminalApp = 100;
constexpr int32_t otherTerminalApp = 200;

// The bundle ID stays the same whatever kind is passed, so a row that changes the kind tests the
// kind alone. Passing `std::nullopt` gives a front application whose pid is unknown.
Frontmost front(std::optional<int32_t> pid = terminalApp, HostApplicationKind kind = HostApplicationKind::terminal) {
  return Frontmost{.applicationPID = pid, .bundleID = "com.apple.terminal", .kind = kind};
}

// A focus of `std::nullopt` means the pane's focus is not known, which is a different case from
// hidden. The server text matters once a second agent is present: two panes with the same text
// count as one server.
SessionHost paneHost(int32_t agent, std::optional<PaneFocus> focus, std::string server = "tmux",
                     bool certain = true, std::set<int32_t> apps = {terminalApp}) {
  return SessionHost{.applicationPIDs = std::move(apps),
                     .agentPID = agent,
                     .surface = SessionHost::Pane{std::move(server), focus},
                     .isCertain = certain};
}

// Certainty is left at the type's own default, and the "window alone" row relies on that being
// enough for a sure verdict.
SessionHost windowHost(int32_t agent, std::set<int32_t> apps = {terminalApp}) {
  return SessionHost{.applicationPIDs = std::move(apps), .agentPID = agent, .surface = SessionHost::Window{}};
}

// Detached still lists the front terminal among its applications, so the verdict gets past the
// host check and turns on the surface.
SessionHost detachedHost(int32_t agent) {
  return SessionHost{.applicationPIDs = {terminalApp}, .agentPID = agent, .surface = SessionHost::Detached{}};
}

// One row of the table. The hosts are keyed by session ID, and the verdict is asked for the
// session "s", so entries under other keys act as its neighbours.
struct Case {
  std::string name;
  WatchingRule::Hosts hosts;
  Frontmost frontmost;
  WatchingVerdict expected;
};

// Several rows meet more than one condition at once, and the expected reason shows which is tested
// first. With neither a front pid nor a host the reason is `frontCannotShowSession`, not `noHost`,
// and a hidden pane with an uncertain match gives `paneHidden`, not `ambiguousMatch`.
TEST(WatchingRule, FirstRuleThatAppliesDecides) {
  // Pid and kind still match the host of "s", so only the flag can turn the verdict to not
  // watching. The same holds for `away`.
  Frontmost own = front();
  own.isOwnApplication = true;
  Frontmost away = front();
  away.isScreenAway = true;
  // The pid is the one the session's host lists, so the refusal has to come from the kind. That
  // kind is taken from `classify` rather than written out, which makes this row fail too if the
  // bundle ID stops being classed as an editor.
  const Frontmost vscode{.applicationPID = terminalApp,
                         .bundleID = "com.microsoft.VSCode",
                         .kind = HostApplicationKinds::classify("com.microsoft.VSCode")};
  const Frontmost jetbrains{.applicationPID = terminalApp,
                            .bundleID = "com.jetbrains.goland",
                            .kind = HostApplicationKinds::classify("com.jetbrains.goland")};
  // Alone with a terminal in front this host would earn a sure verdict, so each row that uses it
  // shows what one added circumstance changes.
  const SessionHost active = paneHost(1, PaneFocus::active);

  // The later rows settle when another session takes away certainty. It must belong to another
  // agent pid and share the front application: "s2" with agent 1 leaves a window sure, and agent 2
  // hosted only by application 200 does not count. For an active pane, a neighbour in the same
  // server does not count either, while one under "tmux -L work" does. A window has no such
  // exception, so a hidden pane of agent 2 is enough to lower it to probably watching.
  const std::vector<Case> cases{
      {"no front pid, no host", {}, front(std::nullopt), {Watching::notWatching, Reason::frontCannotShowSession}},
      {"own application", {{"s", active}}, own, {Watching::notWatching, Reason::frontCannotShowSession}},
      {"screen away", {{"s", active}}, away, {Watching::notWatching, Reason::frontCannotShowSession}},
      {"code editor in front", {{"s", active}}, vscode, {Watching::notWatching, Reason::frontCannotShowSession}},
      {"JetBrains in front", {{"s", active}}, jetbrains, {Watching::notWatching, Reason::frontCannotShowSession}},
      {"no host", {{"other", active}}, front(), {Watching::notWatching, Reason::noHost}},
      {"front is not a host", {{"s", active}}, front(otherTerminalApp), {Watching::notWatching, Reason::frontmostNotHost}},
      {"hidden beats uncertain",
       {{"s", paneHost(1, PaneFocus::hidden, "tmux", false)}},
       front(),
       {Watching::notWatching, Reason::paneHidden}},
      {"visible and uncertain",
       {{"s", paneHost(1, PaneFocus::visible, "tmux", false)}},
       front(),
       {Watching::probablyWatching, Reason::ambiguousMatch}},
      {"detached", {{"s", detachedHost(1)}}, front(), {Watching::probablyWatching, Reason::serverNotAsked}},
      {"focus unknown",
       {{"s", paneHost(1, std::nullopt)}},
       front(),
       {Watching::probablyWatching, Reason::paneFocusUnknown}},
      {"visible pane",
       {{"s", paneHost(1, PaneFocus::visible)}},
       front(),
       {Watching::probablyWatching, Reason::paneBesideActive}},
      {"active pane, other agent in the same server",
       {{"s", active}, {"t", paneHost(2, PaneFocus::hidden)}},
       front(),
       {Watching::watching, Reason::sure}},
      {"active pane, other agent in a window of the front terminal",
       {{"s", active}, {"t", windowHost(2)}},
       front(),
       {Watching::probablyWatching, Reason::otherAgentsInApplication}},
      {"active pane, other agent in another server",
       {{"s", active}, {"t", paneHost(2, PaneFocus::active, "tmux -L work")}},
       front(),
       {Watching::probablyWatching, Reason::otherAgentsInApplication}},
      {"active pane, other agent detached in the front terminal",
       {{"s", active}, {"t", detachedHost(2)}},
       front(),
       {Watching::probablyWatching, Reason::otherAgentsInApplication}},
      {"active pane, other agent in another application",
       {{"s", active}, {"t", windowHost(2, {otherTerminalApp})}},
       front(),
       {Watching::watching, Reason::sure}},
      {"window alone", {{"s", windowHost(1)}}, front(), {Watching::watching, Reason::sure}},
      {"window, another session of the same agent",
       {{"s", windowHost(1)}, {"s2", windowHost(1)}},
       front(),
       {Watching::watching, Reason::sure}},
      {"window, another agent in a pane of the front terminal",
       {{"s", windowHost(1)}, {"t", paneHost(2, PaneFocus::hidden)}},
       front(),
       {Watching::probablyWatching, Reason::otherAgentsInApplication}},
      {"window in an unlisted terminal",
       {{"s", windowHost(1)}},
       front(terminalApp, HostApplicationKind::other),
       {Watching::probablyWatching, Reason::notATerminal}},
      {"active pane in an unlisted terminal",
       {{"s", active}},
       front(terminalApp, HostApplicationKind::other),
       {Watching::probablyWatching, Reason::notATerminal}},
  };
  for (const auto& c : cases) {
    // The "no host" row files its host under "other", so this lookup of "s" finds nothing although
    // the map is not empty.
    const auto verdict = WatchingRule::verdict("s", c.hosts, c.frontmost);
    EXPECT_EQ(verdict, c.expected) << c.name << ": got " << rawValue(verdict.watching) << "/"
                                   << rawValue(verdict.reason);
    // The short form must agree with the full verdict on every row, or callers of the two would
    // see different answers.
    EXPECT_EQ(WatchingRule::watching("s", c.hosts, c.frontmost), c.expected.watching) << c.name;
  }
}

TEST(WatchingRule, CanShowASessionNeedsAKnownNonEditorFrontAtTheScreen) {
  EXPECT_TRUE(front().canShowASession());
  // An unlisted application may show a session, and the doubt comes later: the table expects
  // `notATerminal` with probably watching for it.
  EXPECT_TRUE(front(terminalApp, HostApplicationKind::other).canShowASession());
  EXPECT_FALSE(front(std::nullopt).canShowASession());
  EXPECT_FALSE(front(terminalApp, HostApplicationKind::editor).canShowASession());
}

// The names are listed in declaration order, so reordering, renaming or adding a reason fails here
// until the list follows.
TEST(WatchingRule, ReasonRawValuesAreTheCaseNames) {
  const std::vector<std::string> names{"sure",         "ambiguousMatch",   "otherAgentsInApplication",
                                       "paneBesideActive", "paneFocusUnknown", "serverNotAsked",
                                       "notATerminal", "frontCannotShowSession", "noHost",
                                       "frontmostNotHost", "paneHidden"};
  // Has to stop the test, because the loop indexes both lists by the length of one.
  ASSERT_EQ(allCases<Reason>().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rawValue(allCases<Reason>()[i]), names[i]);
    EXPECT_EQ(enumFromRaw<Reason>(names[i]), allCases<Reason>()[i]);
  }
  EXPECT_EQ(enumFromRaw<Reason>("paneHidden"), Reason::paneHidden);
  // Reading a raw value is case-sensitive, and an unknown text gives no value rather than a
  // default reason.
  EXPECT_EQ(enumFromRaw<Reason>("PaneHidden"), std::nullopt);
}

}  // namespace watchingRuleTests
}  // namespace
}  // namespace vessamire
