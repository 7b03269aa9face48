// lumbra-watch --demo: the watch as it runs, over a recorded Claude Code
// session played at its own pace into a stage of its own (DemoStage), so
// a newcomer sees a session work, wait for an answer (its question, its
// options, the notice) and go idle in about half a minute without any
// agent running. The table stays until the user quits; JSON lines end once
// the recording is played and the session shows its last line (or, should
// that never come, 10 seconds after the last line), so the lines can be
// piped to a script that ends. The stage is removed on every way out.
#pragma once

#include "Foundation/Environment.h"
#include "WatchHost.h"

namespace vessamire::watch {

// The exit status: the watch's own, 1 when the stage cannot be made.
int watchDemo(WatchOptions options, const Environment& environment);

}  // namespace vessamire::watch
