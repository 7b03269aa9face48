#include "WatchHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <mutex>

#include "Achievements/AchievementCatalogue.h"
#include "Agents/AgentPanelModel.h"
#include "Awareness/DataDirectory.h"
#include "Awareness/RoomSnapshotFile.h"
#include "DesktopNotifier.h"
#include "Host/HostPass.h"
#include "InstanceClaim.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Listeners/ListeningLoop.h"
#include "LocalCalendar.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/FileRemoval.h"
#include "Platform/Home.h"
#include "Platform/Signals.h"
#include "Platform/StandardStreams.h"
#include "Platform/Terminal.h"
#include "Platform/UnixSockets.h"
#include "PromptDesk.h"
#include "Keys.h"
#include "Agents/AnsweredQuestions.h"
#include "SessionJump.h"
#include "SessionReply.h"
#include "TableView.h"
#include "RoomDesk.h"
#include "RoomPicture.h"
#include "Screen.h"
#include "SessionEvents.h"
#include "SessionTable.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/VessamireStore.h"
#include "WatchInputs.h"

namespace vessamire::watch {

namespace {

namespace sockets = platform::sockets;

struct Timing {
  double tick = 1;           // the table's times and the due notices are looked at this often
  double saveEvery = 5;      // the game state is written at most this often
  double settingsEvery = 10; // which agents' hooks are installed is read again this often
};
constexpr Timing timing{};

// Every session that has a panel row, in the panel's order.
std::vector<AgentSession> shownSessions(const std::vector<AgentSession>& sessions, const AgentPanelModel& panel) {
  std::map<std::string, const AgentSession*> byID;
  for (const auto& session : sessions) byID.try_emplace(session.id, &session);
  std::vector<AgentSession> shown;
  for (const auto& row : panel.rows) {
    if (const auto found = byID.find(row.id); found != byID.end()) shown.push_back(*found->second);
  }
  return shown;
}

class Watcher {
 public:
  Watcher(const WatchOptions& options, const Environment& environment, std::string home, std::string data,
          platform::SignalInbox& signals)
      : options_(options),
        environment_(environment),
        home_(std::move(home)),
        data_(std::move(data)),
        signals_(signals),
        calendar_(localCalendar(environment)),
        store_(data_),
        host_(setup()),
        picture_(RoomSnapshot::makeSalt()),
        notifier_(options.notify ? DesktopNotifier::program(environment, home_) : std::nullopt,
                  std::make_shared<ProcessCommandRunner>(5.0)),
        desk_(data_, host_, hostLock_, wake_) {}

  int run();

 private:
  HostPass::Setup setup() {
    const Time now = platform::wallClockNow();
    UnlockEngine engine(PieceCatalogue::standard(), AchievementCatalogue::standard(), calendar_);
    auto loaded = store_.load(engine, now);
    return HostPass::Setup{now, std::move(engine), std::move(loaded.state)};
  }

  void step(Time now);
  void show(const std::vector<AttentionNotice>& notices, Time now);
  void press(const Key& key, Time now);
  bool pressPrompt(const Key& key, Time now);
  void pressTyping(const Key& key, const AgentPanelModel& panel, Time now);
  void reply(const AgentPanelModel& panel, const ReplyChoice& choice, Time now);
  std::vector<AgentSession> presented(Time now);
  const AgentSession* find(const std::string& id) const;
  void keepRoom(Time now, bool sessionsChanged);
  void save(Time now);
  bool readKeys();
  void emit(const std::string& line);
  void finish();

