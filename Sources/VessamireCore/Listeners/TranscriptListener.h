// The listener that runs one transcript parser over one file tailer: it
// keeps a parse state per transcript, turns new lines into activities and
// tracks which transcripts wait for the user (`awaitedFiles`), so the
// listening loop can watch those between passes.
//
//   TranscriptListener listener(root, std::make_unique<SomeParser>(catalog), 6 * 3600);
//   auto activities = listener.poll(platform::wallClockNow());
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Listeners/FileTailer.h"
#include "Listeners/TranscriptParser.h"
#include "Listeners/TranscriptState.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

class TranscriptListener {
 public:
  struct Timing {
    double rescanInterval = FileTailer::defaultRescanInterval;
    static const Timing standard;
  };
  struct Limits {
    // A transcript's side file describes it in a few fields.
    size_t sideFileBytes = 1 << 20;
    // An agent's settings file that moves its transcript tree; a larger one is not read.
    size_t settingsFileBytes = 1 << 20;
    static const Limits standard;
  };

  // The tailer rescans every 60 s, uses the standard cadence and tracks
  // the files the parser calls transcripts. `clocks` and `limits` are for tests.
  TranscriptListener(std::string root, std::unique_ptr<TranscriptParser> parser, double recentWindow,
                     FileTailer::Clocks clocks = FileTailer::Clocks::system(),
                     FileTailer::Limits limits = FileTailer::Limits::standard);

  // One pass; never fails. Activities in file (path) order, lines in file
  // order, each line's activities in the parser's order.
  std::vector<AgentActivity> poll(Time now);

  // Transcripts whose session waits for the user.
  const std::set<std::string>& awaitedFiles() const { return awaitedFiles_; }
  const TranscriptParser& parser() const { return *parser_; }
  // The state kept for a file, if it produced a batch.
  const TranscriptState* state(const std::string& file) const;

  // The default transcript tree of Claude Code, Codex and pi (none for the
  // other agents, which do not keep such a tree):
  //   Claude Code: directory(CLAUDE_CONFIG_DIR, ".claude") + "projects"
  //   Codex:       directory(CODEX_HOME, ".codex") + "sessions"
  //   pi:          PI_CODING_AGENT_SESSION_DIR when set and not empty, else
  //                the "sessionDir" of settings.json in pi's folder, else
  //                that folder + "sessions", where pi's folder is
  //                directory(PI_CODING_AGENT_DIR, ".pi/agent")
  // pi's settings file is the one thing read from disk here.
  static std::optional<std::string> defaultRoot(AgentKind agent, const Environment& environment,
                                                const std::string& home);

 private:
  void apply(const FileTailer::BatchView& batch, std::vector<AgentActivity>& result);

  std::unique_ptr<TranscriptParser> parser_;
  FileTailer tailer_;
  std::map<std::string, TranscriptState> states_;
  std::set<std::string> awaitedFiles_;
  // The file whose batch is being applied.
  TranscriptState current_;
  bool currentAwaited_ = false;
};

}  // namespace vessamire
