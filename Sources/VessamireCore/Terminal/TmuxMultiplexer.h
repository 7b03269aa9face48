// The driver for one tmux server, chosen by its socket arguments ("-L" and a
// name, "-S" and a path, or none for the default server), which come first
// in every command. It runs the tmux program through the injected runner,
// one command line per step, and reads tmux's own listing format. Every
// operation that names a pane refuses an identifier that fails the guard
// or does not begin with "%" (unsafeIdentifier), before running anything.
//
// tmux prints a listing's TABs as "_" to a client without a UTF-8 locale,
// which leaves no pane readable: the runner's environment must name one
// (LANG or LC_ALL such as "C.UTF-8").
//
//   TmuxMultiplexer tmux("/usr/bin/tmux", {"-L", "work"}, runner);
//   auto panes = tmux.panes();  // host "tmux -L work"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/AgentMultiplexer.h"
#include "Terminal/CommandRunner.h"

namespace vessamire {

class TmuxMultiplexer final : public AgentMultiplexer {
 public:
  // pane id, pid, dead flag, current command, current path; TAB-separated.
  static const std::string listFormat;

  TmuxMultiplexer(std::string executable, std::vector<std::string> socketArguments,
                  std::shared_ptr<const CommandRunner> runner);

  const std::string& executable() const { return executable_; }
  const std::vector<std::string>& socketArguments() const { return socketArguments_; }

  // "tmux" followed by the socket arguments, joined with single spaces.
  std::string id() const override;
  MultiplexerKind kind() const override { return MultiplexerKind::tmux; }

  Expected<std::vector<HostedPane>, MultiplexerError> panes() const override;
  // select-window, then select-pane; a failure of the first stops the second.
  Expected<Performed, MultiplexerError> focus(const HostedPane& pane) const override;
  // Literal keys in one command; a trailing ";" is sent as "\;" so tmux
  // does not read it as a command separator. An empty text runs nothing.
  Expected<Performed, MultiplexerError> sendText(const std::string& text, const HostedPane& pane) const override;
  // Enter and Escape as key names, digits as literal text, one command each.
  Expected<Performed, MultiplexerError> send(const std::vector<TerminalKey>& keys,
                                             const HostedPane& pane) const override;
  // The pane's visible screen as capture-pane prints it (repaired UTF-8);
  // `lines` is not used.
  Expected<std::string, MultiplexerError> visibleText(const HostedPane& pane, int lines) const override;

  // The live panes of a list-panes listing in `listFormat`, in listing
  // order; malformed lines and dead panes are skipped. Total on any bytes.
  static std::vector<HostedPane> panes(std::string_view listing, const std::string& host);

 private:
  Expected<std::string, MultiplexerError> run(std::vector<std::string> arguments) const;

  std::string executable_;
  std::vector<std::string> socketArguments_;
  std::shared_ptr<const CommandRunner> runner_;
};

}  // namespace vessamire
