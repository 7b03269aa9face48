// The watch's loop and state: one iteration folds what arrived (the
// listening loop's batches, the hooks' reports, the user's answers) through
// HostPass, shows it (the table or JSON lines), alerts, keeps the room and
// the game state, and waits for the next thing to happen: a signal, a
// wake-up from another thread (a batch, a prompt, a room request), a key,
// a due notice or the next second. Keys are handled in WatcherKeys.cpp.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Agents/AnsweredQuestions.h"
#include "DesktopNotifier.h"
#include "Foundation/Calendar.h"
#include "Host/HostPass.h"
#include "Keys.h"
#include "Platform/Signals.h"
#include "Platform/UnixSockets.h"
#include "PromptDesk.h"
#include "RoomDesk.h"
#include "RoomPicture.h"
#include "Screen.h"
#include "SessionEvents.h"
#include "SessionJump.h"
#include "SessionProcesses.h"
#include "SessionReply.h"
#include "TableView.h"
#include "Unlocks/VessamireStore.h"
#include "WatchHost.h"
#include "WatchInputs.h"

namespace vessamire::watch {

class Watcher {
 public:
  static constexpr std::string_view noLongerShown = "The session is no longer shown; nothing was sent.";

  Watcher(const WatchOptions& options, const Environment& environment, std::string home, std::string data,
          platform::SignalInbox& signals);

  // Watches until a signal or the user ends it; the exit status.
  int run();

 private:
  HostPass::Setup setup();
  static SessionProcesses::Timing processTiming(const WatchOptions& options);
  void step(Time now);
  // What the passes of one step gave.
  struct Folded {
    std::vector<AttentionNotice> notices;
    std::vector<HostPass::GameStep> game;
    bool sessionsChanged = false;
  };
  void fold(bool changed, HostPass::Input input, Folded& folded);
  void show(const std::vector<AttentionNotice>& notices, const std::vector<HostPass::GameStep>& game,
            const std::vector<AgentSession>& shown,
            const std::vector<PermissionPrompt>& prompts, Time now);
  void press(const Key& key, Time now);
  bool pressPrompt(const Key& key, Time now);
  void pressTyping(const Key& key, Time now);
  void answerKey(const AgentPanelModel::Row* row, const std::string& key, Time now);
  void answerPart(const AgentPanelModel::Row& row, long number);
  // `shownAs`: the session as the table named it when the key was pressed.
  void startTyping(const std::string& sessionID, const std::string& shownAs);
  void reply(const std::string& sessionID, const std::string& shownAs, const ReplyChoice& choice, Time now);
  std::optional<ReplyOutcome> send(const AgentSession* session, const std::string& shownAs, const ReplyChoice& choice);
  bool declined(WatchOptions::SessionKey key);
  std::vector<AgentSession> presented(Time now);
  const AgentSession* find(const std::string& id) const;
  void keepRoom(const AgentPanelModel& panel, Time now, bool sessionsChanged, bool tiesChanged);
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
  // Set while the host is made (before it): what a new game state earned.
  std::vector<HostPass::GameStep> welcome_;
  bool gameDirty_ = false;
  std::mutex hostLock_;  // the fold and its game state, shared with the room desk
  HostPass host_;
  platform::sockets::Wakeup wake_;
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
  std::optional<std::string> answering_;  // the session the answer being typed goes to
  std::optional<SessionJump> jumps_;
  SessionEvents events_;
  ReportWatch reports_;
  SessionProcesses processes_;  // each session's agent process, and those gone
  std::set<AgentKind> enabled_;
  std::optional<Time> settingsReadAt_;
  std::vector<AgentSession> sessions_;
  std::set<std::string> foldedGone_;  // the gone sessions as the host last folded them
  std::vector<std::pair<std::string, AgentPanelModel::Status>> roomRows_;
  std::vector<AgentActivity> pending_;
  size_t firstPass_ = 0;  // of `pending_`, from the front: the listeners' first pass
  bool first_ = true;
  bool caughtUp_ = false;  // the listeners' first pass has arrived: steps may show
  bool keysOpen_ = true;
  bool stopping_ = false;
  bool outputClosed_ = false;
  std::optional<Time> savedAt_;
  std::optional<Time> roomWrittenAt_;
};

}  // namespace vessamire::watch
