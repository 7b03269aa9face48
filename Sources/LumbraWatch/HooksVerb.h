// `lumbra-watch hooks status|install|uninstall claude|codex`: the hooks
// section of the app's Settings as a command. For Claude Code it covers the
// permission hook and the lifecycle hooks in its user "settings.json"; for
// Codex the lifecycle hooks in its "hooks.json" and whether Codex's own
// review trusts them. Installs point at the lumbra-hook beside this
// program. Edits keep every byte that is not ours and make the installers'
// backup; a file that is not a JSON object is refused (status 1, the file
// untouched). It takes no lock of a running watch.
#pragma once

#include "Verbs.h"

namespace vessamire::watch {

const Verb& hooksVerb();

}  // namespace vessamire::watch
