#include "Demo/DemoStage.h"

#include "Demo/DemoRecording.h"
#include "Platform/TemporaryTrees.h"

namespace vessamire::watch {

DemoStage::DemoStage(std::string folder, Environment environment, std::string transcript)
    : folder_(std::move(folder)), environment_(std::move(environment)), transcript_(std::move(transcript)) {}

DemoStage::~DemoStage() { (void)platform::removeTree(folder_); }

Expected<std::unique_ptr<DemoStage>, platform::SystemFailure> DemoStage::make(const Environment& environment) {
  const std::string parent = nonEmptyValue(environment, "TMPDIR").value_or("/tmp");
  auto folder = platform::makeTemporaryDirectory(parent, "lumbra-watch-demo");
  if (!folder) return folder.error();
  const std::string home = platform::joinPath(*folder, "home");
  Environment staged = environment;
  // Every variable that moves a place the watch or an agent's listener reads.
  for (const char* moved : {"OPENCODE_DB", "PI_CODING_AGENT_SESSION_DIR"}) staged.erase(moved);
  staged["HOME"] = home;
  staged["XDG_DATA_HOME"] = platform::joinPath(home, ".local/share");
  staged["XDG_CONFIG_HOME"] = platform::joinPath(home, ".config");
  staged["XDG_STATE_HOME"] = platform::joinPath(home, ".local/state");
  staged["XDG_CACHE_HOME"] = platform::joinPath(home, ".cache");
  staged["VESSAMIRE_DATA_DIR"] = platform::joinPath(*folder, "data");
  staged["CLAUDE_CONFIG_DIR"] = platform::joinPath(home, ".claude");
  staged["CODEX_HOME"] = platform::joinPath(home, ".codex");
  staged["PI_CODING_AGENT_DIR"] = platform::joinPath(home, ".pi/agent");
  // The stage owns the folder from here on, so a failure below clears it.
  std::unique_ptr<DemoStage> stage(new DemoStage(*folder, std::move(staged), ""));
  const std::string project =
      platform::joinPath(platform::joinPath(stage->environment_["CLAUDE_CONFIG_DIR"], "projects"), demoProjectFolder);
  if (auto made = platform::createDirectories(project, 0700); !made) return made.error();
  // The transcript is there, empty, before the watch first looks: Claude
  // Code too creates it before the session's first line.
  stage->transcript_ = platform::joinPath(project, std::string(demoSession) + ".jsonl");
  if (auto created = platform::appendToFile(stage->transcript_, ""); !created) return created.error();
  return stage;
}

}  // namespace vessamire::watch
