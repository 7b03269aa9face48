/*
 * Builds the exact text of the include file from the credential and uses that text as the test of
 * ownership. Preparing and removing both look at the path first and then ask `isPrepared` whether
 * the content matches, and they refuse to touch a file that does not. No result is remembered
 * between calls, so each one judges the file as it is on disk.
 */
#include "Terminal/KittyFocusInstallation.h"

#include <cerrno>

#include "Platform/FileCreation.h"
#include "Platform/FileStatus.h"

namespace vessamire {

namespace {

constexpr size_t credentialLength = 64;

// Uppercase A to F is refused as well, because ownership is decided by comparing bytes and one
// credential must have one spelling.
bool isLowercaseHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Something at the path, links followed: a dangling link counts as nothing.
bool somethingAt(const std::string& path) { return FileStatus::of(path, /*followingLinks=*/true).has_value(); }

}  // namespace

std::string_view errorDescription(KittyFocusInstallation::Failure failure) {
  using Failure = KittyFocusInstallation::Failure;
  switch (failure) {
    case Failure::invalidCredential: return "The Kitty credential is invalid. Generate a new credential in Lumbra.";
    case Failure::changedFile:
      return "lumbra.conf contains other settings. Keep that file and choose a separate Kitty configuration directory.";
    case Failure::couldNotCreate:
      return "Could not create lumbra.conf. Check the Kitty configuration directory's permissions.";
  }
  // Only a value outside the enumerators gets here; leaving out a default case lets compilers warn
  // when a new failure has no message.
  return "";
}

std::string KittyFocusInstallation::file() const { return platform::joinPath(directory_, fileName); }

Expected<std::string, KittyFocusInstallation::Error> KittyFocusInstallation::contents(std::string_view credential) {
  if (credential.size() != credentialLength) return Error{Failure::invalidCredential};
  // Digits and a to f cannot close the quoted password or start a new line, so the credential fits
  // into the configuration text without escaping.
  for (const char c : credential) {
    if (!isLowercaseHex(c)) return Error{Failure::invalidCredential};
  }
  // Changing any byte here makes files written earlier compare as foreign, after which `prepare`
  // and `remove` answer `changedFile` for them.
  return "allow_remote_control password\n"
         "remote_control_password \"" +
         std::string(credential) +
         "\" focus-window\n"
         "listen_on unix:/tmp/kitty-lumbra-{kitty_pid}\n";
}

Expected<bool, KittyFocusInstallation::Error> KittyFocusInstallation::isPrepared(std::string_view credential) const {
  const auto expected = contents(credential);
  if (!expected) return expected.error();
  const std::string path = file();
  // (An lstat failure other than "nothing there" also reads as nothing.)
  const auto status = FileStatus::of(path, /*followingLinks=*/false);
  if (!status) return false;
  // Comparing kind and size first settles most mismatches without opening the file, and the read
  // below can then be limited to the expected size.
  if (status->kind != FileStatus::Kind::file || status->size != expected->size()) return false;
  const auto bytes = platform::readFile(path, expected->size());
  // EIO stands in when errno is zero, so the reported failure never carries the number that means
  // success.
  if (!bytes) return Error{platform::SystemFailure{"read", errno != 0 ? errno : EIO}};
  return *bytes == *expected;
}

Expected<KittyFocusInstallation::Done, KittyFocusInstallation::Error> KittyFocusInstallation::prepare(
    std::string_view credential) const {
  const auto expected = contents(credential);
  if (!expected) return expected.error();
  const std::string path = file();
  // This check follows links while `isPrepared` does not: a link to an identical file enters this
  // branch and ends as `changedFile`, whereas a dangling link goes on to the creation below.
  if (somethingAt(path)) {
    const auto prepared = isPrepared(credential);
    if (!prepared) return prepared.error();
    if (!*prepared) return Error{Failure::changedFile};
    if (auto moded = platform::setPermissions(path, fileMode); !moded) return Error{moded.error()};
    return Done{};
  }
  if (auto made = platform::createDirectories(directory_, 0755); !made) return Error{made.error()};
  // Exclusive creation covers the time since the check above: a file that appeared meanwhile makes
  // the call fail instead of being overwritten.
  if (auto created = platform::createFileExclusively(path, *expected, fileMode); !created) {
    if (created.error().call == "open") return Error{Failure::couldNotCreate};
    return Error{created.error()};
  }
  return Done{};
}

Expected<KittyFocusInstallation::Done, KittyFocusInstallation::Error> KittyFocusInstallation::remove(
    std::string_view credential) const {
  const std::string path = file();
  if (!somethingAt(path)) return Done{};
  const auto prepared = isPrepared(credential);
  if (!prepared) return prepared.error();
  if (!*prepared) return Error{Failure::changedFile};
  if (auto removed = platform::removeFile(path); !removed) return Error{removed.error()};
  return Done{};
}

}  // namespace vessamire
