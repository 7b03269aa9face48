#include "Watcher.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Achievements/AchievementCatalogue.h"
#include "Awareness/RoomSnapshotFile.h"
#include "Listeners/ListeningLoop.h"
#include "LocalCalendar.h"
#include "Platform/Clock.h"
#include "Platform/StandardStreams.h"
#include "Platform/Terminal.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire::watch {

namespace {

namespace sockets = platform::sockets;

struct Timing {
  double tick = 1;            // the table's times and the due notices are looked at this often
  double saveEvery = 5;       // the game state is written at most this often
  double settingsEvery = 10;  // which agents' hooks are installed is read again this often
};
constexpr Timing timing{};

}  // namespace

Watcher::Watcher(const WatchOptions& options, const Environment& environment, std::string home, std::string data,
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
      desk_(data_, host_, hostLock_, wake_),
      processes_(SessionProcesses::Probes::machine(environment, home_, data_), processTiming(options)) {}


SessionProcesses::Timing Watcher::processTiming(const WatchOptions& options) {
  SessionProcesses::Timing timing = SessionProcesses::Timing::standard;
  // No process writes a played session, so none can be seen going.
  if (options.playsItsAgent) {
    timing.lostAfter = std::numeric_limits<double>::infinity();
    timing.judgesUnseen = false;
  }
  return timing;
}

HostPass::Setup Watcher::setup() {
  const Time now = platform::wallClockNow();
  UnlockEngine engine(PieceCatalogue::standard(), AchievementCatalogue::standard(), calendar_);
  auto loaded = store_.load(engine, now);
  // A state made new here (none on disk, or one set aside) earned its
  // welcome just now: it shows once, as every achievement does, and is
  // saved at once so that a later start does not earn it again.
  if (!std::holds_alternative<VessamireStore::FromFile>(loaded.source)) {
    UnlockEngine::Result welcome;
    for (const EarnedAchievement& earned : loaded.state.achievements) {
      if (auto moment = engine.moment(earned)) welcome.moments.push_back(std::move(*moment));
    }
    if (!welcome.moments.empty()) welcome_.push_back(HostPass::GameStep{"", std::move(welcome), {}});
    gameDirty_ = true;
  }
  return HostPass::Setup{now, std::move(engine), std::move(loaded.state)};
}


int Watcher::run() {
  const bool table = !options_.json && platform::isTerminal(1);
  if (table) {
    screen_.emplace(0, 1);
    prompts_.emplace(data_, wake_);
    // Another watcher's socket is never taken over: lumbra-hook keeps asking it.
    if (!prompts_->start()) prompts_.reset();
    auto surroundings = watch::Surroundings::machine(environment_, home_);
    // Answers and jumps go where the watch placed each session's run.
    surroundings.runs = [this] { return processes_.ties(); };
    replies_.emplace(surroundings);
    jumps_.emplace(surroundings);
  }
  // Without the room socket agents hear that nobody answers; the rest goes on.
  (void)desk_.start();
  ListenedBatches batches(AgentListeners::defaults(environment_, home_), wake_);

  while (!stopping_) {
    const Time now = platform::wallClockNow();
    // Nothing shows before the listeners have read what the agents wrote
    // before the watch started: the hooks' reports alone would show its
    // sessions without what they did, put right a moment later.
    caughtUp_ = caughtUp_ || batches.caughtUp();
    if (caughtUp_) {
      auto arrived = batches.take();
      // Taken once, before anything else arrives: the first pass is at
      // the front of what is pending.
      if (arrived.firstPass > 0) firstPass_ = pending_.size() + arrived.firstPass;
      appendBatch(pending_, std::move(arrived.activities));
      step(now);
      if (stopping_) break;
      if (options_.beside && options_.beside(sessions_, screen_.has_value(), now)) break;
    }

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
    if (screen_ && !options_.caption) {
      view_.places = WatchedPlaces::look(environment_, home_, data_);
      view_.places->self = options_.self;
    }
  }
  changed = reports_.refresh(data_, settingsDue) || changed;
  // An agent that quit ends its session, whatever its last report said.
  changed = processes_.check(reports_.reports(), enabled_, now) || changed;
  std::vector<AgentActivity> listened = std::exchange(pending_, {});
  // What was read after the first pass was written while the watch
  // watched, whatever the agent stamped it; a gone session read again may
  // be continued by a new run, and is then shown again in this pass.
  const size_t firstPass = std::min(std::exchange(firstPass_, 0), listened.size());
  changed = processes_.read(listened, 0, firstPass, true, now) || changed;
  changed = processes_.read(listened, firstPass, listened.size(), false, now) || changed;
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

  Folded folded;
  folded.game = std::exchange(welcome_, {});
  fold(changed,
       {.listened = std::move(listened),
        .answers = std::move(answers),
        .prompts = prompts,
        .now = now,
        .readWhileWatchedFrom = firstPass},
       folded);
  first_ = false;
  for (const std::string& sentence : desk_.takeNotices()) view_.notice(sentence);
  // One panel for the lines and the room: which sessions are shown, in which order.
  AgentPanelModel panel(sessions_, now);
  std::vector<AgentSession> shown = shownSessions(sessions_, panel);
  // Matched before they show: a session whose agent went while nobody
  // watched ends before anyone sees it working.
  const bool tiesChanged = processes_.match(shown, now);
  if (processes_.gone() != foldedGone_) {
    fold(true, {.prompts = prompts, .now = now, .readWhileWatchedFrom = 0}, folded);
    panel = AgentPanelModel(sessions_, now);
    shown = shownSessions(sessions_, panel);
  }
  show(folded.notices, folded.game, shown, prompts, now);
  keepRoom(panel, now, folded.sessionsChanged, tiesChanged);
  save(now);
}

// A pass of the host over what arrived, when anything did, else the due
// notices; what it gives is added to `folded`.
void Watcher::fold(bool changed, HostPass::Input input, Folded& folded) {
  std::lock_guard guard(hostLock_);
  if (changed) {
    input.reports = reports_.reports();
    input.enabled = enabled_;
    input.gone = processes_.gone();
    input.seenGoing = processes_.seenGoing();
    input.continued = processes_.takeContinued();
    auto outcome = host_.pass(std::move(input));
    foldedGone_ = processes_.gone();
    folded.sessionsChanged = folded.sessionsChanged || outcome.sessions != sessions_;
    sessions_ = std::move(outcome.sessions);
    std::move(outcome.notices.begin(), outcome.notices.end(), std::back_inserter(folded.notices));
    std::move(outcome.game.begin(), outcome.game.end(), std::back_inserter(folded.game));
    gameDirty_ = gameDirty_ || outcome.gameChanged;
  } else if (const auto due = host_.nextDueAt(); due && *due <= input.now) {
    auto notices = host_.collectDue(input.now);
    std::move(notices.begin(), notices.end(), std::back_inserter(folded.notices));
  }
  gameDirty_ = desk_.takeChanged() || gameDirty_;
}

void Watcher::show(const std::vector<AttentionNotice>& notices, const std::vector<HostPass::GameStep>& game,
                   const std::vector<AgentSession>& shown,
                   const std::vector<PermissionPrompt>& prompts, Time now) {
  // What the game earned rings no bell: nobody is waited for. Its lines
  // never push an alert out; the table keeps those while their sessions wait.
  if (screen_) view_.earned(game);
  for (const AttentionNotice& notice : notices) {
    notifier_.post(notice);
    if (screen_) {
      view_.notice(notice);
      if (options_.notify) screen_->bell();
    }
  }
  if (screen_) {
    if (options_.caption) view_.caption = options_.caption(shown, now);
    // The table shows answers typed from it as taken (see `presented`).
    screen_->draw(view_.lines(AgentPanelModel(presented(now), now), prompts, now, screen_->size()));
    return;
  }
  for (const std::string& line : events_.update(shown)) emit(line);
  for (const AttentionNotice& notice : notices) emit(SessionEvents::noticeLine(notice));
  // A script gets each achievement and offering on its own.
  for (const auto& step : game) {
    for (const auto& moment : step.unlocked.moments) emit(SessionEvents::momentLine(moment));
    for (const auto& offering : step.offerings) emit(SessionEvents::offeringLine(offering));
  }
}

// room.json at every heartbeat and whenever the room's guardians or their
// processes change.
void Watcher::keepRoom(const AgentPanelModel& panel, Time now, bool sessionsChanged, bool tiesChanged) {
  std::vector<std::pair<std::string, AgentPanelModel::Status>> rows;
  for (const auto& row : panel.rows) rows.emplace_back(row.id, row.status);
  const bool heartbeat = !roomWrittenAt_ || now - *roomWrittenAt_ >= RoomSnapshotFile::heartbeat ||
                         now < *roomWrittenAt_;
  if (!heartbeat && !tiesChanged && !(sessionsChanged && rows != roomRows_) && !desk_.takeRoomChanged()) return;
  roomRows_ = std::move(rows);
  RoomSnapshot snapshot;
  {
    std::lock_guard guard(hostLock_);
    snapshot = picture_.snapshot(panel, processes_.ties(), host_.engine(), host_.game(), calendar_, now);
  }
  // A failed write is tried again at the next heartbeat; lumbra-mcp then
  // says the room is not there, which is the truth.
  if (RoomSnapshotFile::write(snapshot, data_)) roomWrittenAt_ = now;
}

void Watcher::save(Time now) {
  if (!gameDirty_) return;
  if (savedAt_ && now - *savedAt_ < timing.saveEvery && now >= *savedAt_) return;
  // Encoded while the desk's thread waits, rather than copied whole first.
  std::string bytes;
  {
    std::lock_guard guard(hostLock_);
    bytes = VessamireStore::encode(host_.game());
  }
  savedAt_ = now;
  if (store_.saveEncoded(bytes, now)) gameDirty_ = false;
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

}  // namespace vessamire::watch
