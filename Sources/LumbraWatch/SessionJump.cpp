/*
 * Brings the pane hosting a session to the front, or else words a line saying where the session
 * runs. `jump` takes one survey, places the session among the panes and tries to focus the one
 * found. Any miss on that path falls through to the jump resolver, whose answer `whereItRuns`
 * turns into text. For tmux, choosing the pane and switching a client are separate steps, and only
 * the first decides success.
 */
#include "SessionJump.h"

#include "Foundation/Overloaded.h"
#include "Foundation/PathComponents.h"
#include "Foundation/TerminalText.h"
#include "Jump/JumpResolver.h"
#include "Platform/Home.h"
#include "Terminal/ListingText.h"

namespace vessamire::watch {

namespace {

// select-window and select-pane through the driver, then the client
// switched to the pane's session, which shows the pane.
bool focusTmux(const TmuxMultiplexer& driver, const HostedPane& pane, const CommandRunner& runner) {
  if (!driver.focus(pane)) return false;
  // The socket arguments go before the subcommand, where tmux expects its server options, so the
  // command reaches the server that the driver talks to.
  const auto command = [&](std::vector<std::string> arguments) {
    std::vector<std::string> line = driver.socketArguments();
    line.insert(line.end(), arguments.begin(), arguments.end());
    return runner.succeed(driver.executable(), line);
  };
  const auto clients = command({"list-clients", "-F", SessionJump::clientFormat});
  if (!clients) return true;  // the pane is chosen all the same; it shows once a client attaches
  // No readable client, or a failed switch, still counts as focused: the pane is already selected
  // by then.
  if (const auto client = SessionJump::latestClient(*clients)) {
    (void)command({"switch-client", "-c", *client, "-t", pane.paneID});
  }
  return true;
}

// Without a runner a tmux pane counts as not focused, and so does a pane with no driver; `jump`
// then describes the session.
bool focus(const PaneSurvey& survey, const HostedPane& pane, const CommandRunner* runner) {
  if (const TmuxMultiplexer* tmux = survey.tmux(pane)) return runner && focusTmux(*tmux, pane, *runner);
  const AgentMultiplexer* driver = survey.driver(pane);
  return driver && driver->focus(pane).hasValue();
}

std::string applicationName(int32_t pid, const ProcessTable& table) {
  for (const RunningProcess& process : table.processes) {
    if (process.pid == pid) return process.name;
  }
  // A pid absent from the table still gets a name, such as "process 4242".
  return "process " + std::to_string(pid);
}

}  // namespace

// Activity first, name second: `latestClient` reads the fields in this order.
const std::string SessionJump::clientFormat = "#{client_activity}\t#{client_name}";

std::optional<std::string> SessionJump::latestClient(std::string_view listing) {
  std::optional<std::string> latest;
  int64_t latestActivity = 0;
  for (const std::string_view line : listing::lines(listing)) {
    const auto fields = listing::fields(line, 2);
    if (fields.size() != 2 || fields[1].empty()) continue;
    const auto activity = listing::decimalInt64(fields[0]);
    if (!activity) continue;
    // The first readable line is taken whatever its number, and later ones must be strictly
    // greater. With activities 100 for a, 250 for b and 250 for c, b is the result.
    if (!latest || *activity > latestActivity) {
      latest = std::string(fields[1]);
      latestActivity = *activity;
    }
  }
  return latest;
}

JumpOutcome SessionJump::jump(const AgentSession& session, const std::vector<AgentSession>& sessions) const {
  const PaneSurvey survey = PaneSurvey::take(surroundings_);
  const auto placements = survey.place(session, sessions);
  if (const auto found = placements.find(session.id); found != placements.end()) {
    const HostedTarget* target = found->second.match.target();
    if (target && focus(survey, target->pane, surroundings_.runner.get())) return {JumpOutcome::Result::focused, ""};
  }
  // Resolves over the survey's own table, so the description rests on the same processes as the
  // placement.
  const auto resolution = JumpResolver::resolve(session, survey.table(), survey.known());
  return {JumpOutcome::Result::described, whereItRuns(session, resolution, survey.table(), surroundings_.home)};
}

std::string SessionJump::whereItRuns(const AgentSession& session, const JumpResolution& resolution,
                                     const ProcessTable& table, const std::string& home) {
  std::string line;
  if (const JumpTarget* target = resolution.target()) {
    const std::string application = applicationName(target->applicationPID, table);
    line = std::visit(Overloaded{[&](const JumpTarget::AttachedClient& client) {
                                   return "Runs in " + client.name + " in " + application;
                                 },
                                 [&](const JumpTarget::Ancestor&) { return "Runs in " + application; }},
                      target->route);
  } else {
    // Relies on a resolution without a target carrying a failure.
    line = resolution.failure()->hint();
  }
  const auto& directory = session.workingDirectory;
  if (directory && !pathComponents(*directory).empty()) {
    line += ": " + platform::abbreviatingWithTilde(*directory, home);
  }
  // Done last, on the whole line, so that process names, hint and folder are all covered.
  return TerminalText::sanitized(line);
}

}  // namespace vessamire::watch
