/*
 * Passes the whole command line, argv[0] included, to run and exits with its status.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "MCPCommand.h"

int main(int argc, char** argv) {
  int status = 0;
  {
    const std::vector<std::string> commandLine(argv, argv + argc);
    status = vessamire::mcp::run(commandLine);
  }
  std::exit(status);
}
