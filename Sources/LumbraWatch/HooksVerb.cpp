/*
 * Shows, installs or removes one agent's hooks from the command line. The two words typed are
 * checked first, then the agent's settings are gathered and the helper program beside this one is
 * looked up. A status request goes straight to the report; an install or uninstall edits the
 * settings file once and then ends in the same report, so its output is the state asked for again
 * after the edit. Failures go to the error stream with a failing exit status.
 */
#include "HooksVerb.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/HookEntries.h"
#include "Agents/LifecycleHookSettings.h"
#include "AppIdentity.h"
#include "Foundation/Overloaded.h"
#include "Platform/FileCreation.h"
#include "Platform/Home.h"
#include "SettingsVerbSupport.h"
#include "WatchCommand.h"

namespace vessamire::watch {

namespace {

enum class Action { status, install, uninstall };

// Matches the exact lower-case word; "Install" gives none, and the command line is then refused.
std::optional<Action> actionNamed(std::string_view name) {
  if (name == "status") return Action::status;
  if (name == "install") return Action::install;
  if (name == "uninstall") return Action::uninstall;
  return std::nullopt;
}

// The hooks one agent has: Claude Code's permission hook besides the
// lifecycle hooks of both; Claude Code keeps both in its one settings file.
struct AgentHooks {
  // Empty for every agent but Claude Code. Both the report and the edit take its presence as the
  // sign that there is a permission hook to handle.
  std::optional<ClaudeHookSettings> permission;
  LifecycleHookSettings lifecycle;

