#include "InstanceClaim.h"

#include <cerrno>
#include <cstring>

#include "Foundation/Text.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "Terminal/ListingText.h"

namespace vessamire::watch {

namespace {

std::string describe(const platform::SystemFailure& failure) {
  return failure.call + ": " + std::strerror(failure.code);
}

std::optional<int> holderOf(const std::string& pidFile) {
  const auto text = platform::readFile(pidFile, 64);
  if (!text) return std::nullopt;
  const auto pid = listing::decimalInt32(text::trimWhiteSpaceAndNewlines(*text));
  if (!pid || *pid <= 0) return std::nullopt;
  return *pid;
}

}  // namespace

InstanceClaim::Result InstanceClaim::take(const std::string& dataDirectory) {
  if (auto made = platform::createDirectories(dataDirectory, 0700); !made) return Unwritable{describe(made.error())};
  const std::string pidFile = platform::joinPath(dataDirectory, pidName);
  // No wait: a second watcher should say so at once, not after a second.
  auto lock = platform::FileLock::acquire(platform::joinPath(dataDirectory, lockName), {0, 0.005});
  if (!lock) {
    const auto& failure = lock.error();
    if (failure.step == platform::FileLockFailure::Step::lock && failure.code == EWOULDBLOCK) {
      return HeldBy{holderOf(pidFile)};
    }
    return Unwritable{std::string(failure.step == platform::FileLockFailure::Step::open ? "open" : "flock") + ": " +
                      std::strerror(failure.code)};
  }
  const std::string pid = std::to_string(platform::currentProcessID()) + "\n";
  if (auto written = platform::writeFileAtomically(pidFile, pid, 0600); !written) {
    return Unwritable{describe(written.error())};
  }
  return Held{std::move(lock.value())};
}

}  // namespace vessamire::watch
