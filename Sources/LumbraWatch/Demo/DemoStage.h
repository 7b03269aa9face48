// The demo's own little machine: a temporary folder holding a home, its
// agents' folders and a data directory, and the environment that points
// every place the watch reads or writes into it (HOME, the XDG folders,
// VESSAMIRE_DATA_DIR, CLAUDE_CONFIG_DIR, CODEX_HOME, pi's folders; an
// OPENCODE_DB of the user's is dropped), so the user's own sessions, data
// directory and game state are neither read nor touched. The folder goes
// away with the stage.
//
//   auto stage = DemoStage::make(platform::processEnvironment());
//   if (stage) watchAgents(options, (*stage)->environment());
#pragma once

#include <memory>
#include <string>

#include "Foundation/Environment.h"
#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::watch {

class DemoStage {
 public:
  // A stage in a new folder below TMPDIR (else /tmp) of `environment`,
  // whose other values it keeps (the terminal, the display, PATH); the
  // failure when the folder or the transcript's folder cannot be made.
  static Expected<std::unique_ptr<DemoStage>, platform::SystemFailure> make(const Environment& environment);
  ~DemoStage();
  DemoStage(const DemoStage&) = delete;
  DemoStage& operator=(const DemoStage&) = delete;

  const std::string& folder() const { return folder_; }
  const Environment& environment() const { return environment_; }
  // The file the recorded session is written to, where Claude Code keeps it.
  const std::string& transcript() const { return transcript_; }

 private:
  DemoStage(std::string folder, Environment environment, std::string transcript);

  std::string folder_;
  Environment environment_;
  std::string transcript_;
};

}  // namespace vessamire::watch
