// Where an agent's program may lie and how it is run: the folders to look
// in (the absolute folders of PATH first, then nine fixed folders where the
// agents' installers put them), the login-shell query that asks the user's
// own shell as a last resort and the reading of its answer, and the PATH
// value the located program runs with (a GUI app's PATH is minimal, yet the
// agents' programs start node, bun and the like by name).
//
//   for (const auto& path : AgentCLILocator::candidates("claude", home, environmentPath)) ...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::AgentCLILocator {

// PATH's absolute folders in order, then the fixed folders; a final "/"
// dropped (except from "/"), each folder once.
std::vector<std::string> directories(const std::string& home, const std::optional<std::string>& environmentPath);

// Each folder of `directories`, "/" and the program name.
std::vector<std::string> candidates(const std::string& executable, const std::string& home,
                                    const std::optional<std::string>& environmentPath);

// "-l", "-i", "-c", "command -v <executable>".
std::vector<std::string> loginShellArguments(const std::string& executable);

// The last line of the shell's output that is an absolute path ending in
// "/<executable>" (aliases and greetings are passed over); else none.
std::optional<std::string> path(std::string_view shellOutput, const std::string& executable);

// The program's folder, the folders of `directories`, then the system's
// folders, each once, joined with ":".
std::string searchPath(const std::string& executablePath, const std::string& home,
                       const std::optional<std::string>& environmentPath);

}  // namespace vessamire::AgentCLILocator
