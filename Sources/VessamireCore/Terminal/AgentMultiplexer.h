// The interface every terminal-multiplexer driver offers (tmux, Herdr): list
// the panes that can host an agent, focus one, type text, press keys, read
// what a pane shows. Every failure is a MultiplexerError. A driver is an
// immutable value that keeps no state between calls; operations block the
// calling thread while their commands run, one after another, and may be
// called from several threads at once.
//
//   auto panes = driver.panes();
//   if (panes && !panes->empty()) (void)driver.sendText("yes", panes->front());
#pragma once

#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Terminal/HostedPane.h"
#include "Terminal/MultiplexerError.h"
#include "Terminal/TerminalKey.h"

namespace vessamire {

// The result of an operation that gives nothing back but may fail.
struct Performed {
  bool operator==(const Performed&) const = default;
};

class AgentMultiplexer {
 public:
  virtual ~AgentMultiplexer() = default;

  // Names the server the driver talks to; the `host` of every pane it lists.
  virtual std::string id() const = 0;
  virtual MultiplexerKind kind() const = 0;

  // The panes the server has now.
  [[nodiscard]] virtual Expected<std::vector<HostedPane>, MultiplexerError> panes() const = 0;
  // Makes the pane the active one in its multiplexer.
  [[nodiscard]] virtual Expected<Performed, MultiplexerError> focus(const HostedPane& pane) const = 0;
  // Types `text` into the pane literally, without pressing Enter.
  [[nodiscard]] virtual Expected<Performed, MultiplexerError> sendText(const std::string& text,
                                                                       const HostedPane& pane) const = 0;
  // Presses the keys in order; the first failure stops the rest.
  [[nodiscard]] virtual Expected<Performed, MultiplexerError> send(const std::vector<TerminalKey>& keys,
                                                                   const HostedPane& pane) const = 0;
  // The text the pane shows, about `lines` lines (a driver may show more).
  [[nodiscard]] virtual Expected<std::string, MultiplexerError> visibleText(const HostedPane& pane,
                                                                           int lines) const = 0;
};

}  // namespace vessamire