  static AgentHooks of(AgentKind agent, const Environment& environment) {
    const std::string home = platform::homeDirectory(environment);
    std::optional<ClaudeHookSettings> permission;
    if (agent == AgentKind::claudeCode) permission = ClaudeHookSettings::userSettings(environment, home);
    return {std::move(permission), LifecycleHookSettings::user(agent, environment, home)};
  }
};

std::string product() { return std::string(AppIdentity::defaultName); }

// Phrases that the refusal puts in brackets ahead of the failed system call, so each is worded as
// something being done.
std::string_view writeStep(ClaudeSettingsFile::WriteFailure::Step step) {
  using Step = ClaudeSettingsFile::WriteFailure::Step;
  switch (step) {
    case Step::resolveLinks: return "following its links";
    case Step::createDirectory: return "creating its folder";
    case Step::backup: return "copying it to its backup";
    case Step::replace: return "replacing it";
    // The refusal words this step itself before it would ask for a phrase; the case keeps the
    // switch complete.
    case Step::changedMeanwhile: return "waiting for other programs to stop changing it";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new step lacks its phrase.
  return "replacing it";
}

// Why reading `file` failed, as one sentence.
std::string unreadable(const std::string& file) {
  return file + " is not a JSON object that " + product() + " can read. Repair it and try again.\n";
}

// Why changing `file` failed, as one sentence; the file is as it was.
std::string refusal(const std::string& file, const ClaudeSettingsFile::Error& error) {
  // One lambda for each kind of error: a settings failure concerns what the file holds or the JSON
  // to be written, a write failure concerns the system.
  return std::visit(
      Overloaded{
          [&](const ClaudeSettingsFile::Failure& failure) -> std::string {
            switch (failure) {
              case SettingsFailure::unreadable:
                return file + " is not a JSON object, or its hooks have a shape " + product() +
                       " does not edit. It was left as it was.\n";
              case SettingsFailure::unencodable:
                return file + " was left as it was: the hooks could not be written as JSON.\n";
            }
            return file + " was left as it was.\n";
          },
          [&](const ClaudeSettingsFile::WriteFailure& failure) -> std::string {
            // Set apart because trying again can help here. The other steps name the step, the
            // call and the system's text: a replace step whose call is "rename" and whose code is
            // EACCES ends in "(replacing it: rename, Permission denied)".
            if (failure.step == ClaudeSettingsFile::WriteFailure::Step::changedMeanwhile) {
              return file + " kept changing while " + product() +
                     " edited it, so it was left as the other program wrote it. Try again.\n";
            }
            return file + " could not be written (" + std::string(writeStep(failure.step)) + ": " +
                   failure.system.call + ", " + std::generic_category().message(failure.system.code) + ").\n";
          },
      },
      error);
}

// The permission hook's state as the Settings page words it; a hook of
// another lumbra-hook names that program.
std::string permissionSentence(const ClaudeHookSettings::State& state, const std::string& ourHelper) {
  return std::visit(Overloaded{
                        [&](const ClaudeHookSettings::Installed& installed) -> std::string {
                          // Compared as plain text, so the same program reached by another path,
                          // say through a link, is named by that path.
                          if (installed.helperPath == ourHelper) return "Installed.";
                          return "Installed, running " + installed.helperPath + ".";
                        },
                        [](const ClaudeHookSettings::Absent&) -> std::string { return "Not installed."; },
                    },
                    state);
}

// Writes where the agent's hooks stand; a file it cannot read is refused.
int report(const AgentHooks& hooks, const std::string& ourHelper, const VerbContext& context) {
  // The lines are gathered here and written only when every state has been read, so a failure
  // halfway leaves nothing on the output, just the message on the error stream.
  std::string lines = hooks.lifecycle.agent() == AgentKind::claudeCode ? "Claude Code settings: " : "Codex hooks: ";
  lines += hooks.lifecycle.file() + "\n";
  if (hooks.permission) {
    const auto state = hooks.permission->state();
    if (!state) {
      context.error << unreadable(hooks.permission->file());
      return ExitStatus::failure;
    }
    lines += "Permission hook: " + permissionSentence(*state, ourHelper) + "\n";
  }
  const auto state = hooks.lifecycle.state();
  if (!state) {
    context.error << unreadable(hooks.lifecycle.file());
    return ExitStatus::failure;
  }
  lines += "Lifecycle hooks: " + std::string(LifecycleHookSettings::description(hooks.lifecycle.agent(), *state)) +
           "\n";
  context.output << lines;
  return ExitStatus::success;
}

// Installs or removes every hook of the agent in one edit of its file, so
// that the file's one backup keeps the user's own version and a refusal of
// either kind of hook leaves the file as it was.
int change(Action action, const AgentHooks& hooks, const std::string& ourHelper, const VerbContext& context) {
  const AgentKind agent = hooks.lifecycle.agent();
  const bool permission = hooks.permission.has_value();
  const auto body = [&](JSONTextEditor& editor) -> SettingsResult {
    // Taken before either kind of hook is touched, because the comparison at the end must span
    // both edits and not just the second.
    const std::string before = editor.text();
    // Goes first, and its failure ends the body before the lifecycle hooks are tried.
    if (permission) {
      const auto done = action == Action::install ? ClaudeHookSettings::installing(editor, ourHelper)
                                                  : ClaudeHookSettings::removingOurs(editor);
      if (!done) return done;
    }
    const auto done = action == Action::install ? LifecycleHookSettings::installing(editor, agent, ourHelper)
                                                : LifecycleHookSettings::removingOurs(editor, agent);
    if (!done) return done;
    // Each installer moves its entries last; together they may end where they began.
    return hookEntries::keepingTextWhenEqual(editor, before);
  };
  // The path comes from the lifecycle hooks because each agent accepted here has them, while the
  // permission hook may be absent.
  const auto done = ClaudeSettingsFile(hooks.lifecycle.file()).edit(body);
  if (!done) {
    context.error << refusal(hooks.lifecycle.file(), done.error());
    return ExitStatus::failure;
  }
  // After a successful edit the exit status is the report's, so it is still a failure when the
  // state cannot be read afterwards.
  return report(hooks, ourHelper, context);
}

int run(const Verb& verb, std::span<const std::string> arguments, const VerbContext& context) {
  // Exactly two words are expected. The size is tested before either is indexed, so a shorter list
  // is never read past its end.
  const auto action = arguments.size() == 2 ? actionNamed(arguments[0]) : std::nullopt;
  const auto agent = arguments.size() == 2 ? typedAgent(arguments[1]) : std::nullopt;
  const auto& hooked = LifecycleHookSettings::agents;
  // An agent that has a name here but no lifecycle hooks is refused just like an unknown word.
  if (!action || !agent || std::ranges::find(hooked, *agent) == hooked.end()) return refuseCommandLine(verb, context);
  const auto hooks = AgentHooks::of(*agent, context.environment);
  const auto helper = besideThisProgram(ClaudeHookSettings::helperName);
  // Only an install needs the helper, since the hooks it writes run that program. Removing takes
  // no helper path, and a status merely compares with it, so both go on when it is missing.
  if (*action == Action::install && (!helper || !platform::isExecutableFile(*helper))) {
    context.error << std::string(ClaudeHookSettings::helperName) + " was not found beside lumbra-watch" +
                         (helper ? " (" + *helper + ")" : std::string()) + ", so the hooks were not installed.\n";
    return ExitStatus::failure;
  }
  // Past the check above, an install has a real path here; the fallback serves status and
  // uninstall only.
  const std::string ourHelper = helper.value_or("");
  if (*action == Action::status) return report(hooks, ourHelper, context);
  return change(*action, hooks, ourHelper, context);
}

}  // namespace

const Verb& hooksVerb() {
  // Built once, on the first call, and kept until the program ends, so the reference handed out
  // stays valid. The lambda captures nothing and asks for the verb again when it runs, by which
  // time it has been built.
  static const Verb verb{
      "hooks",
      "       lumbra-watch hooks status|install|uninstall claude|codex\n",
      [](std::span<const std::string> arguments, const VerbContext& context) {
        return run(hooksVerb(), arguments, context);
      },
  };
  return verb;
}

}  // namespace vessamire::watch
