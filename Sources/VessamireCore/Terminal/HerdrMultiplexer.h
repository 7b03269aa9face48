// The driver for Herdr, the terminal multiplexer that knows which agent runs
// in each pane. It runs the `herdr` program through the injected runner
// (herdr finds its own server: no socket option is passed) and reads its
// JSON answers. Panes carry Herdr's agent name, status and session; a
// second query per pane adds the pane's shell and foreground processes.
//
// Every operation that names a pane refuses an identifier that fails the
// guard (unsafeIdentifier) before running anything. herdr's send-text takes
// every word after the pane as the text and has no end-of-options marker,
// so a text beginning with "-" is refused (unsafeText) rather than handed
// to a command line that might read it as an option.
//
//   HerdrMultiplexer herdr("/usr/local/bin/herdr", runner);
//   auto panes = herdr.panes();  // host "herdr"
//   if (panes && !panes->empty()) (void)herdr.send({TerminalKey::digit(1)}, panes->front());
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/AgentMultiplexer.h"
#include "Terminal/CommandRunner.h"

namespace vessamire {

class HerdrMultiplexer final : public AgentMultiplexer {
 public:
  // The id to use when there is one Herdr server.
  static constexpr std::string_view defaultID = "herdr";

  struct Limits {
    // `visibleText` asks herdr for this range of lines.
    int fewestLines = 1;
    int mostLines = 200;
    static const Limits standard;
  };

  // A pane's shell and foreground processes, from a process-info answer.
  struct PaneProcesses {
    std::optional<int32_t> shellPID;
    std::vector<int32_t> foregroundPIDs;
    bool operator==(const PaneProcesses&) const = default;
  };

  HerdrMultiplexer(std::string executable, std::shared_ptr<const CommandRunner> runner,
                   std::string id = std::string(defaultID));

  const std::string& executable() const { return executable_; }

  std::string id() const override { return id_; }
  MultiplexerKind kind() const override { return MultiplexerKind::herdr; }

  // The agent list, then one process-info query per pane in list order; a
  // failed or unreadable process-info answer leaves that pane as listed.
  Expected<std::vector<HostedPane>, MultiplexerError> panes() const override;
  // "agent focus" with the pane's identifier.
  Expected<Performed, MultiplexerError> focus(const HostedPane& pane) const override;
  // An empty text runs nothing and succeeds; a text beginning with "-" is
  // unsafeText. No Enter is pressed.
  Expected<Performed, MultiplexerError> sendText(const std::string& text, const HostedPane& pane) const override;
  // One send-keys command: "Enter", "Escape", digits as decimal text. An
  // empty list runs nothing and succeeds.
  Expected<Performed, MultiplexerError> send(const std::vector<TerminalKey>& keys,
                                             const HostedPane& pane) const override;
  // The visible screen's last `lines` lines, clamped to Limits.
  Expected<std::string, MultiplexerError> visibleText(const HostedPane& pane, int lines) const override;

  // The answers' readers, total on any bytes.
  // The panes of an agent list (unreadable when the list is not one);
  // agents whose pane id fails the guard are left out.
  static Expected<std::vector<HostedPane>, MultiplexerError> panesFromAgentList(std::string_view answer,
                                                                                const std::string& host);
  // None when the answer is not process information.
  static std::optional<PaneProcesses> processesFromProcessInfo(std::string_view answer);
  // Plain text (repaired UTF-8) unless the answer is a JSON object or
  // array; then the text under "result" (unreadable when there is none).
  static Expected<std::string, MultiplexerError> textFromPaneRead(std::string_view answer);
  // The "code" of herdr's error answer; none for any other output.
  static std::optional<std::string> refusalCode(std::string_view answer);

 private:
  Expected<std::string, MultiplexerError> run(std::vector<std::string> arguments) const;

  std::string executable_;
  std::shared_ptr<const CommandRunner> runner_;
  std::string id_;
};

}  // namespace vessamire
