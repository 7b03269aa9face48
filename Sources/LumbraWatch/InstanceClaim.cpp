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

// The pid the lock file names, when that process still runs. A pid left by
// a holder that died (a zombie too) or a record half written counts as none.
std::optional<int> holderOf(const std::string& lockFile) {
  const auto text = platform::readFile(lockFile, 64);
  if (!text) return std::nullopt;
  const auto pid = listing::decimalInt32(text::trimWhiteSpaceAndNewlines(*text));
  if (!pid || *pid <= 0 || !platform::runningProcessStartTime(*pid)) return std::nullopt;
  return *pid;
}

}  // namespace

void InstanceClaim::Held::withdrawRecord() { (void)lock.replaceRecord(""); }

InstanceClaim::Result InstanceClaim::take(const std::string& dataDirectory) {
  if (auto made = platform::createDirectories(dataDirectory, 0700); !made) return Unwritable{describe(made.error())};
  const std::string lockFile = platform::joinPath(dataDirectory, lockName);
  // No wait: a second watcher should say so at once, not after a second.
  auto lock = platform::FileLock::acquire(lockFile, {0, 0.005});
  if (!lock) {
    const auto& failure = lock.error();
    if (failure.step == platform::FileLockFailure::Step::lock && failure.code == EWOULDBLOCK) {
      return HeldBy{holderOf(lockFile)};
    }
    return Unwritable{std::string(failure.step == platform::FileLockFailure::Step::open ? "open" : "flock") + ": " +
                      std::strerror(failure.code)};
  }
  const std::string pid = std::to_string(platform::currentProcessID()) + "\n";
  if (auto recorded = lock.value().replaceRecord(pid); !recorded) return Unwritable{describe(recorded.error())};
  if (auto written = platform::writeFileAtomically(platform::joinPath(dataDirectory, pidName), pid, 0600); !written) {
    return Unwritable{describe(written.error())};
  }
  return Held{std::move(lock.value())};
}

}  // namespace vessamire::watch
