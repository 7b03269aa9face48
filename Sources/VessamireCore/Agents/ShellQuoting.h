// How a program path is written into a command line that a shell will run:
// the agents' hook commands and the MCP registration lines. Paths made only
// of characters a shell never interprets stay as they are, so the commands
// read as the user would type them; any other path is single-quoted.
//
//   shellQuotedPath("/opt/tools/lumbra-mcp")  // /opt/tools/lumbra-mcp
//   shellQuotedPath("/tmp/it's")              // '/tmp/it'\''s'
#pragma once

#include <string>
#include <string_view>

namespace vessamire {

// Unchanged when not empty and every byte is one of
// "a-zA-Z0-9/._-+@%:,"; otherwise wrapped in single quotes with each single
// quote inside written as '\''. The empty path becomes ''.
std::string shellQuotedPath(std::string_view path);

}  // namespace vessamire
