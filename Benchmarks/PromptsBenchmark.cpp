// How long the hook's transcript check takes: the first look over the tail
// of a long transcript, and a later look at a few appended lines. The hook
// asks after every silent 0.2 s, so both should stay far below that.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Prompts/PromptResolution.h"

namespace {
namespace promptsBenchmark {

using vessamire::PromptResolution;

// Writes a synthetic transcript into a temporary directory and times PromptResolution over it. The
// first benchmark makes a new resolution on each pass, so each pass starts from nothing. The
// second keeps one resolution and asks it again after each append.
std::string line(int index) {
  return R"({"type":"assistant","isSidechain":false,"message":{"content":[{"type":"tool_use","id":"toolu_)" +
         std::to_string(index) + R"(","name":"Bash","input":{"command":"ls -la /srv/)" + std::to_string(index) +
         R"("}},{"type":"text","text":")" + std::string(600, 'x') + "\"}]}}\n";
}

struct Transcript {
  std::filesystem::path directory;
  std::string path;
  explicit Transcript(size_t bytes) {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vessamire-bench-XXXXXX").string();
    directory = ::mkdtemp(pattern.data());
    path = (directory / "t.jsonl").string();
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    // Writes whole lines only, so the file ends on a line break, at or just past the wanted size.
    for (int i = 0; written < bytes; ++i) {
      const std::string text = line(i);
      out << text;
      written += text.size();
    }
  }
  ~Transcript() { std::filesystem::remove_all(directory); }
  std::string hookInput() const {
    // The lines hold ls commands, so this make command matches none of them.
    return R"({"transcript_path":")" + path + R"(","tool_name":"Bash","tool_input":{"command":"make"}})";
  }
};

void firstLookAtATenMebibyteTranscript(benchmark::State& state) {
  Transcript transcript(10 * 1024 * 1024);
  for (auto _ : state) {
    auto resolution = PromptResolution::make(transcript.hookInput());
    benchmark::DoNotOptimize(resolution->isResolved());
  }
}
BENCHMARK(firstLookAtATenMebibyteTranscript)->Unit(benchmark::kMillisecond);

void laterLookAtTenAppendedLines(benchmark::State& state) {
  Transcript transcript(1024 * 1024);
  auto resolution = PromptResolution::make(transcript.hookInput());
  // Takes the first look before timing starts, leaving only later looks in the loop.
  benchmark::DoNotOptimize(resolution->isResolved());
  std::string appended;
  for (int i = 0; i < 10; ++i) appended += line(i);
  std::ofstream out(transcript.path, std::ios::binary | std::ios::app);
  for (auto _ : state) {
    out << appended;
    // Without the flush the lines could still sit in the stream's buffer when the file is read.
    // The write itself is part of the measured time.
    out.flush();
    benchmark::DoNotOptimize(resolution->isResolved());
  }
}
BENCHMARK(laterLookAtTenAppendedLines)->Unit(benchmark::kMicrosecond);

}  // namespace promptsBenchmark
}  // namespace
