// Where the `herdr` program is: the folders of PATH (empty parts dropped),
// then /opt/homebrew/bin, /usr/local/bin and /usr/bin; the first "herdr"
// among them that is a regular file (links followed) this user may
// execute. A directory named herdr is passed over. The path is returned as
// formed, so a relative PATH folder gives a relative path.
#pragma once

#include <optional>
#include <string>

namespace vessamire::herdr {

std::optional<std::string> findHerdr(const std::optional<std::string>& searchPath);

}  // namespace vessamire::herdr
