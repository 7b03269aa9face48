// The closed vocabulary of usage analytics: nineteen events, each with a wire
// name and a few details drawn from fixed lists (character ids, agent kinds,
// page names ...), so an event never carries a path, a title, a prompt or a
// session identifier. Three events are reported one by one; every other one
// is counted into hourly tallies by the analytics state.
//
//   const AnalyticsEvent event = AnalyticsEvent::QuestionAnswered{AgentKind::codex, AnalyticsEvent::AnswerPlace::terminal};
//   event.details();  // {"agent": "codex", "where": "terminal"}
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Foundation/Enum.h"
#include "Offerings/Offering.h"
#include "Resident/ResidentCharacter.h"
#include "Scene/RoomLighting.h"
#include "Sessions/AgentKind.h"
#include "Unlocks/Piece.h"

namespace vessamire {

enum class IslandEvent;

struct AnalyticsEvent {
  // How the island overlay came to open.
  enum class IslandOpening { hover, click, shortcut, question, welcome };
  // The page of the main window that was viewed.
  enum class WindowPage { stats, room, agents, vault, settings };
  // Where the user answered an agent's question.
  enum class AnswerPlace { card, terminal };
  // What a typed reply went to.
  enum class ReplyTarget { question, agent };
  enum class Switch { on, off };
  // The events' names, in the order of the cases below.
  enum class Name {
    firstLaunch, appLaunched, dailyActive, characterChosen, islandOpened, windowOpened, windowPageViewed,
    roomArranged, lightChosen, sessionSeen, turnFinished, questionShown, questionAnswered, jumpUsed,
    replySent, offeringOpened, pieceUnlocked, agentConnected, notificationsChanged,
  };

  struct FirstLaunch { bool operator==(const FirstLaunch&) const = default; };
  struct AppLaunched { bool operator==(const AppLaunched&) const = default; };
  struct DailyActive { bool operator==(const DailyActive&) const = default; };
  struct CharacterChosen { ResidentCharacter character; bool operator==(const CharacterChosen&) const = default; };
  struct IslandOpened { IslandOpening how; bool operator==(const IslandOpened&) const = default; };
  struct WindowOpened { bool operator==(const WindowOpened&) const = default; };
  struct WindowPageViewed { WindowPage page; bool operator==(const WindowPageViewed&) const = default; };
  struct RoomArranged { bool operator==(const RoomArranged&) const = default; };
  struct LightChosen { RoomLightChoice light; bool operator==(const LightChosen&) const = default; };
  struct SessionSeen { AgentKind agent; bool operator==(const SessionSeen&) const = default; };
  struct TurnFinished { AgentKind agent; bool operator==(const TurnFinished&) const = default; };
  struct QuestionShown { AgentKind agent; bool operator==(const QuestionShown&) const = default; };
  struct QuestionAnswered {
    AgentKind agent;
    AnswerPlace where;
    bool operator==(const QuestionAnswered&) const = default;
  };
  struct JumpUsed { bool operator==(const JumpUsed&) const = default; };
  struct ReplySent { ReplyTarget to; bool operator==(const ReplySent&) const = default; };
  struct OfferingOpened { Offering::Kind offering; bool operator==(const OfferingOpened&) const = default; };
  struct PieceUnlocked { Piece::Category category; bool operator==(const PieceUnlocked&) const = default; };
  struct AgentConnected { AgentKind agent; bool operator==(const AgentConnected&) const = default; };
  struct NotificationsChanged { Switch enabled; bool operator==(const NotificationsChanged&) const = default; };

  // The variant index is the case's `Name`.
  using Value = std::variant<FirstLaunch, AppLaunched, DailyActive, CharacterChosen, IslandOpened, WindowOpened,
                             WindowPageViewed, RoomArranged, LightChosen, SessionSeen, TurnFinished, QuestionShown,
                             QuestionAnswered, JumpUsed, ReplySent, OfferingOpened, PieceUnlocked, AgentConnected,
                             NotificationsChanged>;
  Value value;

  template <class Case>
    requires std::is_constructible_v<Value, Case>
  AnalyticsEvent(Case event) : value(std::move(event)) {}  // NOLINT: every case is an event

  Name name() const { return static_cast<Name>(value.index()); }
  // The wire name, "first_launch" ... "notifications_changed".
  std::string_view wireName() const;
  // The details the event reports; empty for payload-free events.
  std::map<std::string, std::string> details() const;
  // False for firstLaunch, appLaunched and dailyActive only.
  bool isCounted() const;

  // Every event value once: the six payload-free ones, then each case with a
  // payload for every payload value in its list's order.
  static const std::vector<AnalyticsEvent>& allCases();

  friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
  // An order for keyed maps: by name, then by details.
  friend bool operator<(const AnalyticsEvent& a, const AnalyticsEvent& b);
};

// The island opening an overlay event means; none for leaving, escaping and a
// settled question (no island event means "welcome").
std::optional<AnalyticsEvent::IslandOpening> islandOpening(IslandEvent event);
constexpr AnalyticsEvent::Switch analyticsSwitch(bool on) { return on ? AnalyticsEvent::Switch::on : AnalyticsEvent::Switch::off; }

// Counts of events, as the activity tally gives them and the client records them.
using AnalyticsCounts = std::map<AnalyticsEvent, int64_t>;

template <>
struct EnumNames<AnalyticsEvent::IslandOpening> {
  static constexpr std::array<std::string_view, 5> names = {"hover", "click", "shortcut", "question", "welcome"};
};
template <>
struct EnumNames<AnalyticsEvent::WindowPage> {
  static constexpr std::array<std::string_view, 5> names = {"stats", "room", "agents", "vault", "settings"};
};
template <>
struct EnumNames<AnalyticsEvent::AnswerPlace> {
  static constexpr std::array<std::string_view, 2> names = {"card", "terminal"};
};
template <>
struct EnumNames<AnalyticsEvent::ReplyTarget> {
  static constexpr std::array<std::string_view, 2> names = {"question", "agent"};
};
template <>
struct EnumNames<AnalyticsEvent::Switch> {
  static constexpr std::array<std::string_view, 2> names = {"on", "off"};
};
// The raw values of names are the wire names.
template <>
struct EnumNames<AnalyticsEvent::Name> {
  static constexpr std::array<std::string_view, 19> names = {
      "first_launch",    "app_launched",   "daily_active",     "character_chosen", "island_opened",
      "window_opened",   "window_page_viewed", "room_arranged", "light_chosen",    "session_seen",
      "turn_finished",   "question_shown", "question_answered", "jump_used",       "reply_sent",
      "offering_opened", "piece_unlocked", "agent_connected",  "notifications_changed"};
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::AnalyticsEvent> {
  size_t operator()(const vessamire::AnalyticsEvent& event) const noexcept;
};
