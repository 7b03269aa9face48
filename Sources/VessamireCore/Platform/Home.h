// The current user's home directory and the process environment: the two
// facts the programs read from the system and hand to the library.
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace vessamire::platform {

// $HOME when it is an absolute path, else the password database's entry for
// the real user id, else "/". Never ends in "/" (except "/" itself).
std::string homeDirectory();
// The same with HOME taken from `environment` instead of this process's.
std::string homeDirectory(const Environment& environment);

// The environment of this process (what `main` passes in).
Environment processEnvironment();

// `path` with the home directory written as "~" ("~/x", or "~" alone).
std::string abbreviatingWithTilde(const std::string& path, const std::string& home);
// The reverse: a leading "~" ("~" alone or "~/x") replaced by `home`; any
// other path (including "~user/x") as it is.
std::string expandingTilde(std::string_view path, const std::string& home);

}  // namespace vessamire::platform
