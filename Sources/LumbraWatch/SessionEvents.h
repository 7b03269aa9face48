// The JSON lines lumbra-watch writes when it does not draw a table, one
// object a line, for a status bar or a script:
//   {"kind":"session","session":<AgentSession>}  when a shown session appears or changes
//   {"kind":"gone","id":"…"}                       when it is no longer shown
//   {"kind":"notice","sessionID":"…","title":"…","body":"…"}
//   {"kind":"moment","achievement":"ship-it","title":"…","detail":"…","pieceIDs":[…],
//    "earnedAt":…,"whileYouWereAway":false}              when the game earns an achievement
//   {"kind":"moment","offering":"offering-1","title":"Paper Offering","grade":"paper",
//    "earnedAt":…}                                        when an offering is placed
// (times in seconds since 2001-01-01).
// `SessionEvents` remembers what it last wrote of each session, so a
// session is written again only when its JSON changed. Control characters
// (C0, DEL and C1) are written as \u escapes, so an agent's text cannot
// reach a terminal raw even when the lines are printed on one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Achievements/AchievementMoment.h"
#include "Agents/AgentPanelModel.h"
#include "Notifications/AttentionNotice.h"
#include "Offerings/Offering.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

// Every session that has a panel row, in the panel's order: those the
// lines tell of.
std::vector<AgentSession> shownSessions(const std::vector<AgentSession>& sessions, const AgentPanelModel& panel);

class SessionEvents {
 public:
  // The lines for the sessions shown now (in their order), then one "gone"
  // line per session shown before and no longer, by id.
  [[nodiscard]] std::vector<std::string> update(const std::vector<AgentSession>& shown);

  static std::string noticeLine(const AttentionNotice& notice);
  static std::string momentLine(const AchievementMoment& moment);
  static std::string offeringLine(const Offering& offering);

 private:
  std::map<std::string, std::string> written_;  // session id → its JSON as last written
};

}  // namespace vessamire::watch
