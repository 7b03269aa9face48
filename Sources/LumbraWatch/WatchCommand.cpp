/*
 * Turns the command line into one of three outcomes: a verb's own run, a printed usage text, or a
 * watch. The verb table serves twice, for the dispatch in run() and for the usage lines in
 * usageText(), so a verb added there appears in both. Options are gathered first, and the watch
 * starts only once every argument has been accepted.
 */
#include "WatchCommand.h"

#include <iostream>
#include <span>

#include "Demo/DemoCommand.h"
#include "Platform/Home.h"
#include "SelfCommand.h"
#include "Verbs.h"
#include "WatchHost.h"

namespace vessamire::watch {

std::string usageText() {
  std::string text =
      "Usage: lumbra-watch [--json] [--no-notify] [--demo]\n"
      "       lumbra-watch --help\n";
  for (const Verb& verb : verbs()) text += verb.usage;
  text +=
      "\n"
      "With no verb, watches the coding agents' sessions until interrupted: a live\n"
      "table on a terminal, one JSON object a line otherwise or with --json.\n"
      "  --json       write JSON lines even on a terminal\n"
      "  --no-notify  no bell and no desktop notifications (notice lines stay)\n"
      "  --demo       watch a recorded Claude Code session play in a home of its own\n"
      "               (your sessions, data and game are not touched); as JSON lines\n"
      "               it ends once the session is idle\n"
      "In the table: up and down select a session, Enter goes to it, 1-9 or t answer\n"
      "its question, q quits; a permission request takes y (allow once), a (always),\n"
      "n (deny), its option's number, or Esc (ask in Claude Code).\n";
  return text;
}

int run(const std::vector<std::string>& arguments, const Environment& environment, std::string_view startedBy) {
  if (!arguments.empty()) {
    // Only the first argument can name a verb: `--json hooks` falls through to the option loop,
    // which rejects `hooks` with status 64.
    for (const Verb& verb : verbs()) {
      if (arguments.front() == verb.name) {
        const VerbContext context{environment, std::cout, std::cerr};
        return verb.run(std::span(arguments).subspan(1), context);
      }
    }
  }
  WatchOptions options;
  bool demo = false;
  // Arguments are judged left to right and the first deciding one wins: `--json --help` prints the
  // help and returns 0, while `--bogus --help` stops at `--bogus` with the usage on standard error
  // and returns 64.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::cout << usageText();
      return ExitStatus::success;
    }
    if (argument == "--json") {
      options.json = true;
    } else if (argument == "--no-notify") {
      options.notify = false;
    } else if (argument == "--demo") {
      demo = true;
    } else {
      std::cerr << usageText();
      return ExitStatus::usage;
    }
  }
  // Asked of the user's own environment, before the demo makes one of its own.
  options.self = SelfCommand::look(environment, platform::homeDirectory(environment), startedBy);
  return demo ? watchDemo(options, environment) : watchAgents(options, environment);
}

}  // namespace vessamire::watch
