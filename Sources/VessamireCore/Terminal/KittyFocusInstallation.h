// kitty's include file "lumbra.conf", which lets the app focus a kitty
// window by remote control: remote control for password holders only, the
// app's password good for focusing a window and nothing else, and a socket
// of its own for each kitty instance. The file is written, checked and
// removed only when it is byte for byte ours: a file the user wrote or
// changed, a link or a directory in its place is never overwritten nor
// deleted. The password (64 lowercase hexadecimal digits) is the app's and
// is handed to every operation; nothing here keeps it.
//
//   KittyFocusInstallation kitty(home + "/.config/kitty");
//   if (auto done = kitty.prepare(credential); !done) show(errorDescription(done.error()));
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire {

class KittyFocusInstallation {
 public:
  enum class Failure { invalidCredential, changedFile, couldNotCreate };
  // A failure of ours, or the file system's (the failing call and errno).
  using Error = std::variant<Failure, platform::SystemFailure>;
  struct Done {};

  static constexpr std::string_view include = "include lumbra.conf";
  static constexpr std::string_view fileName = "lumbra.conf";
  static constexpr unsigned fileMode = 0600;

  explicit KittyFocusInstallation(std::string directory) : directory_(std::move(directory)) {}
  const std::string& directory() const { return directory_; }
  std::string file() const;

  // The file's three lines for `credential`; `invalidCredential` unless it
  // is exactly 64 characters of 0-9 and a-f.
  [[nodiscard]] static Expected<std::string, Error> contents(std::string_view credential);

  // True when a regular file (not a link) holds exactly our contents.
  [[nodiscard]] Expected<bool, Error> isPrepared(std::string_view credential) const;
  // Creates the file (and its directory), or confirms ours and resets its
  // mode to 0600. Anything else in its place: `changedFile`; creation that
  // loses to anything appearing there (a dangling link too): `couldNotCreate`.
  [[nodiscard]] Expected<Done, Error> prepare(std::string_view credential) const;
  // Deletes the file when it is exactly ours; nothing there is success
  // (the credential is then not checked); anything else: `changedFile`.
  [[nodiscard]] Expected<Done, Error> remove(std::string_view credential) const;

 private:
  std::string directory_;
};

std::string_view errorDescription(KittyFocusInstallation::Failure failure);

}  // namespace vessamire
