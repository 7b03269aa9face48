// How long the hook takes to turn its input into the request line it hands
// to the app: a typical permission request, and the largest input it takes
// (4 MiB), whose check of nesting and re-encoding the agent waits through.
#include <benchmark/benchmark.h>

#include <string>

#include "Prompts/PermissionRelay.h"

namespace {
namespace hookRequestBenchmark {

using namespace vessamire;

std::string typicalRequest() {
  std::string text =
      R"({"session_id":"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f","transcript_path":"/home/u/.claude/projects/p/s.jsonl",)"
      R"("cwd":"/home/u/shop","permission_mode":"default","hook_event_name":"PermissionRequest","tool_name":"Edit",)"
      R"("tool_input":{"file_path":"/home/u/shop/src/cart.ts","old_string":")";
  text.append(400, 'a');
  text.append(R"(","new_string":")");
  text.append(400, 'b');
  text.append(R"("},"permission_suggestions":[{"type":"setMode","mode":"acceptEdits","destination":"session"}]})");
  return text;
}

// An array of small objects, as close to 4 MiB as they come.
std::string largestRequest() {
  const std::string element = R"({"path":"/srv/app/file.txt","lines":[1,2,3],"text":"some words here"},)";
  std::string text = "[";
  while (text.size() + element.size() + 1 < PermissionRelay::Limits::standard.inputBytes) text += element;
  text.back() = ']';
  return text;
}

void TypicalRequestLine(benchmark::State& state) {
  const std::string input = typicalRequest();
  for (auto _ : state) benchmark::DoNotOptimize(PermissionRelay::requestLine(input));
}
BENCHMARK(TypicalRequestLine);

void LargestRequestLine(benchmark::State& state) {
  const std::string input = largestRequest();
  for (auto _ : state) benchmark::DoNotOptimize(PermissionRelay::requestLine(input));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(LargestRequestLine)->Unit(benchmark::kMillisecond);

}  // namespace hookRequestBenchmark
}  // namespace
