// Shared pieces of the lumbra-mcp tests: where the built program is, the
// environment it runs in (a temporary home and data directory), request
// lines, and the usage text.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace vessamire::testing {

inline std::string mcpProgram() {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return std::string(build && *build ? build : ".") + "/lumbra-mcp";
}

inline std::map<std::string, std::string> mcpEnvironment(const std::string& home, const std::string& dataDirectory) {
  std::map<std::string, std::string> environment{{"HOME", home}, {"VESSAMIRE_DATA_DIR", dataDirectory}};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

inline std::string mcpRequest(int id, const std::string& method, const std::string& params = "{}") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","params":)" + params +
         "}\n";
}

inline const std::string mcpUsage =
    "lumbra-mcp: an MCP server on stdio for Lumbra; it takes no arguments. Add it to an agent from Lumbra's "
    "Settings.\n";

inline const std::string mcpParseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

}  // namespace vessamire::testing
