// One lumbra-watch per data directory. The claim is an exclusive lock on
// "lumbra-watch.lock" in it, held for the whole run and released by the
// system even when the process dies. The holder writes its pid into the lock
// file itself once it has the lock, and "lumbra-watch.pid" beside it for
// people and scripts. Taking the claim is also the proof that the directory
// can be written at all.
//
// Whoever finds the lock taken reads the pid from the lock file and trusts
// it only while that process still runs: a holder that was killed leaves
// its pid behind, and the next holder takes the lock a moment before it
// writes its own.
//
//   auto claim = InstanceClaim::take(dataDirectory);
//   if (auto* held = std::get_if<InstanceClaim::HeldBy>(&claim)) ...
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Platform/FileLock.h"

namespace vessamire::watch {

struct InstanceClaim {
  static constexpr const char* lockName = "lumbra-watch.lock";
  static constexpr const char* pidName = "lumbra-watch.pid";

  // The claim is ours until `lock` goes away.
  struct Held {
    platform::FileLock lock;
    // Empties the lock file's record, so that nobody is named after this
    // process lets go; the lock itself goes with `lock`.
    void withdrawRecord();
  };
  // Another process holds it: its pid when it has written it and still
  // runs; none while it starts (the lock taken, its pid not written yet).
  struct HeldBy {
    std::optional<int> pid;
  };
  // The directory cannot be made or written; `reason` says why.
  struct Unwritable {
    std::string reason;
  };
  using Result = std::variant<Held, HeldBy, Unwritable>;

  // Creates the directory when missing, then takes the claim.
  [[nodiscard]] static Result take(const std::string& dataDirectory);
};

}  // namespace vessamire::watch
