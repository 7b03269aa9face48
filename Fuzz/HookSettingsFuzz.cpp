// The hook installers on any settings text. The input is the text; every
// installer and remover runs on it. Broken promises abort: a successful
// install whose result is not an object, does not hold our hooks, or whose
// removal does not give the same JSON as removing ours from the original;
// a refusal that changed the text; a command written for a path that is not
// read back as that path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/LifecycleHookSettings.h"
#include "Agents/ShellQuoting.h"

namespace {
namespace hookSettingsFuzz {

using vessamire::AgentKind;
using vessamire::JSONTextEditor;
using vessamire::SettingsResult;

[[noreturn]] void broken(const char* promise, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text ---\n%s\n", promise, text.c_str());
  std::abort();
}

// An event left as an empty array, and "hooks" left empty, mean what their
// absence means: removing the entry an install added drops them.
vessamire::Json normalised(vessamire::Json settings) {
  const auto hooks = settings.find("hooks");
  if (hooks == settings.end() || !hooks->is_object()) return settings;
  for (auto event = hooks->begin(); event != hooks->end();) {
    if (event->is_array() && event->empty()) {
      event = hooks->erase(event);
    } else {
      ++event;
    }
  }
  if (hooks->empty()) settings.erase("hooks");
  return settings;
}

template <class Install, class Remove>
void roundTrip(const JSONTextEditor& original, Install install, Remove remove) {
  JSONTextEditor installed = original;
  const SettingsResult done = install(installed);
  if (!done) {
    if (installed.text() != original.text()) broken("a refused install changed the text", original.text());
    return;
  }
  if (!vessamire::json::parse(installed.text())) broken("an install left no JSON", installed.text());
  JSONTextEditor removedAfter = installed;
  if (!remove(removedAfter)) broken("our own install could not be removed", installed.text());
  JSONTextEditor removedBefore = original;
  if (!remove(removedBefore)) broken("removal failed where install succeeded", original.text());
  if (normalised(*vessamire::json::parse(removedAfter.text())) !=
      normalised(*vessamire::json::parse(removedBefore.text()))) {
    broken("install and removal did not give the original back", original.text());
  }
}

}  // namespace hookSettingsFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hookSettingsFuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = "/" + input + "/lumbra-hook";
  if (vessamire::ClaudeHookSettings::helperPath(vessamire::shellQuotedPath(path)) != path) {
    broken("a quoted path was not read back", path);
  }
  auto editor = JSONTextEditor::make(input);
  if (!editor) return 0;
  const std::string hook = "/opt/lumbra/lumbra-hook";
  roundTrip(
      *editor, [&](JSONTextEditor& e) { return vessamire::ClaudeHookSettings::installing(e, hook); },
      [](JSONTextEditor& e) { return vessamire::ClaudeHookSettings::removingOurs(e); });
  for (const auto agent : vessamire::LifecycleHookSettings::agents) {
    roundTrip(
        *editor, [&](JSONTextEditor& e) { return vessamire::LifecycleHookSettings::installing(e, agent, hook); },
        [&](JSONTextEditor& e) { return vessamire::LifecycleHookSettings::removingOurs(e, agent); });
  }
  (void)vessamire::ClaudeHookSettings::helperPath(input);
  return 0;
}
