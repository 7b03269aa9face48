/*
 * Drives one tmux server by building argument lists and handing them to the injected runner. Every
 * command goes through run, which puts the socket arguments in front, so listing, focusing, typing
 * and capturing all reach the same server. The pane ids that panes reads from a listing are what
 * the other operations pass back as targets, and the same check guards them in both directions. A
 * runner error is returned to the caller as it is, and a multi-step operation stops there without
 * undoing the steps already done.
 */
#include "Terminal/TmuxMultiplexer.h"

#include <optional>

#include "Foundation/Text.h"
#include "Terminal/ListingText.h"
#include "Terminal/SafeIdentifier.h"

namespace vessamire {

// The field order is a contract with the static panes, which reads the fields by position; change
// both together.
const std::string TmuxMultiplexer::listFormat =
    "#{pane_id}\t#{pane_pid}\t#{pane_dead}\t#{pane_current_command}\t#{pane_current_path}";

namespace {

bool isTmuxPane(std::string_view paneID) { return isSafeIdentifier(paneID) && paneID.front() == '%'; }

// Turns an empty listing field into an absent value, so a pane never carries an empty command or
// directory.
std::optional<std::string> tmuxMultiplexerNonEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

TmuxMultiplexer::TmuxMultiplexer(std::string executable, std::vector<std::string> socketArguments,
                                 std::shared_ptr<const CommandRunner> runner)
    : executable_(std::move(executable)), socketArguments_(std::move(socketArguments)), runner_(std::move(runner)) {}

std::string TmuxMultiplexer::id() const {
  std::string result = "tmux";
  for (const auto& argument : socketArguments_) result += " " + argument;
  return result;
}

// tmux reads its server options only before the command name, so the socket arguments have to
// lead. With "-L work", a focus step runs as tmux -L work select-window -t %3. The arguments are
// taken by value so that their strings can be moved into the line.
Expected<std::string, MultiplexerError> TmuxMultiplexer::run(std::vector<std::string> arguments) const {
  std::vector<std::string> line = socketArguments_;
  line.insert(line.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
  return runner_->succeed(executable_, line);
}

std::vector<HostedPane> TmuxMultiplexer::panes(std::string_view listing, const std::string& host) {
  const std::string text = text::repairUTF8(listing);
  std::vector<HostedPane> result;
  for (const std::string_view line : listing::lines(text)) {
    const auto parts = listing::fields(line, 5);
    // The third field is "0" for a live pane. For example, "%3", "4121", "0", "zsh", "/tmp" gives
    // pane %3 with root pid 4121, while the same line with "1" in third place is skipped.
    if (parts.size() != 5 || !isTmuxPane(parts[0]) || parts[2] != "0") continue;
    const auto pid = listing::decimalInt32(parts[1]);
    if (!pid) continue;
    HostedPane pane;
    pane.host = host;
    pane.kind = MultiplexerKind::tmux;
    pane.paneID = std::string(parts[0]);
    // The tmux pane id serves as the stable id too, since tmux keeps it unchanged for the life of
    // the pane.
    pane.stableID = pane.paneID;
    pane.rootPID = pid;
    pane.foregroundCommand = tmuxMultiplexerNonEmpty(parts[3]);
    pane.workingDirectory = tmuxMultiplexerNonEmpty(parts[4]);
    result.push_back(std::move(pane));
  }
  return result;
}

Expected<std::vector<HostedPane>, MultiplexerError> TmuxMultiplexer::panes() const {
  auto listing = run({"list-panes", "-a", "-F", listFormat});
  if (!listing) return listing.error();
  return panes(*listing, id());
}

Expected<Performed, MultiplexerError> TmuxMultiplexer::focus(const HostedPane& pane) const {
  if (!isTmuxPane(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  // A pane id is a valid window target in tmux and means the window holding that pane, so no
  // window id is needed. If select-pane then fails, the window stays selected.
  if (auto window = run({"select-window", "-t", pane.paneID}); !window) return window.error();
  if (auto selected = run({"select-pane", "-t", pane.paneID}); !selected) return selected.error();
  return Performed{};
}

Expected<Performed, MultiplexerError> TmuxMultiplexer::sendText(const std::string& text,
                                                                const HostedPane& pane) const {
  // Comes before the pane check, so an empty text succeeds even for a pane id that would be
  // refused.
  if (text.empty()) return Performed{};
  if (!isTmuxPane(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  std::string literal = text;
  // Only a semicolon at the very end of an argument separates tmux commands, so "a;b" passes
  // unchanged. "ls;" has size 3, the backslash goes in at index 2, and the result is "ls\;", which
  // tmux types as "ls;".
  if (literal.back() == ';') literal.insert(literal.size() - 1, "\\");
  // The -l flag keeps a text such as "Enter" from being read as a key name, and "--" keeps one
  // starting with "-" from being read as an option.
  if (auto sent = run({"send-keys", "-t", pane.paneID, "-l", "--", std::move(literal)}); !sent) return sent.error();
  return Performed{};
}

Expected<Performed, MultiplexerError> TmuxMultiplexer::send(const std::vector<TerminalKey>& keys,
                                                            const HostedPane& pane) const {
  if (!isTmuxPane(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  // Keys go out in order, and the first failure ends the loop with the earlier keys already
  // delivered, so a retry of the whole list would repeat them. An empty list succeeds without
  // running anything.
  for (const auto& key : keys) {
    std::vector<std::string> arguments{"send-keys", "-t", pane.paneID};
    if (const auto* digit = std::get_if<TerminalKey::Digit>(&key.value)) {
      arguments.insert(arguments.end(), {"-l", "--", std::to_string(digit->number)});
    } else if (std::holds_alternative<TerminalKey::Enter>(key.value)) {
      arguments.emplace_back("Enter");
    } else {
      // Reached by any key that is neither a digit nor Enter, so a new kind of TerminalKey would
      // be sent as Escape until it gets its own branch.
      arguments.emplace_back("Escape");
    }
    if (auto sent = run(std::move(arguments)); !sent) return sent.error();
  }
  return Performed{};
}

Expected<std::string, MultiplexerError> TmuxMultiplexer::visibleText(const HostedPane& pane, int /*lines*/) const {
  if (!isTmuxPane(pane.paneID)) return MultiplexerError::unsafeIdentifier();
  // Without -p tmux would store the capture in a paste buffer instead of printing it. No line
  // range is given, so scrollback is left out.
  auto captured = run({"capture-pane", "-p", "-t", pane.paneID});
  if (!captured) return captured.error();
  return text::repairUTF8(*captured);
}

}  // namespace vessamire
