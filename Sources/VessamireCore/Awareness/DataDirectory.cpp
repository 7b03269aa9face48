/*
 * Picks the data directory from the environment and home it is handed: the override wins, then the
 * XDG data folder, then the default under home. It neither creates the folder nor checks that it
 * exists.
 */
#include "Awareness/DataDirectory.h"

#include "Platform/Files.h"

namespace vessamire::RoomSnapshotFile {

namespace {
std::string applicationSupportDirectory(const Environment& environment, const std::string& home) {
  if (auto data = nonEmptyValue(environment, "XDG_DATA_HOME"); data && data->front() == '/') return *data;
  return platform::joinPath(platform::joinPath(home, ".local"), "share");
}
}  // namespace

std::string directory(const Environment& environment, const std::string& home) {
  if (auto chosen = nonEmptyValue(environment, std::string(directoryVariable))) return *chosen;
  return platform::joinPath(applicationSupportDirectory(environment, home), "Vessamire");
}

}  // namespace vessamire::RoomSnapshotFile
