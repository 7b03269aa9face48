// One lumbra-watch per data directory. The claim is an exclusive lock on
// "lumbra-watch.lock" in it, held for the whole run and released by the
// system even when the process dies; "lumbra-watch.pid" beside it names the
// holder for the next one to say who. Taking the claim is also the proof
// that the directory can be written at all.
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
  };
  // Another process holds it; its pid when it wrote one.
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
