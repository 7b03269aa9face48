/*
 * Runs the hook on the arguments after argv[0] and exits with its status.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "HookCommand.h"

int main(int argc, char** argv) {
  int status = 0;
  {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = vessamire::hook::run(arguments);
  }
  std::exit(status);
}
