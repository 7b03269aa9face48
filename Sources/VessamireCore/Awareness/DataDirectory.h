// The data directory, where the programs meet: the sockets, the room
// snapshot and the lifecycle reports live in it. It is the path in
// VESSAMIRE_DATA_DIR when that is set and not empty, taken as is (no tilde
// expansion; a relative path stays relative to the current directory),
// else the folder "Vessamire" in the user's Application Support directory:
// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
//
//   auto directory = RoomSnapshotFile::directory(platform::processEnvironment(),
//                                                platform::homeDirectory());
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace vessamire::RoomSnapshotFile {

inline constexpr std::string_view directoryVariable = "VESSAMIRE_DATA_DIR";

// Total: never fails, reads nothing but its arguments.
std::string directory(const Environment& environment, const std::string& home);

}  // namespace vessamire::RoomSnapshotFile
