// The four isometric directions art and companions face, and how a drawing
// is oriented. Raw values are the kebab-case names stored in files.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"

namespace vessamire {

enum class Facing { frontLeft, frontRight, backLeft, backRight };

template <>
struct EnumNames<Facing> {
  static constexpr std::array<std::string_view, 4> names = {"front-left", "front-right", "back-left", "back-right"};
};

struct FacingStep {
  int column = 0;
  int row = 0;
  bool operator==(const FacingStep&) const = default;
};

namespace facing {
bool isFront(Facing facing);
bool pointsLeft(Facing facing);
Facing mirrored(Facing facing);
Facing quarterTurn(Facing facing);
FacingStep step(Facing facing);

struct View {
  Facing drawing;
  bool isMirrored = false;
  bool operator==(const View&) const = default;
};
// Which drawn view shows `wanted`: itself, its mirror (mirrored), its quarter
// turn, the quarter turn's mirror (mirrored); none when nothing fits.
std::optional<View> view(Facing wanted, const std::set<Facing>& drawings);
}  // namespace facing

// `facing(f)`: the art looks that way (its mirror shows the mirrored facing);
// `none`: the art has no front.
class SpriteOrientation {
 public:
  static constexpr std::string_view noneName = "none";

  static SpriteOrientation none() { return SpriteOrientation(std::nullopt); }
  static SpriteOrientation facing(Facing f) { return SpriteOrientation(f); }
  // "none" or a facing's raw value; none for any other text.
  static std::optional<SpriteOrientation> fromName(std::string_view name);

  std::optional<Facing> facingValue() const { return facing_; }
  bool isNone() const { return !facing_; }
  std::string name() const;
  std::set<Facing> shows() const;
  bool canShow(Facing f) const { return shows().count(f) > 0; }
  bool isMirrored(std::optional<Facing> target) const;

  bool operator==(const SpriteOrientation&) const = default;

 private:
  explicit SpriteOrientation(std::optional<Facing> f) : facing_(f) {}
  std::optional<Facing> facing_;
};

template <>
struct JsonCoding<SpriteOrientation> {
  static Json encode(const SpriteOrientation& value);
  static SpriteOrientation decode(const Json& value);
};

}  // namespace vessamire
