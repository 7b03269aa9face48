#include "WatchedPlaces.h"

#include <algorithm>

#include "Foundation/TerminalText.h"
#include "Listeners/ListeningLoop.h"
#include "Platform/FileStatus.h"
#include "Platform/Home.h"
#include "SettingsVerbSupport.h"

namespace vessamire::watch {

namespace {

bool isA(const std::string& path, FileStatus::Kind kind) {
  const auto status = FileStatus::of(path, /*followingLinks=*/true);
  return status && status->kind == kind;
}

std::string hookSentence(const WatchedPlaces::Hooks& hooks) {
  if (!hooks.state) return "Cannot read " + hooks.file + ".";
  std::string sentence(LifecycleHookSettings::description(hooks.agent, *hooks.state));
  if (*hooks.state == LifecycleHookSettings::State::notInstalled) {
    sentence += " Install them with: lumbra-watch hooks install " + std::string(typedName(hooks.agent));
  }
  return sentence;
}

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
      folder(AgentKind::grokBot, listened.grokBotCache),
  };
  if (const auto warp = listened.warpDatabase()) result.places.push_back(database(AgentKind::warp, *warp));
  result.places.push_back(folder(AgentKind::pi, listened.piSessions));
  result.places.push_back(Place{"Data", shown(dataDirectory), isA(dataDirectory, FileStatus::Kind::directory)});
  for (const AgentKind agent : LifecycleHookSettings::agents) {
    const auto settings = LifecycleHookSettings::user(agent, environment, home);
    const auto state = settings.state();
    result.hooks.push_back(Hooks{agent, state ? std::optional(*state) : std::nullopt, shown(settings.file())});
  }
  return result;
}

std::vector<std::string> WatchedPlaces::lines(int width) const {
  if (width <= 0) return {};
  int nameWidth = 0;
  for (const Place& place : places) nameWidth = std::max(nameWidth, TerminalText::columns(place.name));
  for (const Hooks& hook : hooks) nameWidth = std::max(nameWidth, TerminalText::columns(agentKind::displayName(hook.agent)));
  const auto named = [&](std::string_view name) { return "  " + TerminalText::padded(name, nameWidth) + "  "; };
  std::vector<std::string> out;
  out.push_back(TerminalText::padded("Looking for sessions in:", width));
  for (const Place& place : places) {
    const std::string found = place.found ? "found    " : "not found";
    out.push_back(TerminalText::padded(named(place.name) + found + "  " + TerminalText::sanitized(place.path), width));
  }
  out.push_back(TerminalText::padded("Hooks:", width));
  for (const Hooks& hook : hooks) {
    out.push_back(TerminalText::padded(named(agentKind::displayName(hook.agent)) + hookSentence(hook), width));
  }
  return out;
}

}  // namespace vessamire::watch
