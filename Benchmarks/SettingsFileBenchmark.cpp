// Edits of a 1 MiB settings file: an insertion and a removal, in memory
// through JSONTextEditor and on disk through ClaudeSettingsFile (read,
// parse, edit, backup kept, atomic write with fsync). Every iteration makes
// one insertion and the removal that undoes it; the "edits" rate counts
// both, so its inverse is the time per edit.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Agents/ClaudeSettingsFile.h"
#include "Agents/JSONTextEditor.h"

namespace vessamire {
namespace {
namespace settingsFileBenchmark {

// Permission rules and hook entries, two-space indented as Claude Code
// writes them, until the text passes 1 MiB.
const std::string& settingsText() {
  static const std::string text = [] {
    std::string allow;
    std::string hooks;
    size_t rule = 0;
    while (allow.size() + hooks.size() < (1u << 20)) {
      if (!allow.empty()) allow += ",\n";
      allow += "      \"Bash(npm run script-" + std::to_string(rule) + ":*)\"";
      if (rule % 8 == 0) {
        if (!hooks.empty()) hooks += ",\n";
        hooks += "      {\n        \"hooks\": [\n          {\n            \"command\": \"/opt/tools/bin/check-" +
                 std::to_string(rule) + " --strict\",\n            \"timeout\": 30,\n            \"type\": \"command\"\n"
                 "          }\n        ],\n        \"matcher\": \"Bash\"\n      }";
      }
      ++rule;
    }
    return "{\n  \"model\": \"opus\",\n  \"permissions\": {\n    \"allow\": [\n" + allow +
           "\n    ]\n  },\n  \"hooks\": {\n    \"PreToolUse\": [\n" + hooks + "\n    ]\n  }\n}\n";
  }();
  return text;
}

const Json& hookEntry() {
  static const Json entry = Json::parse(
      R"({"hooks":[{"command":"/usr/local/bin/lumbra-hook","timeout":86400,"type":"command"}],"matcher":"*"})");
  return entry;
}

void reportEdits(benchmark::State& state) {
  state.counters["edits"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(settingsText().size()) + " bytes");
}

void BM_MakeEditor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(JSONTextEditor::make(settingsText()));
  state.SetLabel(std::to_string(settingsText().size()) + " bytes");
}
BENCHMARK(BM_MakeEditor)->Unit(benchmark::kMillisecond);

// The permission hook's edit: append an entry, then remove it again.
void BM_AppendAndRemoveElement(benchmark::State& state) {
  auto editor = JSONTextEditor::make(settingsText());
  const JSONTextEditor::Path path{JSONTextEditor::Key{"hooks"}, JSONTextEditor::Key{"PreToolUse"}};
  const auto count = Json::parse(editor->text())["hooks"]["PreToolUse"].size();
  for (auto _ : state) {
    if (!editor->append(hookEntry(), path) || !editor->removeElement(static_cast<int64_t>(count), path)) {
      state.SkipWithError("edit refused");
      break;
    }
  }
  reportEdits(state);
}
BENCHMARK(BM_AppendAndRemoveElement)->Unit(benchmark::kMillisecond);

// A new member in a new top-level parent, then its removal with the parent.
void BM_SetAndRemoveMember(benchmark::State& state) {
  auto editor = JSONTextEditor::make(settingsText());
  for (auto _ : state) {
    if (!editor->set("PermissionRequest", Json::array({hookEntry()}), "statusHooks") ||
        !editor->remove("PermissionRequest", "statusHooks")) {
      state.SkipWithError("edit refused");
      break;
    }
  }
  reportEdits(state);
}
BENCHMARK(BM_SetAndRemoveMember)->Unit(benchmark::kMillisecond);

// The whole path of an installer: each edit reads, parses, edits and
// replaces the file on disk.
void BM_FileInsertAndRemove(benchmark::State& state) {
  const auto directory = std::filesystem::temp_directory_path() /
                         ("vessamire-settings-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(directory);
  const std::string path = (directory / "settings.json").string();
  std::ofstream(path, std::ios::binary) << settingsText();
  ClaudeSettingsFile file(path);
  const JSONTextEditor::Path hooks{JSONTextEditor::Key{"hooks"}, JSONTextEditor::Key{"PreToolUse"}};
  const auto count = static_cast<int64_t>(Json::parse(settingsText())["hooks"]["PreToolUse"].size());
  for (auto _ : state) {
    const auto inserted = file.edit([&](JSONTextEditor& editor) { return editor.append(hookEntry(), hooks); });
    const auto removed = file.edit([&](JSONTextEditor& editor) { return editor.removeElement(count, hooks); });
    if (!inserted || !removed) {
      state.SkipWithError("edit failed");
      break;
    }
  }
  reportEdits(state);
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_FileInsertAndRemove)->Unit(benchmark::kMillisecond);

}  // namespace settingsFileBenchmark
}  // namespace
}  // namespace vessamire
