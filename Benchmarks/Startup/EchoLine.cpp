// The yardstick of lumbra-mcp's start-up benchmark: the least a C++
// program can do with one line, read it from standard input and write it
// back. Built by mcp-startup.sh with the same compiler and optimisation.
#include <iostream>
#include <string>

int main() {
  std::string line;
  if (std::getline(std::cin, line)) std::cout << line << '\n' << std::flush;
  return 0;
}
