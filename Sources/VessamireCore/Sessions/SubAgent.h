// Sub-agents a session starts. Whether one still counts as working, and
// whether it is still worth showing, follows from its last update and three
// thresholds at the time asked, without any new update.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

enum class SubAgentPhase { working, replied, finished };
template <>
struct EnumNames<SubAgentPhase> {
  static constexpr std::array<std::string_view, 3> names = {"working", "replied", "finished"};
};

enum class SubAgentStatus { working, finished };
template <>
struct EnumNames<SubAgentStatus> {
  static constexpr std::array<std::string_view, 2> names = {"working", "finished"};
};

// One report about a sub-agent: the payload of `subAgentUpdated`.
struct SubAgentUpdate {
  std::string id;
  std::optional<std::string> label;
  SubAgentPhase phase = SubAgentPhase::working;
  bool operator==(const SubAgentUpdate&) const = default;
};

struct SubAgent {
  using Phase = SubAgentPhase;
  using Status = SubAgentStatus;

  struct Thresholds {
    double quietAfter = 600;         // a `working` sub-agent gone quiet counts as finished
    double repliedSettle = 60;       // a `replied` one still counts as working this long
    double finishedVisibleFor = 120; // listed this long after it counts as finished
    static const Thresholds standard;
    bool operator==(const Thresholds&) const = default;
  };

  std::string id;
  std::optional<std::string> label;
  Phase phase = Phase::working;
  Time startedAt = 0;
  Time lastActivityAt = 0;

  Time finishedAt(const Thresholds& thresholds = Thresholds::standard) const;
  Status status(Time now, const Thresholds& thresholds = Thresholds::standard) const;
  bool isCurrent(Time now, const Thresholds& thresholds = Thresholds::standard) const;

  bool operator==(const SubAgent&) const = default;
};

inline const SubAgent::Thresholds SubAgent::Thresholds::standard{};

template <>
struct JsonCoding<SubAgentUpdate> {
  static Json encode(const SubAgentUpdate& value);
  static SubAgentUpdate decode(const Json& value);
};
template <>
struct JsonCoding<SubAgent> {
  static Json encode(const SubAgent& value);
  static SubAgent decode(const Json& value);
};

}  // namespace vessamire
