// Socket arguments read from a tmux process's argument vector (the input,
// split at NUL bytes as in /proc/<pid>/cmdline): none or one option, "-L"
// or "-S", with its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/MultiplexerDiscovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start <= input.size()) {
    const size_t end = input.find('\0', start);
    arguments.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const auto socket = vessamire::MultiplexerDiscovery::socketArguments(arguments);
  if (!socket.empty() && (socket.size() != 2 || (socket[0] != "-L" && socket[0] != "-S"))) std::abort();

  vessamire::ProcessTable table;
  for (const int32_t pid : {1, 2}) {
    vessamire::RunningProcess process;
    process.pid = pid;
    process.name = "tmux";
    process.arguments = arguments;
    table.processes.push_back(std::move(process));
  }
  if (vessamire::MultiplexerDiscovery::tmuxSockets(table) != std::vector<std::vector<std::string>>{socket}) std::abort();
  return 0;
}
