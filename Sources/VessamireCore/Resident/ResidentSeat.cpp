/*
 * Finds the point on a piece's picture where the keeper is drawn and the way it faces there.
 * `point` first asks `kind` whether the piece is one the keeper uses, then prefers a correction
 * from the overrides map and otherwise measures the visible rectangle through `derived`.
 * `overrides` and `overridesIn` read that map from JSON, and `document` writes one back in the
 * same shape.
 */
#include "Resident/ResidentSeat.h"

#include <algorithm>
#include <cmath>

#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

using Kind = ResidentSeat::Kind;

Point decodePoint(const Json& value) {
  return Point{json::required<double>(value, "x"), json::required<double>(value, "y")};
}

// A missing or null "seats" is an empty result, but one bad point throws out of the loop, so the
// good entries beside it are lost too.
ResidentSeat::Overrides decodeSeats(const Json& document) {
  const Json& object = json::requireObject(document);
  ResidentSeat::Overrides seats;
  const auto found = object.find("seats");
  if (found == object.end() || found->is_null()) return seats;
  for (const auto& [pieceID, value] : json::requireObject(*found).items()) seats.insert_or_assign(pieceID, decodePoint(value));
  return seats;
}

}  // namespace

std::optional<Kind> ResidentSeat::kind(std::string_view pieceID) {
  static const std::map<std::string, Kind, std::less<>> kinds = {
      {"floor-cushion", Kind::top}, {"beanbag", Kind::top}, {"armchair", Kind::chair}, {"laptop", Kind::desk}};
  if (const auto found = kinds.find(pieceID); found != kinds.end()) return found->second;
  return std::nullopt;
}

std::optional<Point> ResidentSeat::point(std::string_view pieceID, const Art& art, bool facesLeft, const Overrides& overrides) {
  const std::optional<Kind> seatKind = kind(pieceID);
  if (!seatKind) return std::nullopt;
  if (const auto found = overrides.find(pieceID); found != overrides.end()) {
    Point corrected = found->second;
    // With a picture 32 wide, a corrected x of 20 becomes 12. `facesLeft` plays no part here; it
    // matters only to `derived`.
    if (art.isMirrored) corrected.x = art.size.width - corrected.x;
    return corrected;
  }
  return derived(*seatKind, art, facesLeft);
}

Point ResidentSeat::derived(Kind kind, const Art& art, bool facesLeft) {
  const Rect& v = art.visible;
  switch (kind) {
    // The quarter-width limit keeps the point low on a tall picture: 40 wide and 60 high gives
    // min(30, 10) = 10 above the lower edge.
    case Kind::top: return {v.midX(), v.minY() + std::min(v.height() * 0.5, v.width() * 0.25)};
    case Kind::chair: return {v.midX(), v.minY() + v.height() * 0.6};
    case Kind::desk: return {facesLeft ? v.minX() - 4 : v.maxX() + 4, v.maxY() + 1};
  }
  return {v.midX(), v.midY()};
}

std::optional<Facing> ResidentSeat::facing(Kind kind, std::optional<Facing> piece, std::optional<Facing> asked) {
  switch (kind) {
    case Kind::desk:
      if (piece && !facing::pointsLeft(*piece)) return Facing::frontLeft;
      return Facing::frontRight;
    case Kind::top:
    case Kind::chair:
      if (!piece) return asked;
      return facing::pointsLeft(*piece) ? Facing::frontLeft : Facing::frontRight;
  }
  return asked;
}

ResidentSeat::Overrides ResidentSeat::overrides(std::optional<std::string_view> bytes) {
  if (!bytes) return {};
  const std::optional<Json> document = json::parse(*bytes);
  if (!document) return {};
  return overridesIn(*document);
}

ResidentSeat::Overrides ResidentSeat::overridesIn(const Json& document) {
  Overrides seats;
  try {
    seats = decodeSeats(document);
  } catch (const DecodeError&) {
    return {};
  } catch (const std::exception&) {
    return {};
  }
  // Runs only after the whole document decoded, and drops single entries where a decoding error
  // drops them all.
  std::erase_if(seats, [](const auto& entry) { return !std::isfinite(entry.second.x) || !std::isfinite(entry.second.y); });
  return seats;
}

std::string ResidentSeat::document(const Overrides& overrides) {
  Json seats = Json::object();
  for (const auto& [pieceID, point] : overrides) seats[pieceID] = Json{{"x", point.x}, {"y", point.y}};
  return json::write(Json{{"seats", std::move(seats)}});
}

}  // namespace vessamire
