/*
 * Queues permission prompts between the socket server's thread and the watch's. received adds a
 * prompt and closed removes one, each waking the watch; decide, decideOption and leave act on the
 * front prompt. lock_ guards the queue alone: a prompt is taken out under it, and the server is
 * called after it is released.
 */
#include "PromptDesk.h"

#include "Platform/Clock.h"
#include "Prompts/PromptSocket.h"

namespace vessamire::watch {

PromptDesk::PromptDesk(const std::string& dataDirectory, const platform::sockets::Wakeup& wake)
    : wake_(wake),
      server_(
          PromptSocket::url(dataDirectory), PromptSocket::lineLimit,
          [this](PromptSocketServer::ConnectionID connection, std::string line) { received(connection, std::move(line)); },
          [this](PromptSocketServer::ConnectionID connection) { closed(connection); }) {}

bool PromptDesk::start() { return server_.start().hasValue(); }

void PromptDesk::stop() {
  // The server stops first, or a request could still join the queue after it was cleared. The lock
  // is not yet held, since the worker may need it to finish.
  server_.stop();
  std::lock_guard guard(lock_);
  waiting_.clear();
}

void PromptDesk::received(PromptSocketServer::ConnectionID connection, std::string line) {
  auto prompt = PermissionPrompt::make(line, platform::wallClockNow());
  if (!prompt) {
    // Nothing to ask the user: lumbra-hook prints nothing and Claude Code asks.
    server_.answer(connection, std::nullopt);
    return;
  }
  {
    std::lock_guard guard(lock_);
    waiting_.push_back({connection, std::move(*prompt)});
  }
  wake_.signal();
}

void PromptDesk::closed(PromptSocketServer::ConnectionID connection) {
  {
    std::lock_guard guard(lock_);
    // Finds nothing when the prompt was already answered and taken out, which is harmless.
    std::erase_if(waiting_, [&](const Waiting& waiting) { return waiting.connection == connection; });
  }
  wake_.signal();
}

std::vector<PromptDesk::Waiting> PromptDesk::waiting() const {
  std::lock_guard guard(lock_);
  // A copy, so the caller can read it without the lock while requests come and go.
  return {waiting_.begin(), waiting_.end()};
}

std::optional<long> PromptDesk::option(const PermissionPrompt& prompt, Choice choice) {
  if (std::holds_alternative<PermissionPrompt::Questions>(prompt.tool) || prompt.question.parts.empty()) {
    return std::nullopt;
  }
  // Options count from zero with deny last: of three, allow once is 0, allow always 1 and deny 2;
  // of two, deny is 1. A single option is allow once, and deny has none.
  const long count = static_cast<long>(prompt.question.parts.front().options.size());
  switch (choice) {
    case Choice::allowOnce: return count > 0 ? std::optional<long>(0) : std::nullopt;
    case Choice::allowAlways:
      // Only a tool's prompt with Claude Code's suggestions has the middle option.
      if (std::holds_alternative<PermissionPrompt::Other>(prompt.tool) && count == 3) return 1;
      return std::nullopt;
    case Choice::deny: return count > 1 ? std::optional<long>(count - 1) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<HostPass::Answer> PromptDesk::decide(Choice choice, Time now) {
  std::optional<long> chosen;
  {
    std::lock_guard guard(lock_);
    if (waiting_.empty()) return std::nullopt;
    chosen = option(waiting_.front().prompt, choice);
  }
  // The lock is released by now because decideOption takes it again, and a std::mutex cannot be
  // locked twice by one thread.
  if (!chosen) return std::nullopt;
  return decideOption(*chosen, now);
}

// The server's calls are made outside the lock: its worker may be inside
// `closed` waiting for it.
std::optional<HostPass::Answer> PromptDesk::decideOption(long option, Time now) {
  std::optional<Waiting> front;
  std::optional<std::string> line;
  {
    std::lock_guard guard(lock_);
    // The prompt stays at the front when the option does not settle it at once or no reply can be
    // made; it is popped only once the line exists.
    if (waiting_.empty() || !waiting_.front().prompt.answersAtOnce(option)) return std::nullopt;
    line = waiting_.front().prompt.reply({PermissionPrompt::Options{{option}}});
    if (!line) return std::nullopt;
    front = std::move(waiting_.front());
    waiting_.pop_front();
  }
  server_.answer(front->connection, std::move(line));
  return HostPass::Answer{front->prompt.sessionID, now};
}

bool PromptDesk::leave() {
  PromptSocketServer::ConnectionID connection = 0;
  {
    std::lock_guard guard(lock_);
    if (waiting_.empty()) return false;
    connection = waiting_.front().connection;
    waiting_.pop_front();
  }
  server_.answer(connection, std::nullopt);
  return true;
}

}  // namespace vessamire::watch
