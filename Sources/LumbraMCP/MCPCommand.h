// lumbra-mcp, the MCP server a coding agent starts for the room. With no
// argument it serves MCP on standard input and output until the input ends
// or a reply cannot be written, answering every line through MCPServer with
// the room tools; "--version" prints its version; "--help" and "-h" print
// the usage on standard error; any other first argument is a usage error.
// While serving it never writes to standard error and always ends with 0.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Awareness/MCPServer.h"

namespace vessamire::mcp {

struct ExitStatus {
  static constexpr int success = 0;
  static constexpr int usage = 64;
};

struct Limits {
  // Bytes asked of standard input per read.
  size_t readChunk = 65'536;
  // Blanks around a line are not held (BoundedLines.h); other white space
  // the server trims (line separators, ideographic spaces) may add this
  // much. The reader holds at most lineLimit + lineSlack bytes of a line
  // and answers a longer one with the parse error without holding it.
  size_t lineSlack = 65'536;
  // Seconds an arrange or tidy request waits for the app.
  double roomSocketTimeout = 5;
  static const Limits standard;
};

// "lumbra-mcp: an MCP server on stdio for Lumbra; ..." with its line feed.
std::string usageText();

// The server of the running program: its version, the room tools, and a
// call closure that reads "room.json" in `dataDirectory` and lumbra-mcp's
// ancestors afresh for each call, and sends arrange and tidy to "room.sock".
MCPServer makeServer(const std::string& version, const std::string& dataDirectory,
                     const Limits& limits = Limits::standard);

// Runs the program for its whole command line (argv[0] first) and returns
// the exit status.
int run(const std::vector<std::string>& commandLine);

// Answers each line of standard input with `server`; returns when the
// input ends, fails, or a reply cannot be written.
void serve(const MCPServer& server, const Limits& limits = Limits::standard);

}  // namespace vessamire::mcp
