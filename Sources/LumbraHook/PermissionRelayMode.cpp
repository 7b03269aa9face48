#include "Awareness/DataDirectory.h"
#include "HookCommand.h"
#include "HookModes.h"
#include "Platform/Clock.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"
#include "Platform/StandardStreams.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptResolution.h"
#include "Prompts/PromptSocket.h"

namespace vessamire::hook {

int relayPermissionRequest() {
  // The parent is taken first: if the agent goes while the input is read,
  // the wait notices at its first check.
  const int32_t parent = platform::parentProcessID();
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
