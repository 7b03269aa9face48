/*
 * Tells a user who has no sessions on screen where they are looked for and what to do next. look()
 * gathers the facts: each place and whether it is there, the data directory, and the hook state of
 * each agent that has hooks. lines() lays out those stored facts for a given width, so what it
 * shows is as old as the look() behind it. look() does not fill in `self`, which lines() puts into
 * the commands it shows.
 */
#include "WatchedPlaces.h"

#include <algorithm>

#include "Foundation/TerminalText.h"
#include "Listeners/ListeningLoop.h"
#include "Platform/FileStatus.h"
#include "Platform/Home.h"
#include "SettingsVerbSupport.h"
#include "WrappedText.h"

namespace vessamire::watch {

namespace {

// Links are followed, so a link to a folder counts as a folder; a missing path, or one of another
// kind, gives false.
bool isA(const std::string& path, FileStatus::Kind kind) {
  const auto status = FileStatus::of(path, /*followingLinks=*/true);
  return status && status->kind == kind;
}

// The installer's sentence as pieces to wrap: the command is one piece.
std::vector<std::string> hookSentence(const WatchedPlaces::Hooks& hooks, const std::string& self) {
  // No state means the settings could not be read. The path goes in as one piece, so that wrapping
  // does not split it at a space.
  if (!hooks.state) {
    auto pieces = WrappedText::pieces("Cannot read");
    pieces.push_back(hooks.file + ".");
    return pieces;
  }
  std::string sentence(LifecycleHookSettings::description(hooks.agent, *hooks.state));
  auto pieces = WrappedText::pieces(sentence);
  // Only this state gets a command to type; the others are told by their description alone.
  if (*hooks.state == LifecycleHookSettings::State::notInstalled) {
    for (auto& piece : WrappedText::pieces("Install them with:")) pieces.push_back(std::move(piece));
    pieces.push_back(self + " hooks install " + std::string(typedName(hooks.agent)));
  }
  return pieces;
}

// What a newcomer does next, and why the hooks are worth installing.
constexpr std::string_view startAnAgent = "Start a coding agent in another terminal and its session shows up here.";
std::string tryTheDemo(const std::string& self) { return "To see lumbra-watch at work first: `" + self + " --demo`"; }
constexpr std::string_view whyHooks = "Hooks let you answer permission prompts here and make the status truer:";

}  // namespace

WatchedPlaces WatchedPlaces::look(const Environment& environment, const std::string& home,
                                  const std::string& dataDirectory) {
  const auto shown = [&](const std::string& path) { return platform::abbreviatingWithTilde(path, home); };
  const auto folder = [&](AgentKind agent, const std::string& path) {
    return Place{std::string(agentKind::displayName(agent)), shown(path), isA(path, FileStatus::Kind::directory)};
  };
  const auto database = [&](AgentKind agent, const std::string& path) {
    return Place{std::string(agentKind::displayName(agent)), shown(path), isA(path, FileStatus::Kind::file)};
  };
  const AgentListeners::Configuration listened = AgentListeners::defaults(environment, home);
  WatchedPlaces result;
  result.places = {
      folder(AgentKind::claudeCode, listened.claudeCodeProjects),
      folder(AgentKind::codex, listened.codexSessions),
      database(AgentKind::openCode, listened.openCodeDatabase),
      folder(AgentKind::cursor, listened.cursorProjects),
  };
  // An agent the loop does not look for here is said to be looked for elsewhere.
  if (listened.grokBotCache.empty()) {
    // The absent path, rather than `found` being false, is what makes lines() say the agent is
    // looked for only on macOS.
    result.places.push_back(Place{std::string(agentKind::displayName(AgentKind::grokBot)), std::nullopt, false});
  } else {
    result.places.push_back(folder(AgentKind::grokBot, listened.grokBotCache));
  }
  // Without a Warp database path there is no place to name, so the agent gets no line at all.
  if (const auto warp = listened.warpDatabase()) result.places.push_back(database(AgentKind::warp, *warp));
  result.places.push_back(folder(AgentKind::pi, listened.piSessions));
  result.data = shown(dataDirectory);
  for (const AgentKind agent : LifecycleHookSettings::agents) {
    const auto settings = LifecycleHookSettings::user(agent, environment, home);
    const auto state = settings.state();
    result.hooks.push_back(Hooks{agent, state ? std::optional(*state) : std::nullopt, shown(settings.file())});
  }
  return result;
}

std::vector<std::string> WatchedPlaces::lines(int width) const {
  if (width <= 0) return {};
  // One width over both lists lines up their columns: if the longest name takes 11 columns, the
  // text after every name starts 2 + 11 + 2 = 15 columns in.
  int nameWidth = 0;
  for (const Place& place : places) nameWidth = std::max(nameWidth, TerminalText::columns(place.name));
  for (const Hooks& hook : hooks) nameWidth = std::max(nameWidth, TerminalText::columns(agentKind::displayName(hook.agent)));
  const auto named = [&](std::string_view name) { return "  " + TerminalText::padded(name, nameWidth) + "  "; };
  std::vector<std::string> out;
  const auto add = [&](std::vector<std::string> lines) { out.insert(out.end(), lines.begin(), lines.end()); };
  add(WrappedText::lines("", startAnAgent, width));
  add(WrappedText::lines("", tryTheDemo(self), width));
  if (!hooks.empty()) add(WrappedText::lines("", whyHooks, width));
  for (const Hooks& hook : hooks) add(WrappedText::lines(named(agentKind::displayName(hook.agent)), hookSentence(hook, self), width));
  out.push_back(TerminalText::padded("Looking for sessions in:", width));
  for (const Place& place : places) {
    // Both words are filled out to 11 characters so that the paths start in the same column. The
    // path goes through sanitized() because file names can hold control characters that a terminal
    // would act on.
    const std::string where = place.path ? std::string(place.found ? "found      " : "not found  ") + TerminalText::sanitized(*place.path)
                                         : "looked for only on macOS";
    out.push_back(TerminalText::padded(named(place.name) + where, width));
  }
  if (!data.empty()) {
    add(WrappedText::lines("", {"lumbra-watch", "keeps", "its", "data", "in", data}, width));
  }
  return out;
}

}  // namespace vessamire::watch
