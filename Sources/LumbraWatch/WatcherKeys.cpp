#include "Watcher.h"

#include "Platform/Clock.h"
#include "Platform/StandardStreams.h"

namespace vessamire::watch {

// Keys typed while the table shows. Reading them also keeps them from
// piling up in the terminal.
bool Watcher::readKeys() {
  const auto input = platform::readOnce(0, 256);
  if (input.bytes.empty()) {
    keysOpen_ = false;  // the terminal's input ended: stop asking it
    return false;
  }
  const Time now = platform::wallClockNow();
  for (const Key& key : keys(input.bytes)) {
    const bool wasTyping = view_.typing.has_value();
    press(key, now);
    if (stopping_) return true;
    // A pasted text ends with the answer it sent: the rest of the paste is
    // no keys for the table (a digit would answer again, a "q" quit).
    if (wasTyping && !view_.typing && key.kind == Key::Kind::enter) break;
  }
  // What the keys did shows at once, not at the next tick (once anything shows).
  if (caughtUp_) step(now);
  return false;
}

const AgentSession* Watcher::find(const std::string& id) const {
  for (const auto& session : sessions_) {
    if (session.id == id) return &session;
  }
  return nullptr;
}

// The sessions as the table shows them: an answer typed from here keeps a
// question on show a moment, then the session reads as working until the
// agent moves on.
std::vector<AgentSession> Watcher::presented(Time now) {
  auto presentation = answeredQuestions_.presenting(sessions_, {}, now);
  for (const std::string& id : presentation.stillAsking) {
    for (const auto& session : presentation.sessions) {
      if (session.id == id) view_.notice(TableView::asker(session) + " is still asking.");
    }
  }
  return std::move(presentation.sessions);
}

// The front permission prompt takes every key that answers: y, a, n, a
// question's digits, `t` and Esc act on its session and no other, whatever
// row is selected.
bool Watcher::pressPrompt(const Key& key, Time now) {
  if (!prompts_) return false;
  const auto waiting = prompts_->waiting();
  if (waiting.empty()) return false;
  const PermissionPrompt& front = waiting.front().prompt;
  std::optional<HostPass::Answer> answer;
  const bool character = key.kind == Key::Kind::character;
  if (key.kind == Key::Kind::escape) {
    prompts_->leave();
  } else if (character && key.text == "y") {
    answer = prompts_->decide(PromptDesk::Choice::allowOnce, now);
  } else if (character && key.text == "a") {
    answer = prompts_->decide(PromptDesk::Choice::allowAlways, now);
  } else if (character && key.text == "n") {
    answer = prompts_->decide(PromptDesk::Choice::deny, now);
  } else if (character && key.text.size() == 1 && key.text[0] >= '1' && key.text[0] <= '9') {
    answer = prompts_->decideOption(key.text[0] - '1', now);
  } else if (character && key.text == "q") {
    stopping_ = true;
  } else if (character && key.text == "t") {
    // A typed answer goes to the agent's own dialog, which shows the same
    // question while its hook waits here.
    const AgentSession* session = find(front.sessionID);
    startTyping(front.sessionID, session ? TableView::asker(*session) : TableView::asker(AgentKind::claudeCode, ""));
  } else {
    return false;
  }
  if (answer) answers_.push_back(*answer);
  return true;
}

void Watcher::press(const Key& key, Time now) {
  const AgentPanelModel panel(presented(now), now);
  // An answer being typed keeps its keys even when a prompt arrives meanwhile:
  // the "y" of "yes" must not allow a tool.
  if (view_.typing) {
    pressTyping(key, now);
    return;
  }
  if (pressPrompt(key, now)) return;
  const bool character = key.kind == Key::Kind::character;
  const bool digit = character && key.text.size() == 1 && key.text[0] >= '1' && key.text[0] <= '9';
  const bool needsSession = key.kind == Key::Kind::enter || digit || (character && key.text == "t");
  // With no row selected, such a key acts on the one session that waits;
  // otherwise the user hears why nothing happened.
  const auto* row = needsSession ? view_.choose(panel) : view_.selected(panel);
  if (needsSession && !row && !panel.rows.empty()) {
    view_.notice(std::string(TableView::selectFirst), {TableView::Holds::While::nothingChosen, ""});
  }
  switch (key.kind) {
    case Key::Kind::up: view_.select(-1, panel); break;
    case Key::Kind::down: view_.select(+1, panel); break;
    case Key::Kind::enter:
      if (row && declined(WatchOptions::SessionKey::goTo)) break;
      if (row && jumps_) {
        const auto* session = find(row->id);
        if (session) {
          const auto jumped = jumps_->jump(*session, sessions_);
          if (!jumped.line.empty()) view_.notice(TableView::asker(*session) + ": " + jumped.line);
          // In front of its dialog the user may answer parts of its question
          // there, which the watch cannot see.
          if (jumped.result == JumpOutcome::Result::focused) view_.answeredParts.lose(*row);
        }
      }
      break;
    case Key::Kind::character:
      if (key.text == "q") stopping_ = true;
      if (key.text == "k") view_.select(-1, panel);
      if (key.text == "j") view_.select(+1, panel);
      if (key.text == "t" || digit) answerKey(row, key.text, now);
      break;
    case Key::Kind::escape:
    case Key::Kind::backspace: break;
  }
}

// A digit answers the row's question with that option, `t` starts an
// answer to type; without a question to answer a line says why, naming
// the session as every refusal does.
void Watcher::answerKey(const AgentPanelModel::Row* row, const std::string& key, Time now) {
  if (!row) return;
  const std::string asker = TableView::asker(row->kind, row->title);
  if (!row->question) {
    const bool waits = row->status == AgentPanelModel::Status::waiting;
    view_.notice(asker + ": " + (waits ? SessionReply::noTypedAnswer : SessionReply::notWaiting),
                 {waits ? TableView::Holds::While::waits : TableView::Holds::While::doesNotWait, row->id});
    return;
  }
  if (declined(WatchOptions::SessionKey::answer)) return;
  if (key == "t") {
    startTyping(row->id, asker);
  } else if (row->question->parts.size() > 1) {
    answerPart(*row, key[0] - '0');
  } else {
    reply(row->id, asker, ReplyChoice::option(key[0] - '0'), now);
  }
}

// A digit on a question of several parts answers the part the agent's
// dialog shows, typed as that part's option; the question stays open, its
// row waiting, until the dialog sends every answer. Where the watch cannot
// tell which part the dialog shows, a line says where to answer instead.
void Watcher::answerPart(const AgentPanelModel::Row& row, long number) {
  const std::string asker = TableView::asker(row.kind, row.title);
  const AnsweredParts::Turn turn = view_.answeredParts.turn(row);
  if (!turn.part) {
    view_.notice(asker + ": " + turn.sentence.value_or(""));
    return;
  }
  std::optional<AgentSession> asked;
  if (const AgentSession* session = find(row.id)) {
    asked = *session;
    if (turn.followed) asked->question = AnsweredParts::partAlone(*row.question, *turn.part);
  }
  const auto outcome = send(asked ? &*asked : nullptr, asker, ReplyChoice::option(number));
  if (!outcome || outcome->result == ReplyOutcome::Result::refused) return;
  // A digit that went where the dialog does not move on by it, or keys
  // that failed half way, leave the dialog where the watch cannot tell.
  if (turn.followed && outcome->result == ReplyOutcome::Result::delivered) {
    view_.answeredParts.chose(row, *turn.part, static_cast<size_t>(number - 1));
  } else {
    view_.answeredParts.lose(row);
  }
}

// The line of a typed answer for the session, when its question takes one;
// else why not, naming the session.
void Watcher::startTyping(const std::string& sessionID, const std::string& shownAs) {
  const AgentSession* session = find(sessionID);
  if (!session) {
    view_.notice(shownAs + ": " + std::string(noLongerShown));
    return;
  }
  const std::string asker = TableView::asker(*session);
  if (session->status != SessionStatus::waitingForUser) {
    view_.notice(asker + ": " + SessionReply::notWaiting, {TableView::Holds::While::doesNotWait, sessionID});
    return;
  }
  const bool takesText = session->question && !session->question->parts.empty() &&
                         session->question->parts.front().allowsFreeText;
  if (!takesText) {
    view_.notice(asker + ": " + SessionReply::noTypedAnswer, {TableView::Holds::While::waits, sessionID});
    return;
  }
  answering_ = sessionID;
  view_.typing = "";
  view_.typingTo = asker;
}

// A key the watch's stand-in cannot honour: its sentence, shown once.
bool Watcher::declined(WatchOptions::SessionKey key) {
  if (!options_.declines) return false;
  auto sentence = options_.declines(key);
  if (!sentence) return false;
  view_.noticeOnce(std::move(*sentence));
  return true;
}

// The line of a typed answer: Enter sends it, Esc drops it.
void Watcher::pressTyping(const Key& key, Time now) {
  switch (key.kind) {
    case Key::Kind::character: *view_.typing += key.text; break;
    case Key::Kind::backspace: {
      std::string& typed = *view_.typing;
      // Whole UTF-8 scalars: drop continuation bytes with their lead.
      while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80) typed.pop_back();
      if (!typed.empty()) typed.pop_back();
      break;
    }
    case Key::Kind::escape:
      view_.typing.reset();
      answering_.reset();
      break;
    case Key::Kind::enter: {
      const std::string text = std::move(*view_.typing);
      view_.typing.reset();
      const std::string to = std::exchange(answering_, std::nullopt).value_or("");
      reply(to, view_.typingTo, ReplyChoice::text(text), now);
      break;
    }
    case Key::Kind::up:
    case Key::Kind::down: break;
  }
}