  WatchOptions options_;
  const Environment& environment_;
  std::string home_;
  std::string data_;
  platform::SignalInbox& signals_;
  Calendar calendar_;
  VessamireStore store_;
  std::mutex hostLock_;  // the fold and its game state, shared with the room desk
  HostPass host_;
  sockets::Wakeup wake_;
  RoomPicture picture_;
  DesktopNotifier notifier_;
  RoomDesk desk_;
  std::optional<Screen> screen_;
  std::optional<PromptDesk> prompts_;  // only while a table shows them
  std::vector<PromptSocketServer::ConnectionID> promptsSeen_;
  std::vector<HostPass::Answer> answers_;
  TableView view_;
  AnsweredQuestions answeredQuestions_;
  std::optional<SessionReply> replies_;
  std::optional<SessionJump> jumps_;
  SessionEvents events_;
  ReportWatch reports_;
  std::set<AgentKind> enabled_;
  std::optional<Time> settingsReadAt_;
  std::vector<AgentSession> sessions_;
  std::vector<std::pair<std::string, AgentPanelModel::Status>> roomRows_;
  std::vector<AgentActivity> pending_;
  bool first_ = true;
  bool keysOpen_ = true;
  bool stopping_ = false;
  bool outputClosed_ = false;
  bool gameDirty_ = false;
  std::optional<Time> savedAt_;
  std::optional<Time> roomWrittenAt_;
};

int Watcher::run() {
  const bool table = !options_.json && platform::isTerminal(1);
  if (table) {
    screen_.emplace(0, 1);
    prompts_.emplace(data_, wake_);
    // Another watcher's socket is never taken over: lumbra-hook keeps asking it.
    if (!prompts_->start()) prompts_.reset();
    const auto surroundings = watch::Surroundings::machine(environment_, home_);
    replies_.emplace(surroundings);
    jumps_.emplace(surroundings);
  }
  // Without the room socket agents hear that nobody answers; the rest goes on.
  (void)desk_.start();
  ListenedBatches batches(AgentListeners::defaults(environment_, home_), wake_);

  while (!stopping_) {
    const Time now = platform::wallClockNow();
    for (auto& activity : batches.take()) pending_.push_back(std::move(activity));
    step(now);
    if (stopping_) break;

    double wait = timing.tick;
    {
      std::lock_guard guard(hostLock_);
      if (const auto due = host_.nextDueAt()) wait = std::min(wait, std::max(0.0, *due - now));
    }
    std::vector<int> descriptors = {signals_.descriptor(), wake_.descriptor()};
    if (screen_ && keysOpen_) descriptors.push_back(0);
    std::vector<bool> ready;
    (void)sockets::waitReadable(descriptors, ready, static_cast<int>(std::ceil(wait * 1000)));
    for (const platform::HostSignal signal : signals_.take()) {
      if (signal == platform::HostSignal::resize) {
        if (screen_) screen_->resized();
      } else {
        stopping_ = true;
      }
    }
    if (ready.size() > 1 && ready[1]) wake_.drain();
    if (screen_ && ready.size() > 2 && ready[2] && readKeys()) stopping_ = true;
  }
  finish();
  return 0;
}

// One iteration: whatever arrived since the last one is folded in a pass.
void Watcher::step(Time now) {
  const bool settingsDue = !settingsReadAt_ || now - *settingsReadAt_ >= timing.settingsEvery || now < *settingsReadAt_;
  bool changed = first_;
  if (settingsDue) {
    settingsReadAt_ = now;
    auto enabled = enabledAgents(environment_, home_);
    changed = changed || enabled != enabled_;
    enabled_ = std::move(enabled);
  }
  changed = reports_.refresh(data_, settingsDue) || changed;
  std::vector<AgentActivity> listened = std::exchange(pending_, {});
  std::vector<HostPass::Answer> answers = std::exchange(answers_, {});
  std::vector<PermissionPrompt> prompts;
  if (prompts_) {
    std::vector<PromptSocketServer::ConnectionID> seen;
    for (auto& waiting : prompts_->waiting()) {
      seen.push_back(waiting.connection);
      prompts.push_back(std::move(waiting.prompt));
    }
    changed = changed || seen != promptsSeen_;
    promptsSeen_ = std::move(seen);
  }
  changed = changed || !listened.empty() || !answers.empty();

  std::vector<AttentionNotice> notices;
  bool sessionsChanged = false;
  {
    std::lock_guard guard(hostLock_);
    if (changed) {
      auto outcome =
          host_.pass({std::move(listened), reports_.reports(), std::move(answers), std::move(prompts), enabled_, now});
      sessionsChanged = outcome.sessions != sessions_;
      sessions_ = std::move(outcome.sessions);
      notices = std::move(outcome.notices);
      gameDirty_ = gameDirty_ || outcome.gameChanged;
    } else if (const auto due = host_.nextDueAt(); due && *due <= now) {
      notices = host_.collectDue(now);
    }
    gameDirty_ = desk_.takeChanged() || gameDirty_;
  }
  first_ = false;
  for (const std::string& sentence : desk_.takeNotices()) view_.notice(sentence);
  show(notices, now);
  keepRoom(now, sessionsChanged);
  save(now);
}

void Watcher::show(const std::vector<AttentionNotice>& notices, Time now) {
  for (const AttentionNotice& notice : notices) {
    notifier_.post(notice);
    if (screen_) {
      view_.notice(notice.title() + ": " + notice.body());
      if (options_.notify) screen_->bell();
    }
  }
  if (screen_) {
    const AgentPanelModel panel(presented(now), now);
    screen_->draw(view_.lines(panel, prompts_ ? prompts_->prompts() : std::vector<PermissionPrompt>{}, now,
                              screen_->size()));
    return;
  }
  const AgentPanelModel panel(sessions_, now);
  for (const std::string& line : events_.update(shownSessions(sessions_, panel))) emit(line);
  for (const AttentionNotice& notice : notices) emit(SessionEvents::noticeLine(notice));
}

// room.json at every heartbeat and whenever the room's guardians change.
void Watcher::keepRoom(Time now, bool sessionsChanged) {
  const AgentPanelModel panel(sessions_, now);
  std::vector<std::pair<std::string, AgentPanelModel::Status>> rows;
  for (const auto& row : panel.rows) rows.emplace_back(row.id, row.status);
  const bool heartbeat = !roomWrittenAt_ || now - *roomWrittenAt_ >= RoomSnapshotFile::heartbeat ||
                         now < *roomWrittenAt_;
  if (!heartbeat && !(sessionsChanged && rows != roomRows_) && !desk_.takeRoomChanged()) return;
  roomRows_ = std::move(rows);
  RoomSnapshot snapshot;
  {
    std::lock_guard guard(hostLock_);
    snapshot = picture_.snapshot(panel, reports_.reports(), host_.engine(), host_.game(), calendar_, now);
  }
  // A failed write is tried again at the next heartbeat; lumbra-mcp then
  // says the room is not there, which is the truth.
  if (RoomSnapshotFile::write(snapshot, data_)) roomWrittenAt_ = now;
}

void Watcher::save(Time now) {
  if (!gameDirty_) return;
  if (savedAt_ && now - *savedAt_ < timing.saveEvery && now >= *savedAt_) return;
  VessamireState state;
  {
    std::lock_guard guard(hostLock_);
    state = host_.game();
  }
  savedAt_ = now;
  if (store_.save(state, now)) gameDirty_ = false;
}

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
    press(key, now);
    if (stopping_) return true;
  }
  // What the keys did shows at once, not at the next tick.
  step(now);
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
      if (session.id == id) view_.notice(std::string(agentKind::displayName(session.kind)) + " is still asking.");
    }
  }
  return std::move(presentation.sessions);
}

