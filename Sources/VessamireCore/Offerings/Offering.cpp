/*
 * Gives an offering its display name and its filling progress, and turns it into JSON and back.
 * Encoding and decoding use the same six keys, so a key changed in one must change in the other,
 * and states already saved under the old key would no longer decode.
 */
#include "Offerings/Offering.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"

namespace vessamire {

std::string_view Offering::name(Kind kind) {
  switch (kind) {
    case Kind::paper: return "Paper";
    case Kind::wooden: return "Wooden";
    case Kind::silver: return "Silver";
    case Kind::gold: return "Gold";
    case Kind::jade: return "Jade";
    case Kind::moonlit: return "Moonlit";
  }
  // Reached only by a value outside the six cases, such as one made by a cast.
  return "Paper";
}

double Offering::progress() const {
  // Keeps an offering that is ready at once from dividing by zero. Otherwise 15 minutes of 20 give
  // 0.75, and 25 of 20 give 1.
  if (agentMinutesNeeded <= 0) return 1;
  return std::min(agentMinutesDone / agentMinutesNeeded, 1.0);
}

Json JsonCoding<Offering>::encode(const Offering& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "kind", value.kind);
  json::put(object, "title", value.title);
  json::put(object, "earnedAt", value.earnedAt);
  json::put(object, "agentMinutesNeeded", value.agentMinutesNeeded);
  json::put(object, "agentMinutesDone", value.agentMinutesDone);
  return object;
}

Offering JsonCoding<Offering>::decode(const Json& value) {
  Offering offering;
  offering.id = json::required<std::string>(value, "id");
  offering.kind = json::required<Offering::Kind>(value, "kind");
  offering.title = json::required<std::string>(value, "title");
  offering.earnedAt = json::required<double>(value, "earnedAt");
  offering.agentMinutesNeeded = json::required<double>(value, "agentMinutesNeeded");
  offering.agentMinutesDone = json::required<double>(value, "agentMinutesDone");
  return offering;
}

}  // namespace vessamire