// Answers the session's question: the table shows it as taken until the
// agent moves on.
void Watcher::reply(const std::string& sessionID, const std::string& shownAs, const ReplyChoice& choice, Time now) {
  const AgentSession* session = find(sessionID);
  const auto outcome = send(session, shownAs, choice);
  if (outcome && outcome->result == ReplyOutcome::Result::delivered) {
    answeredQuestions_.answered(*session, outcome->receipt ? outcome->receipt->at : now);
  }
}

// Types the answer into the session's own pane, or says why not; either
// line names the session, as it was shown when the key was pressed should
// it be gone since (then nothing is tried, and there is no outcome).
std::optional<ReplyOutcome> Watcher::send(const AgentSession* session, const std::string& shownAs,
                                          const ReplyChoice& choice) {
  if (!session || !replies_) {
    view_.notice(shownAs + ": " + std::string(noLongerShown));
    return std::nullopt;
  }
  const std::string asker = TableView::asker(*session);
  auto outcome = replies_->answer(*session, sessions_, choice);
  switch (outcome.result) {
    case ReplyOutcome::Result::delivered: {
      const auto& to = outcome.receipt ? outcome.receipt->destination : std::nullopt;
      view_.notice("Sent to " + asker + (to ? " (" + *to + ")." : "."));
      break;
    }
    case ReplyOutcome::Result::refused:
    case ReplyOutcome::Result::failed:
      // Said of the wait; answered elsewhere, nothing is left to refuse.
      view_.notice(asker + ": " + outcome.line, {TableView::Holds::While::waits, session->id});
      break;
  }
  return outcome;
}

}  // namespace vessamire::watch
