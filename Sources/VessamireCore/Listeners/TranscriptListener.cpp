/*
 * Turns the new lines of transcript files into activities. Each poll hands the tailer a callback,
 * and the tailer delivers a file's lines in one or more batches. The first batch of a file loads
 * its saved state into `current_`, the parser updates it line by line, and the last batch stores
 * it back, so a file's batches must not be mixed with another's. The events produced also decide
 * which files count as waiting for the user, and the next poll passes those to the tailer as
 * urgent. Apart from that, defaultRoot works out where an agent keeps its transcripts.
 */
#include "Listeners/TranscriptListener.h"

#include <variant>

#include "Listeners/AgentListeners.h"
#include "Platform/Files.h"

namespace vessamire {

const TranscriptListener::Timing TranscriptListener::Timing::standard{};
const TranscriptListener::Limits TranscriptListener::Limits::standard{};

// The filter captures the raw pointer from `parser_`, since the `parser` argument has already been
// moved from. This relies on `parser_` being declared before `tailer_`: it is then constructed
// first and destroyed last.
TranscriptListener::TranscriptListener(std::string root, std::unique_ptr<TranscriptParser> parser,
                                       double recentWindow, FileTailer::Clocks clocks, FileTailer::Limits limits)
    : parser_(std::move(parser)),
      tailer_(std::move(root), recentWindow, Timing::standard.rescanInterval, FileTailer::Cadence::standard,
              [parser = parser_.get()](const std::string& path) { return parser->isTranscript(path); },
              std::move(clocks), limits) {}

const TranscriptState* TranscriptListener::state(const std::string& file) const {
  const auto found = states_.find(file);
  return found == states_.end() ? nullptr : &found->second;
}

std::vector<AgentActivity> TranscriptListener::poll(Time now) {
  std::vector<AgentActivity> result;
  // A waiting transcript is looked at on every pass whatever its cadence.
  const std::set<std::string> urgent = awaitedFiles_;
  // The set passed is a copy because apply inserts into and erases from `awaitedFiles_` during
  // this very call.
  tailer_.poll(now, urgent, [&](const FileTailer::BatchView& batch) { apply(batch, result); });
  return result;
}

namespace {

// What an event does to the wait for the user: a question starts it (true),
// a session start or sub-agent report leaves it (none), anything else ends it.
struct AwaitEffect {
  // There is no catch-all overload, so std::visit stops compiling when an event type is added
  // until its effect is chosen here.
  std::optional<bool> operator()(const events::WaitingForUser&) const { return true; }
  std::optional<bool> operator()(const events::SessionStarted&) const { return std::nullopt; }
  std::optional<bool> operator()(const events::SubAgentUpdated&) const { return std::nullopt; }
  std::optional<bool> operator()(const events::SessionEnded&) const { return false; }
  std::optional<bool> operator()(const events::PromptSubmitted&) const { return false; }
  std::optional<bool> operator()(const events::ToolUsed&) const { return false; }
  std::optional<bool> operator()(const events::TurnCompleted&) const { return false; }
  std::optional<bool> operator()(const events::QuestionAnswered&) const { return false; }
  std::optional<bool> operator()(const events::CodePushed&) const { return false; }
  std::optional<bool> operator()(const events::PullRequestOpened&) const { return false; }
  std::optional<bool> operator()(const events::ResearchPerformed&) const { return false; }
};

}  // namespace

void TranscriptListener::apply(const FileTailer::BatchView& batch, std::vector<AgentActivity>& result) {
  // A restarted file begins with an empty state and no wait, whatever was stored for it. Its side
  // file is therefore read again too.
  if (batch.isFirst) {
    current_ = TranscriptState{};
    if (!batch.restarted) {
      if (const auto found = states_.find(batch.file); found != states_.end()) current_ = found->second;
    }
    if (!current_.hasMetadata) {
      if (const auto side = parser_->metadataFile(batch.file)) {
        // A side file that does not exist yet, or is far larger than any
        // description (not read whole), is tried again with the next batch.
        if (const auto bytes = platform::readFile(*side, Limits::standard.sideFileBytes)) {
          // The side file goes in before the batch's lines, so the parser already has its
          // description when it reads them.
          parser_->apply(*bytes, current_);
          current_.hasMetadata = true;
        }
      }
    }
    currentAwaited_ = !batch.restarted && awaitedFiles_.contains(batch.file);
  }
  // `result` may already hold activities of other files from this poll; only those from `first` on
  // belong to this batch.
  const std::size_t first = result.size();
  for (const auto& line : batch.lines) parser_->appendActivities(line.text, line.offset, current_, result);
  // The parser never looks at the wait, so the batch's events are weighed
  // in their order once its lines are read.
  for (std::size_t index = first; index < result.size(); ++index) {
    // The last event with an effect wins: a tool use, a question and then a sub-agent report give
    // false, true and no change, so the file ends up waiting.
    if (const auto effect = std::visit(AwaitEffect{}, result[index].event)) currentAwaited_ = *effect;
  }
  // Until the last batch, the new state and wait live only in the members, and `states_` and
  // `awaitedFiles_` still show the previous ones.
  if (!batch.isLast) return;
  if (currentAwaited_) {
    awaitedFiles_.insert(batch.file);
  } else {
    awaitedFiles_.erase(batch.file);
  }
  // Moving out of `current_` is fine because the next first batch assigns it anew.
  states_[batch.file] = std::move(current_);
}

std::optional<std::string> TranscriptListener::defaultRoot(AgentKind agent, const Environment& environment,
                                                           const std::string& home) {
  switch (agent) {
    case AgentKind::claudeCode:
      return platform::joinPath(
          AgentListeners::directory(nonEmptyValue(environment, "CLAUDE_CONFIG_DIR"), ".claude", home), "projects");
    case AgentKind::codex:
      return platform::joinPath(AgentListeners::directory(nonEmptyValue(environment, "CODEX_HOME"), ".codex", home),
                                "sessions");
    case AgentKind::pi: {
      if (auto sessions = nonEmptyValue(environment, "PI_CODING_AGENT_SESSION_DIR")) return sessions;
      const std::string agent =
          AgentListeners::directory(nonEmptyValue(environment, "PI_CODING_AGENT_DIR"), ".pi/agent", home);
      const auto settings =
          platform::readFile(platform::joinPath(agent, "settings.json"), Limits::standard.settingsFileBytes);
      // Settings that cannot be read, or that name no session directory, fall through to the
      // "sessions" folder.
      if (settings) {
        if (auto sessions = AgentListeners::piSessionDirectory(*settings, home)) return sessions;
      }
      return platform::joinPath(agent, "sessions");
    }
    // The agents are listed without a default label so that a compiler can warn when a new kind is
    // not handled.
    case AgentKind::openCode:
    case AgentKind::cursor:
    case AgentKind::grokBot:
    case AgentKind::warp:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vessamire