// The front permission prompt takes y, a, n, a question's digits and Esc.
bool Watcher::pressPrompt(const Key& key, Time now) {
  if (!prompts_ || prompts_->waiting().empty()) return false;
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
  }
  if (answer) answers_.push_back(*answer);
  return true;
}

void Watcher::press(const Key& key, Time now) {
  if (pressPrompt(key, now)) return;
  const AgentPanelModel panel(presented(now), now);
  if (view_.typing) {
    pressTyping(key, panel, now);
    return;
  }
  const auto* row = view_.selected(panel);
  switch (key.kind) {
    case Key::Kind::up: view_.select(-1, panel); break;
    case Key::Kind::down: view_.select(+1, panel); break;
    case Key::Kind::enter:
      if (row && jumps_) {
        const auto* session = find(row->id);
        if (session) {
          const auto jumped = jumps_->jump(*session, sessions_);
          if (!jumped.line.empty()) view_.notice(jumped.line);
        }
      }
      break;
    case Key::Kind::character:
      if (key.text == "q") stopping_ = true;
      if (key.text == "k") view_.select(-1, panel);
      if (key.text == "j") view_.select(+1, panel);
      if (row && row->question && key.text == "t") view_.typing = "";
      if (row && row->question && key.text.size() == 1 && key.text[0] >= '1' && key.text[0] <= '9') {
        reply(panel, ReplyChoice::option(key.text[0] - '0'), now);
      }
      break;
    case Key::Kind::escape:
    case Key::Kind::backspace: break;
  }
}

