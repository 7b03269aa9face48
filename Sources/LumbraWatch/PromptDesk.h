// The permission prompts lumbra-hook relays while lumbra-watch shows its
// table: it serves "prompts.sock", keeps the requests that make a prompt in
// the order they came, and sends the user's decision back exactly as
// PermissionPrompt makes it. A request lumbra-hook gives up on (Claude
// Code's own dialog answered it, or the agent went away) closes its
// connection and leaves the queue. Requests arrive on the server's thread;
// everything else is the watch's thread, which `wake` is signalled for.
//
//   PromptDesk desk(dataDirectory, wake);
//   if (auto decided = desk.decide(PromptDesk::Choice::allowOnce, now)) fold.answers.push_back(*decided);
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Host/HostPass.h"
#include "Platform/UnixSockets.h"
#include "Prompts/PermissionPrompt.h"
#include "Prompts/PromptSocketServer.h"

namespace vessamire::watch {

class PromptDesk {
 public:
  enum class Choice { allowOnce, allowAlways, deny };

  struct Waiting {
    PromptSocketServer::ConnectionID connection = 0;
    PermissionPrompt prompt;
  };

  PromptDesk(const std::string& dataDirectory, const platform::sockets::Wakeup& wake);

  // Serves the socket. False when it cannot (another server answers there,
  // or the path is unusable): lumbra-hook then falls back as without us.
  bool start();
  // Stops serving, leaves every waiting request to its agent and removes the socket.
  void stop();

  // The waiting prompts, oldest first.
  std::vector<Waiting> waiting() const;

  // Answers the front prompt with the choice (or, for a question, its
  // option): the decision line goes back and the prompt leaves. The answer
  // for the fold; none when there is no front prompt or it does not take
  // that choice.
  std::optional<HostPass::Answer> decide(Choice choice, Time now);
  std::optional<HostPass::Answer> decideOption(long option, Time now);
  // Esc: the front prompt's connection closes with no reply, and the agent
  // asks in its own dialog.
  bool leave();

  // The front prompt's selection for a choice; none when it has no such option.
  static std::optional<long> option(const PermissionPrompt& prompt, Choice choice);

 private:
  void received(PromptSocketServer::ConnectionID connection, std::string line);
  void closed(PromptSocketServer::ConnectionID connection);

  const platform::sockets::Wakeup& wake_;
  mutable std::mutex lock_;
  std::deque<Waiting> waiting_;
  PromptSocketServer server_;  // last: its worker stops before the queue goes
};

}  // namespace vessamire::watch
