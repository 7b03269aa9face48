#include "Awareness/DataDirectory.h"
#include "HookCommand.h"
#include "HookModes.h"
#include "Jump/AncestorWalk.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Platform/Clock.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"
#include "Platform/StandardStreams.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptResolution.h"
#include "Prompts/PromptSocket.h"

namespace vessamire::hook {

namespace {

// The Claude Code that ran the hook, found as the report mode finds it.
// Claude Code runs its hooks through "/bin/sh -c", and a shell that stays
// between them outlives a killed agent as the hook's parent: the wait then
// learns of the agent's end only by watching the agent itself.
std::optional<PermissionRelay::Wait::Process> agentAbove(int32_t parent) {
  const auto ancestry = LifecycleProcessContext::ancestry(parent, platform::realUserID());
  const RunningProcess* agent = LifecycleProcessContext::agent(ancestry, AgentKind::claudeCode);
  if (!agent || !agent->startedAt) return std::nullopt;
  return PermissionRelay::Wait::Process{agent->pid, *agent->startedAt};
}

}  // namespace

int relayPermissionRequest() {
  // The parent and the agent are taken first: if the agent goes while the
  // input is read, the wait notices at its first check.
  const int32_t parent = platform::parentProcessID();
  const auto agent = agentAbove(parent);
  const double startedAt = platform::monotonicUptime();
  platform::ignoreBrokenPipe();

  // One byte past the limit tells an input that is too long from one that
  // fits, without reading the rest of it.
  const auto& limits = PermissionRelay::Limits::standard;
  const auto input = platform::readStandardInput(limits.inputBytes + 1, Limits::standard.relayChunkBytes);
  if (input.failed || input.reachedLimit) return ExitStatus::success;
  const auto line = PermissionRelay::requestLine(input.bytes, limits);
  if (!line) return ExitStatus::success;

  const auto directory = RoomSnapshotFile::directory(platform::processEnvironment(), platform::homeDirectory());
  PermissionRelay::Wait wait(parent, startedAt, PromptResolution::make(input.bytes));
  if (agent) wait.watch(*agent, AncestorWalk::runningStartTime);
  const auto reply = PromptSocket::ask(*line, PromptSocket::url(directory), PromptSocket::defaultCheckInterval, [&] {
    return wait.isWanted(platform::parentProcessID(), platform::monotonicUptime());
  });
  if (reply) {
    // Standard output may be closed by now; the agent then hears nothing.
    [[maybe_unused]] const bool written = platform::writeStandardOutput(*reply + "\n");
  }
  return ExitStatus::success;
}

}  // namespace vessamire::hook