// The line of a typed answer: Enter sends it, Esc drops it.
void Watcher::pressTyping(const Key& key, const AgentPanelModel& panel, Time now) {
  switch (key.kind) {
    case Key::Kind::character: *view_.typing += key.text; break;
    case Key::Kind::backspace: {
      std::string& typed = *view_.typing;
      // Whole UTF-8 scalars: drop continuation bytes with their lead.
      while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80) typed.pop_back();
      if (!typed.empty()) typed.pop_back();
      break;
    }
    case Key::Kind::escape: view_.typing.reset(); break;
    case Key::Kind::enter: {
      const std::string text = std::move(*view_.typing);
      view_.typing.reset();
      reply(panel, ReplyChoice::text(text), now);
      break;
    }
    case Key::Kind::up:
    case Key::Kind::down: break;
  }
}

// Types the answer into the selected session's pane, or says why not.
void Watcher::reply(const AgentPanelModel& panel, const ReplyChoice& choice, Time now) {
  const auto* row = view_.selected(panel);
  if (!row || !replies_) return;
  const auto* session = find(row->id);
  if (!session) return;
  const auto outcome = replies_->answer(*session, sessions_, choice);
  view_.notice(outcome.line);
  if (outcome.result == ReplyOutcome::Result::delivered) {
    answeredQuestions_.answered(*session, outcome.receipt ? outcome.receipt->at : now);
  }
}

void Watcher::emit(const std::string& line) {
  if (outputClosed_) return;
  if (!platform::writeAll(1, line + "\n")) outputClosed_ = true;
}

void Watcher::finish() {
  desk_.stop();
  if (prompts_) prompts_->stop();
  {
    std::lock_guard guard(hostLock_);
    if (gameDirty_) (void)store_.save(host_.game(), platform::wallClockNow());
  }
  RoomSnapshotFile::remove(data_);
  if (screen_) screen_->leave();
}

}  // namespace

int watchAgents(const WatchOptions& options, const Environment& environment) {
  // Before any thread starts, so that every thread leaves these to the inbox.
  platform::SignalInbox signals;
  platform::ignoreBrokenPipe();
  const std::string home = nonEmptyValue(environment, "HOME").value_or(platform::homeDirectory());
  const std::string data = RoomSnapshotFile::directory(environment, home);

  auto claim = InstanceClaim::take(data);
  if (const auto* held = std::get_if<InstanceClaim::HeldBy>(&claim)) {
    std::cerr << "lumbra-watch: another lumbra-watch"
              << (held->pid ? " (process " + std::to_string(*held->pid) + ")" : std::string())
              << " is already watching " << data << ".\n";
    return 1;
  }
  if (const auto* unwritable = std::get_if<InstanceClaim::Unwritable>(&claim)) {
    std::cerr << "lumbra-watch: cannot write in the data directory " << data << " (" << unwritable->reason
              << ").\n";
    return 1;
  }
  Watcher watcher(options, environment, home, data, signals);
  const int status = watcher.run();
  (void)platform::removeFile(platform::joinPath(data, InstanceClaim::pidName));
  return status;
}

}  // namespace vessamire::watch
