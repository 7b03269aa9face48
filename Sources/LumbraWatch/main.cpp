/*
 * Passes the command-line arguments, without the program name, and the environment to `run`, then
 * exits with its status.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Home.h"
#include "WatchCommand.h"

int main(int argc, char** argv) {
  int status = 0;
  {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = vessamire::watch::run(arguments, vessamire::platform::processEnvironment(),
                                   argc > 0 && argv[0] ? argv[0] : "lumbra-watch");
  }
  // `std::exit` does not destroy locals, so the inner block has already released the arguments.
  std::exit(status);
}
