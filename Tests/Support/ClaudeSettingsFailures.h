// Which way a settings file edit failed, for tests of the installers that
// edit Claude Code's settings file.
#pragma once

#include <variant>

#include "Agents/ClaudeSettingsFile.h"

namespace vessamire::testing {

// The content was unusable (`unreadable`), not a write that failed.
inline bool isUnreadable(const ClaudeSettingsFile::Error& error) {
  const auto* failure = std::get_if<ClaudeSettingsFile::Failure>(&error);
  return failure && *failure == ClaudeSettingsFile::Failure::unreadable;
}

}  // namespace vessamire::testing
