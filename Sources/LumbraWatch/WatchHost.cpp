/*
 * Brackets one watcher's life: set up signals, resolve the home and data directories, claim the
 * data directory, run the Watcher, then clear the claim's traces. A claim that is held elsewhere
 * or cannot be written ends the start with status 1 before a Watcher exists. Otherwise the exit
 * status is whatever Watcher::run() returned.
 */
#include "WatchHost.h"

#include <iostream>

#include "Awareness/DataDirectory.h"
#include "InstanceClaim.h"
#include "Platform/FileRemoval.h"
#include "Platform/Files.h"
#include "Platform/Home.h"
#include "Platform/Signals.h"
#include "Platform/StandardStreams.h"
#include "Watcher.h"

namespace vessamire::watch {

int watchAgents(const WatchOptions& options, const Environment& environment) {
  // Before any thread starts, so that every thread leaves these to the inbox.
  platform::SignalInbox signals;
  platform::ignoreBrokenPipe();
  const std::string home = platform::homeDirectory(environment);
  const std::string data = RoomSnapshotFile::directory(environment, home);

  auto claim = InstanceClaim::take(data);
  if (const auto* held = std::get_if<InstanceClaim::HeldBy>(&claim)) {
    if (held->pid) {
      std::cerr << "lumbra-watch: another lumbra-watch (process " << *held->pid << ") is already watching " << data
                << ".\n";
    } else {
      std::cerr << "lumbra-watch: another lumbra-watch is starting for " << data << ".\n";
    }
    return 1;
  }
  if (const auto* unwritable = std::get_if<InstanceClaim::Unwritable>(&claim)) {
    std::cerr << "lumbra-watch: cannot write in the data directory " << data << " (" << unwritable->reason
              << ").\n";
    return 1;
  }
  Watcher watcher(options, environment, home, data, signals);
  const int status = watcher.run();
  // Both refusals have returned by now, so the claim is expected to be Held; std::get would throw
  // on another alternative. A failed removal below leaves the exit status as it is.
  std::get<InstanceClaim::Held>(claim).withdrawRecord();
  (void)platform::removeFile(platform::joinPath(data, InstanceClaim::pidName));
  return status;
}

}  // namespace vessamire::watch
