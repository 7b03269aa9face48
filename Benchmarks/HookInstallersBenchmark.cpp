// The hook installers in memory on a settings text of about 140 KB with
// many hooks of other programs under the events ours join: the lifecycle
// install (a removal pass and eight appends, each re-reading the text), its
// removal, and the permission hook's install. Then the reading of a large
// `mcp get` answer and of a long failure output.
#include <benchmark/benchmark.h>

#include <string>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/LifecycleHookSettings.h"
#include "Awareness/AgentCLI.h"

namespace vessamire {
namespace {
namespace hookInstallersBenchmark {

// Times edits to a large Claude settings text and the reading of long command line output, all in
// memory. The three hook benchmarks share one generated text, parse it once, and work on a new
// copy of the editor each round, because installing and removing change the editor they are given.
// The copy is part of the measured time. The last two benchmarks build a long answer and a long
// error text and give them to AgentCLI.
const std::string hook = "/usr/local/bin/lumbra-hook";

// The text is built on the first call and kept in a static, so later calls return the same string
// at no further cost.
const std::string& settingsText() {
  static const std::string text = [] {
    std::string events;
    // Takes the event names from the installer itself, so the foreign hooks stand in the very
    // lists it has to edit, 150 in each.
    for (const auto event : LifecycleHookSettings::events(AgentKind::claudeCode)) {
      std::string entries;
      for (int i = 0; i < 150; ++i) {
        // Puts the comma before every entry but the first, since JSON allows none after the last.
        if (!entries.empty()) entries += ",\n";
        entries += "      {\"matcher\": \"Bash\", \"hooks\": [{\"type\": \"command\", \"command\": \"/opt/tools/check-" +
                   std::to_string(i) + " --strict\", \"timeout\": 30}]}";
      }
      if (!events.empty()) events += ",\n";
      events += "    \"" + std::string(event) + "\": [\n" + entries + "\n    ]";
    }
    return "{\n  \"model\": \"opus\",\n  \"hooks\": {\n" + events + "\n  }\n}\n";
  }();
  return text;
}

void label(benchmark::State& state) { state.SetLabel(std::to_string(settingsText().size()) + " bytes"); }

void BM_LifecycleInstall(benchmark::State& state) {
  const auto editor = *JSONTextEditor::make(settingsText());
  for (auto _ : state) {
    auto copy = editor;
    benchmark::DoNotOptimize(LifecycleHookSettings::installing(copy, AgentKind::claudeCode, hook));
  }
  label(state);
}
BENCHMARK(BM_LifecycleInstall)->Unit(benchmark::kMillisecond);

void BM_LifecycleRemoval(benchmark::State& state) {
  // Our hooks are installed once before timing, so that every removal has something to take out.
  auto installed = *JSONTextEditor::make(settingsText());
  (void)LifecycleHookSettings::installing(installed, AgentKind::claudeCode, hook);
  for (auto _ : state) {
    // Without a new copy, the second round would find the hooks already gone.
    auto copy = installed;
    benchmark::DoNotOptimize(LifecycleHookSettings::removingOurs(copy, AgentKind::claudeCode));
  }
  label(state);
}
BENCHMARK(BM_LifecycleRemoval)->Unit(benchmark::kMillisecond);

void BM_PermissionInstall(benchmark::State& state) {
  const auto editor = *JSONTextEditor::make(settingsText());
  for (auto _ : state) {
    auto copy = editor;
    benchmark::DoNotOptimize(ClaudeHookSettings::installing(copy, hook));
  }
  label(state);
}
BENCHMARK(BM_PermissionInstall)->Unit(benchmark::kMillisecond);

void BM_ReadLargeGetAnswer(benchmark::State& state) {
  // The command here is the same path that is passed to state below, so the answer describes a
  // server at the expected place. The 5000 env entries are bulk to parse.
  std::string output = "{\"name\":\"lumbra\",\"transport\":{\"command\":\"/opt/tools/lumbra-mcp\",\"env\":{";
  for (int i = 0; i < 5000; ++i) {
    output.append(i ? "," : "").append("\"K").append(std::to_string(i)).append("\":\"value\"");
  }
  output += "}}}\n";
  const auto cli = *AgentCLI::cli(AgentKind::codex);
  const AgentCLIOutput answer{0, output, ""};
  for (auto _ : state) benchmark::DoNotOptimize(cli.state(answer, "/opt/tools/lumbra-mcp", "/home/u"));
  state.SetLabel(std::to_string(output.size()) + " bytes");
}
BENCHMARK(BM_ReadLargeGetAnswer)->Unit(benchmark::kMicrosecond);

void BM_ReasonOfLongFailure(benchmark::State& state) {
  std::string error;
  // Each line is an erase-line sequence and white space, ten bytes with nothing to show. The 2000
  // of them stand before the one line with words, so finding a reason means getting past 20,000
  // bytes first.
  for (int i = 0; i < 2000; ++i) error += "\x1B[2K   \t\r\n";
  // The message is wrapped in colour codes and is over 4000 characters long, so both stripping and
  // a very long line are exercised.
  error += "\x1B[31mError: " + std::string(4000, 'x') + "\x1B[0m\n";
  const AgentCLIOutput output{1, "", error};
  for (auto _ : state) benchmark::DoNotOptimize(AgentCLI::reason(output));
  state.SetLabel(std::to_string(error.size()) + " bytes");
}
BENCHMARK(BM_ReasonOfLongFailure)->Unit(benchmark::kMicrosecond);

}  // namespace hookInstallersBenchmark
}  // namespace
}  // namespace vessamire
