/*
 * Turns session states, notices and earned rewards into one-line JSON strings, which it returns
 * and leaves the caller to print. `shownSessions` picks the list that `update` takes, and `update`
 * compares it with `written_`, the only state kept between calls. One object must therefore see
 * the whole list each time: a session left out is reported gone. The three static line makers
 * touch no state and can be called in any order.
 */
#include "SessionEvents.h"

#include <set>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"

namespace vessamire::watch {

std::vector<AgentSession> shownSessions(const std::vector<AgentSession>& sessions, const AgentPanelModel& panel) {
  std::map<std::string, const AgentSession*> byID;
  // The first of two sessions with the same id wins. The map points into `sessions`, which must
  // stay unchanged until the rows are read.
  for (const auto& session : sessions) byID.try_emplace(session.id, &session);
  std::vector<AgentSession> shown;
  for (const auto& row : panel.rows) {
    // A row without a matching session is skipped.
    if (const auto found = byID.find(row.id); found != byID.end()) shown.push_back(*found->second);
  }
  return shown;
}

namespace {

// A script may print the lines on a terminal: every control character an
// agent wrote, 8-bit ones too, stays an escape.
constexpr json::WriteOptions terminalSafe{.escapeTerminalControls = true};

std::string line(OrderedJson object) { return json::write(object, terminalSafe); }

}  // namespace

std::vector<std::string> SessionEvents::update(const std::vector<AgentSession>& shown) {
  std::vector<std::string> lines;
  std::set<std::string> present;
  for (const AgentSession& session : shown) {
    present.insert(session.id);
    std::string encoded = json::write(JsonCoding<AgentSession>::encode(session), terminalSafe);
    const auto known = written_.find(session.id);
    // Comparing the encoded text makes a change in any encoded field count.
    if (known != written_.end() && known->second == encoded) continue;
    // The session's own JSON, keys sorted as the library writes it, after "kind".
    lines.push_back(R"({"kind":"session","session":)" + encoded + "}");
    // Moved from only here, since the line above still reads `encoded`.
    written_.insert_or_assign(session.id, std::move(encoded));
  }
  // With a, b and c written and a and c shown, only b gets a line. Erasing it means that b, if
  // shown again, is written in full.
  for (auto entry = written_.begin(); entry != written_.end();) {
    if (present.contains(entry->first)) {
      ++entry;
      continue;
    }
    OrderedJson object;
    object["kind"] = "gone";
    object["id"] = entry->first;
    lines.push_back(line(std::move(object)));
    entry = written_.erase(entry);
  }
  return lines;
}

std::string SessionEvents::noticeLine(const AttentionNotice& notice) {
  OrderedJson object;
  object["kind"] = "notice";
  object["sessionID"] = notice.sessionID;
  object["title"] = notice.title();
  object["body"] = notice.body();
  return line(std::move(object));
}

std::string SessionEvents::momentLine(const AchievementMoment& moment) {
  OrderedJson object;
  object["kind"] = "moment";
  object["achievement"] = moment.id;
  object["title"] = moment.title;
  object["detail"] = moment.detail;
  object["pieceIDs"] = moment.pieceIDs;
  object["earnedAt"] = moment.earnedAt;
  object["whileYouWereAway"] = moment.whileYouWereAway;
  return line(std::move(object));
}

// Shares its kind with `momentLine`; the "offering" key tells them apart.
std::string SessionEvents::offeringLine(const Offering& offering) {
  OrderedJson object;
  object["kind"] = "moment";
  object["offering"] = offering.id;
  object["title"] = offering.title;
  object["grade"] = std::string(rawValue(offering.kind));
  object["earnedAt"] = offering.earnedAt;
  return line(std::move(object));
}

}  // namespace vessamire::watch
