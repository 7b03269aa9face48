/*
 * Relates the four facings to one another by switches, then uses those relations to pick a drawing
 * that can stand in for a wanted facing. SpriteOrientation rests on the same helpers: an empty
 * `facing_` means art without a front, and its name doubles as its JSON form.
 */
#include "Scene/Facing.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace facing {

bool isFront(Facing f) {
  switch (f) {
    case Facing::frontLeft:
    case Facing::frontRight: return true;
    case Facing::backLeft:
    case Facing::backRight: return false;
  }
  return false;
}

bool pointsLeft(Facing f) {
  switch (f) {
    case Facing::frontLeft:
    case Facing::backLeft: return true;
    case Facing::frontRight:
    case Facing::backRight: return false;
  }
  return false;
}

Facing mirrored(Facing f) {
  switch (f) {
    case Facing::frontLeft: return Facing::frontRight;
    case Facing::frontRight: return Facing::frontLeft;
    case Facing::backLeft: return Facing::backRight;
    case Facing::backRight: return Facing::backLeft;
  }
  return f;
}

// Swaps front and back but keeps the side, so applying it twice gives the starting facing again.
Facing quarterTurn(Facing f) {
  switch (f) {
    case Facing::frontLeft: return Facing::backLeft;
    case Facing::frontRight: return Facing::backRight;
    case Facing::backLeft: return Facing::frontLeft;
    case Facing::backRight: return Facing::frontRight;
  }
  return f;
}

// Mirrored facings have column and row swapped: front-left is (0, 1), front-right is (1, 0).
FacingStep step(Facing f) {
  switch (f) {
    case Facing::frontLeft: return {0, 1};
    case Facing::frontRight: return {1, 0};
    case Facing::backLeft: return {-1, 0};
    case Facing::backRight: return {0, -1};
  }
  return {};
}

std::optional<View> view(Facing wanted, const std::set<Facing>& drawings) {
  const Facing turned = quarterTurn(wanted);
  // Order is preference. Together the four candidates name every facing, so only an empty set
  // finds nothing. With just back-right drawn, front-left turns to back-left, whose mirror is
  // back-right: the result is {backRight, true}.
  const View candidates[] = {
      {wanted, false}, {mirrored(wanted), true}, {turned, false}, {mirrored(turned), true}};
  for (const auto& candidate : candidates) {
    if (drawings.count(candidate.drawing)) return candidate;
  }
  return std::nullopt;
}

}  // namespace facing

// An empty result means unknown text, which differs from a valid orientation of "none".
std::optional<SpriteOrientation> SpriteOrientation::fromName(std::string_view name) {
  if (name == noneName) return none();
  if (auto f = enumFromRaw<Facing>(name)) return facing(*f);
  return std::nullopt;
}

std::string SpriteOrientation::name() const {
  return std::string(facing_ ? rawValue(*facing_) : noneName);
}

std::set<Facing> SpriteOrientation::shows() const {
  if (!facing_) return {};
  return {*facing_, facing::mirrored(*facing_)};
}

bool SpriteOrientation::isMirrored(std::optional<Facing> target) const {
  // Only the sides are compared: front-left against back-right is mirrored, against back-left it
  // is not. Without a facing or a target the answer is false.
  return facing_ && target && facing::pointsLeft(*facing_) != facing::pointsLeft(*target);
}

Json JsonCoding<SpriteOrientation>::encode(const SpriteOrientation& value) { return value.name(); }

SpriteOrientation JsonCoding<SpriteOrientation>::decode(const Json& value) {
  const std::string name = JsonCoding<std::string>::decode(value);
  if (auto orientation = SpriteOrientation::fromName(name)) return *orientation;
  json::fail(DecodeError::Kind::dataCorrupted, name + " is not a sprite orientation");
}

}  // namespace vessamire
