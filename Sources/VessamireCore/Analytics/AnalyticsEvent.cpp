/*
 * Gives analytics events their wire name, their details as strings, a list of possible cases, and
 * the order and hash that let them serve as container keys. The details map is the common ground:
 * it describes an event's payload in text, and both the order and the hash combine it with the
 * index of the variant's alternative. A payload field left out of the details would therefore make
 * events that differ only in that field equivalent in sorted containers.
 */
#include "Analytics/AnalyticsEvent.h"

#include <tuple>

#include "Foundation/Overloaded.h"
#include "Island/IslandState.h"

namespace vessamire {

namespace {

using Details = std::map<std::string, std::string>;

Details one(const char* key, std::string_view value) { return {{key, std::string(value)}}; }

// Expands each event type over the values its payload can take. The compiler does not notice a
// type missing from this list, so a new one has to be added by hand. Events with two payload
// fields need the full product: three agent kinds and two answer places, for example, would give
// six cases.
std::vector<AnalyticsEvent> makeAllCases() {
  using E = AnalyticsEvent;
  std::vector<AnalyticsEvent> cases = {E::FirstLaunch{}, E::AppLaunched{}, E::DailyActive{},
                                       E::WindowOpened{}, E::RoomArranged{}, E::JumpUsed{}};
  for (const auto character : residentCharacter::allCases) cases.emplace_back(E::CharacterChosen{character});
  for (const auto how : allCases<E::IslandOpening>()) cases.emplace_back(E::IslandOpened{how});
  for (const auto page : allCases<E::WindowPage>()) cases.emplace_back(E::WindowPageViewed{page});
  for (const auto& light : RoomLightChoice::allCases()) cases.emplace_back(E::LightChosen{light});
  const auto kinds = allCases<AgentKind>();
  for (const auto kind : kinds) cases.emplace_back(E::SessionSeen{kind});
  for (const auto kind : kinds) cases.emplace_back(E::TurnFinished{kind});
  for (const auto kind : kinds) cases.emplace_back(E::QuestionShown{kind});
  for (const auto kind : kinds) {
    for (const auto place : allCases<E::AnswerPlace>()) cases.emplace_back(E::QuestionAnswered{kind, place});
  }
  for (const auto target : allCases<E::ReplyTarget>()) cases.emplace_back(E::ReplySent{target});
  for (const auto kind : allCases<Offering::Kind>()) cases.emplace_back(E::OfferingOpened{kind});
  for (const auto category : allCases<PieceCategory>()) cases.emplace_back(E::PieceUnlocked{category});
  for (const auto kind : kinds) cases.emplace_back(E::AgentConnected{kind});
  for (const auto enabled : allCases<E::Switch>()) cases.emplace_back(E::NotificationsChanged{enabled});
  return cases;
}

}  // namespace

std::string_view AnalyticsEvent::wireName() const { return rawValue(name()); }

std::map<std::string, std::string> AnalyticsEvent::details() const {
  // The visitor has one handler per event type and no catch-all, so a new type in the variant does
  // not compile until its details are decided here.
  return std::visit(
      Overloaded{
          [](const FirstLaunch&) { return Details{}; },
          [](const AppLaunched&) { return Details{}; },
          [](const DailyActive&) { return Details{}; },
          [](const CharacterChosen& e) { return one("character", residentCharacter::id(e.character)); },
          [](const IslandOpened& e) { return one("how", rawValue(e.how)); },
          [](const WindowOpened&) { return Details{}; },
          [](const WindowPageViewed& e) { return one("page", rawValue(e.page)); },
          [](const RoomArranged&) { return Details{}; },
          [](const LightChosen& e) { return one("light", e.light.name()); },
          [](const SessionSeen& e) { return one("agent", rawValue(e.agent)); },
          [](const TurnFinished& e) { return one("agent", rawValue(e.agent)); },
          [](const QuestionShown& e) { return one("agent", rawValue(e.agent)); },
          [](const QuestionAnswered& e) {
            // The one event with two details. The map sorts by key, so "agent" comes before
            // "where" however they are written here.
            return Details{{"agent", std::string(rawValue(e.agent))}, {"where", std::string(rawValue(e.where))}};
          },
          [](const JumpUsed&) { return Details{}; },
          [](const ReplySent& e) { return one("to", rawValue(e.to)); },
          [](const OfferingOpened& e) { return one("offering", rawValue(e.offering)); },
          [](const PieceUnlocked& e) { return one("category", rawValue(e.category)); },
          [](const AgentConnected& e) { return one("agent", rawValue(e.agent)); },
          [](const NotificationsChanged& e) { return one("enabled", rawValue(e.enabled)); },
      },
      value);
}

bool AnalyticsEvent::isCounted() const {
  // There is deliberately no default label in effect: each name is listed, so a compiler that
  // warns about unhandled enumerators can point out a new one. The return after the switch is
  // reached only by a value outside the listed names.
  switch (name()) {
    case Name::firstLaunch:
    case Name::appLaunched:
    case Name::dailyActive:
      return false;
    case Name::characterChosen:
    case Name::islandOpened:
    case Name::windowOpened:
    case Name::windowPageViewed:
    case Name::roomArranged:
    case Name::lightChosen:
    case Name::sessionSeen:
    case Name::turnFinished:
    case Name::questionShown:
    case Name::questionAnswered:
    case Name::jumpUsed:
    case Name::replySent:
    case Name::offeringOpened:
    case Name::pieceUnlocked:
    case Name::agentConnected:
    case Name::notificationsChanged:
      return true;
  }
  return true;
}

const std::vector<AnalyticsEvent>& AnalyticsEvent::allCases() {
  // Built on the first call and initialised once even when threads race to it; later calls return
  // a reference to the same vector.
  static const std::vector<AnalyticsEvent> cases = makeAllCases();
  return cases;
}

// Compares the variant index first, so the order of types follows their position in the variant,
// and moving an alternative changes the sort order. Within one type the details maps are compared
// pair by pair: two SessionSeen events share the key "agent" and are ordered by its value, while
// two JumpUsed events have empty maps and are equivalent.
bool operator<(const AnalyticsEvent& a, const AnalyticsEvent& b) {
  if (a.value.index() != b.value.index()) return a.value.index() < b.value.index();
  return a.details() < b.details();
}

// Only the four triggers listed first yield an opening; the remaining events give none, so a
// caller has nothing to record for them.
std::optional<AnalyticsEvent::IslandOpening> islandOpening(IslandEvent event) {
  using Opening = AnalyticsEvent::IslandOpening;
  switch (event) {
    case IslandEvent::pointerEntered: return Opening::hover;
    case IslandEvent::clicked: return Opening::click;
    case IslandEvent::shortcutToggled: return Opening::shortcut;
    case IslandEvent::questionAsked: return Opening::question;
    case IslandEvent::pointerExited:
    case IslandEvent::escapePressed:
    case IslandEvent::questionSettled:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vessamire

// Starts from the variant index, so SessionSeen and TurnFinished for the same agent begin from
// different seeds although their details match. An event without details hashes to its index
// alone; one at index 9 with a single detail gives (9 * 31 + key hash) * 31 + value hash. The map
// iterates in key order, so equal details are mixed in the same sequence.
size_t std::hash<vessamire::AnalyticsEvent>::operator()(const vessamire::AnalyticsEvent& event) const noexcept {
  size_t seed = event.value.index();
  for (const auto& [key, value] : event.details()) {
    seed = seed * 31 + std::hash<std::string>{}(key);
    seed = seed * 31 + std::hash<std::string>{}(value);
  }
  return seed;
}
