/*
 * Operations on a pane turn it and their input into one argument list, send that through `run`,
 * and reduce the outcome to a value or a MultiplexerError. Listing is the exception: its first
 * answer yields the panes, and a further command for each one fills in process identifiers. The
 * members are set at construction and the operations here are const, so they need no particular
 * order of calls.
 */
#include "Terminal/HerdrMultiplexer.h"

#include <algorithm>

#include "Terminal/SafeIdentifier.h"

namespace vessamire {

const HerdrMultiplexer::Limits HerdrMultiplexer::Limits::standard{};

namespace {

// Whatever is neither a digit nor Enter falls through to "Escape", so a further kind of key needs
// its own branch above the last return.
std::string keyWord(const TerminalKey& key) {
  if (const auto* digit = std::get_if<TerminalKey::Digit>(&key.value)) return std::to_string(digit->number);
  if (std::holds_alternative<TerminalKey::Enter>(key.value)) return "Enter";
  return "Escape";
}

}  // namespace

HerdrMultiplexer::HerdrMultiplexer(std::string executable, std::shared_ptr<const CommandRunner> runner,
                                   std::string id)
    : executable_(std::move(executable)), runner_(std::move(runner)), id_(std::move(id)) {}

Expected<std::string, MultiplexerError> HerdrMultiplexer::run(std::vector<std::string> arguments) const {
  // The reader goes along so that the error of a refused command can carry herdr's own code beside
  // the exit status.
  return runner_->succeed(executable_, arguments, [](std::string_view output) { return refusalCode(output); });
}

Expected<std::vector<HostedPane>, MultiplexerError> HerdrMultiplexer::panes() const {
  auto list = run({"agent", "list"});
  if (!list) return list.error();
  auto panes = panesFromAgentList(*list, id_);
  if (!panes) return panes.error();
  for (auto& pane : *panes) {
    // The listing left out panes that fail the guard.
    const auto info = run({"pane", "process-info", "--pane", pane.paneID});
    if (!info) continue;
    auto processes = processesFromProcessInfo(*info);
    if (!processes) continue;
    pane.rootPID = processes->shellPID;
    // Assigning engages the optional even for an empty vector: a readable answer without
    // foreground processes leaves an empty list, not an absent one.
    pane.foregroundPIDs = std::move(processes->foregroundPIDs);
  }
  return panes;
}

Expected<Performed, MultiplexerError> HerdrMultiplexer::focus(const HostedPane& pane) const {
  if (!isSafeIdentifier(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  if (auto focused = run({"agent", "focus", pane.paneID}); !focused) return focused.error();
  return Performed{};
}

Expected<Performed, MultiplexerError> HerdrMultiplexer::sendText(const std::string& text,
                                                                 const HostedPane& pane) const {
  // This comes before the identifier guard, so an empty text succeeds whatever the pane's
  // identifier is.
  if (text.empty()) return Performed{};
  if (!isSafeIdentifier(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  if (text.front() == '-') return MultiplexerError::unsafeText();
  if (auto sent = run({"pane", "send-text", pane.paneID, text}); !sent) return sent.error();
  return Performed{};
}

Expected<Performed, MultiplexerError> HerdrMultiplexer::send(const std::vector<TerminalKey>& keys,
                                                             const HostedPane& pane) const {
  if (keys.empty()) return Performed{};
  if (!isSafeIdentifier(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  std::vector<std::string> arguments{"pane", "send-keys", pane.paneID};
  // Keys keep their order within the single command: digit 1 then Enter ends the arguments with
  // "1", "Enter".
  for (const auto& key : keys) arguments.push_back(keyWord(key));
  if (auto sent = run(std::move(arguments)); !sent) return sent.error();
  return Performed{};
}

Expected<std::string, MultiplexerError> HerdrMultiplexer::visibleText(const HostedPane& pane, int lines) const {
  if (!isSafeIdentifier(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  // Out-of-range requests are adjusted, not refused: 0 becomes 1, 500 becomes 200, and 50 stays.
  const int wanted = std::clamp(lines, Limits::standard.fewestLines, Limits::standard.mostLines);
  auto read = run({"pane", "read", pane.paneID, "--source", "visible", "--lines", std::to_string(wanted), "--format",
                   "text"});
  if (!read) return read.error();
  return textFromPaneRead(*read);
}

}  // namespace vessamire
