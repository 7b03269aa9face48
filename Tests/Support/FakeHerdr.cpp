/*
 * Plays the herdr program with a shell script that shares a directory with the test: answer and
 * pause write the fixture files the script looks up, and calls parses the record it leaves behind.
 * Each run reads the fixtures afresh, so an answer can be changed between two commands.
 */
#include "FakeHerdr.h"

#include <fstream>
#include <sstream>

#include "Scripts.h"

namespace vessamire::testing {

namespace {

// Arguments are written ended by US (0x1F) and each call ended by RS
// (0x1E), so texts holding newlines are recorded whole.
constexpr std::string_view body = R"SH(dir=$(dirname "$0")
for argument in "$@"; do printf '%s\037' "$argument" >> "$dir/calls"; done
printf '\036' >> "$dir/calls"
key="$1-$2"
if [ "$2" = process-info ]; then key="$key-$4"; fi
if [ -f "$dir/fixtures/$key.pause" ]; then sleep "$(cat "$dir/fixtures/$key.pause")"; fi
if [ -f "$dir/fixtures/$key.out" ]; then cat "$dir/fixtures/$key.out"; fi
if [ -f "$dir/fixtures/$key.status" ]; then exit "$(cat "$dir/fixtures/$key.status")"; fi
exit 0
)SH";

}  // namespace

// directory_ is declared before program_ and so exists when the script is written into it.
FakeHerdr::FakeHerdr() : program_(writeScript(directory_, "herdr", body)) {}

void FakeHerdr::answer(std::string_view key, std::string_view output, int status) const {
  const std::string name = "fixtures/" + std::string(key);
  directory_.write(name + ".out", output);
  directory_.write(name + ".status", std::to_string(status));
}

void FakeHerdr::pause(std::string_view key, double seconds) const {
  directory_.write("fixtures/" + std::string(key) + ".pause", std::to_string(seconds));
}

// Before the first call there is no record file, and the result is empty.
std::vector<std::vector<std::string>> FakeHerdr::calls() const {
  std::ifstream file(directory_ / "calls", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> current;
  std::string argument;
  // The bytes agent, US, list, US, RS become one call {"agent", "list"}. Since US ends an argument
  // and does not separate two, an empty argument is kept.
  for (const char byte : content.str()) {
    if (byte == '\x1f') {
      current.push_back(std::move(argument));
      argument.clear();
    } else if (byte == '\x1e') {
      calls.push_back(std::move(current));
      current.clear();
    } else {
      argument.push_back(byte);
    }
  }
  return calls;
}

}  // namespace vessamire::testing
