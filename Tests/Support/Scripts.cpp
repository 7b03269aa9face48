/*
 * Makes executable shell scripts and follows processes by pid through /proc. awaitEnd polls
 * isRunning against a steady clock deadline, and leadingPID turns text into a pid those two can
 * take.
 */
#include "Scripts.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Patience.h"
#include "SpawnedProcess.h"

namespace vessamire::testing {

std::string writeScript(const TemporaryDirectory& directory, std::string_view name, std::string_view body) {
  const std::string path = directory.write(name, "#!/bin/sh\n" + std::string(body));
  changeMode(path, 0755);
  return path;
}

bool isRunning(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream contents;
  contents << stat.rdbuf();
  const std::string text = contents.str();
  // The command name sits in parentheses and may itself hold spaces or ')', so the last ')'
  // counts: in "7 (a) b) S 1" it is at 7 and the state 'S' at 9.
  const size_t close = text.rfind(')');
  if (!stat || close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

bool awaitEnd(int pid) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (isRunning(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<int> leadingPID(std::string_view text) {
  int pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // Parsing stops at the first non-digit, so "412\n" gives 412, while a leading space gives none.
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace vessamire::testing
