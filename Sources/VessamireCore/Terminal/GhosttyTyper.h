// Types a reply step into Ghostty: one AppleScript lists Ghostty's
// terminals (id and working directory), GhosttyMatcher picks the agent's,
// and a second script has Ghostty perform a "text:" action on it with the
// step's characters spelled as \u{...} escapes. Every call lists afresh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Terminal/AppleScriptRunner.h"
#include "Terminal/GhosttyMatcher.h"
#include "Terminal/TerminalTyper.h"

namespace vessamire {

class GhosttyTyper final : public TerminalTyper {
 public:
  // No arguments. Prints "ok", a line feed, then "<id>\t<directory>\n" per terminal.
  static const std::string_view listingScript;
  // argv: a terminal id, an action. Prints "ok", "missing" or "refused".
  static const std::string_view actionScript;

  GhosttyTyper(AppleScriptRunner script, ResolvePath resolvingPath)
      : script_(std::move(script)), resolve_(std::move(resolvingPath)) {}

  // An empty step succeeds without running anything. A seat that is not a
  // Ghostty seat still costs one listing before it is refused.
  [[nodiscard]] Expected<TypedStep, TerminalTypingError> send(const ReplyStep& step, const TerminalSeat& seat,
                                                          const ProcessTable& table) const override;

  // The terminals of the listing script's output, in order. Empty lines are
  // dropped; the first line must be "ok" (else refused without a code);
  // a line splits at its first tab; lines without a tab or whose id fails
  // isSafeIdentifier are skipped.
  [[nodiscard]] static Expected<std::vector<GhosttyTerminal>, TerminalTypingError> terminals(std::string_view listing);

  // "text:" and, per Unicode scalar, "\u{" lower-case hex "}": "a\r" gives
  // "text:\u{61}\u{d}".
  static std::string action(std::string_view typing);

 private:
  AppleScriptRunner script_;
  ResolvePath resolve_;
};

}  // namespace vessamire
