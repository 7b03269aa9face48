#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/ClaudeSettingsFile.h"
#include "Agents/LifecycleHookSettings.h"
#include "SpawnedProcess.h"
#include "Stats/ClaudeUsageInstallation.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace settingsWritersRaceTests {

using testing::TemporaryDirectory;

const std::string helper = "/opt/lumbra/bin/lumbra-hook";
const std::string executable = "/opt/lumbra/bin/lumbra";

template <class E>
bool isTrue(const Expected<bool, E>& answer) {
  return answer.hasValue() && *answer;
}

// One program changing the shared file, and whether its change is there.
struct Writer {
  std::string name;
  std::function<bool()> write;
  std::function<bool()> landed;
};

// Installers started at the same moment in processes of their own, as
// separate programs would be, many times over: each reports success only
// when its change is in the file afterwards, and the user's own member
// survives every one of them.
void race(const std::string& file, const std::string& original,
          const std::function<std::vector<Writer>(const TemporaryDirectory&)>& writersIn) {
  constexpr int trials = 10;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE(trial);
    TemporaryDirectory dir;
    const std::string path = dir.write(file, original);
    const std::vector<Writer> writers = writersIn(dir);
    testing::StartingGun gun;
    std::vector<int> children;
    for (const Writer& writer : writers) {
      children.push_back(testing::forkRunning([&] {
        gun.await();
        return writer.write() ? 0 : 1;
      }));
    }
    gun.fire();
    for (size_t at = 0; at < writers.size(); ++at) {
      SCOPED_TRACE(writers[at].name);
      const int status = testing::reap(children[at]);
      // With fewer rivals than tries, every change lands.
      EXPECT_EQ(status, 0);
      if (status == 0) {
        EXPECT_TRUE(writers[at].landed());
      }
    }
    const auto settings = ClaudeSettingsFile(path).read();
    ASSERT_TRUE(settings.hasValue());
    EXPECT_EQ(settings->value("model", ""), "opus");
  }
}

TEST(SettingsWriters, ClaudeInstallersRacingOnOneSettingsFileAllLand) {
  race(".claude/settings.json", "{\n  \"model\": \"opus\"\n}\n", [](const TemporaryDirectory& dir) {
    const std::string settings = dir / ".claude/settings.json";
    const LifecycleHookSettings lifecycle(settings, AgentKind::claudeCode);
    const ClaudeHookSettings permission(settings);
    const ClaudeUsageInstallation statusLine(settings, dir / "capture");
    return std::vector<Writer>{
        {"lifecycle hooks", [=] { return lifecycle.install(helper).hasValue(); },
         [=] { return isTrue(lifecycle.isInstalled()); }},
        {"permission hook", [=] { return permission.install(helper).hasValue(); },
         [=] {
           const auto state = permission.state();
           return state && *state == ClaudeHookSettings::State{ClaudeHookSettings::Installed{helper}};
         }},
        {"status line capture", [=] { return statusLine.install(executable).hasValue(); },
         [=] { return isTrue(statusLine.isInstalled()); }},
    };
  });
}

TEST(SettingsWriters, CodexHooksAndAnotherInstallerRacingOnOneFileBothLand) {
  race(".codex/hooks.json", "{\"model\": \"opus\"}", [](const TemporaryDirectory& dir) {
    const std::string hooks = dir / ".codex/hooks.json";
    const LifecycleHookSettings lifecycle(hooks, AgentKind::codex);
    const ClaudeSettingsFile file(hooks);
    return std::vector<Writer>{
        {"lifecycle hooks", [=] { return lifecycle.install(helper).hasValue(); },
         [=] { return isTrue(lifecycle.isInstalled()); }},
        {"another installer",
         [=] { return file.edit([](JSONTextEditor& editor) { return editor.set("enabled", true, "otherTool"); })
                          .hasValue(); },
         [=] {
           const auto settings = file.read();
           return settings && settings->contains("otherTool") && settings->at("otherTool").value("enabled", false);
         }},
    };
  });
}

}  // namespace settingsWritersRaceTests
}  // namespace
}  // namespace vessamire
