// Where on a seating piece's picture the seated keeper is drawn, and which
// way it faces there. The point is derived from the picture's visible
// pixels (on top of a cushion, in a chair, beside the laptop) unless the app
// hands in a correction for the piece as JSON:
//
//   {"seats": {"armchair": {"x": 20, "y": 14}}}
//
// Corrections are given for the unmirrored picture and mirrored with it.
// The document is outside input: bytes that do not decode give no
// corrections, and corrections whose coordinates are not finite numbers
// are dropped. Pure functions; the tables are built once on first use.
//
//   auto overrides = ResidentSeat::overrides(bytes);
//   auto point = ResidentSeat::point("armchair", art, facesLeft, overrides);
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Geometry.h"
#include "Foundation/Json.h"
#include "Scene/Facing.h"

namespace vessamire {

struct ResidentSeat {
  // How the keeper uses the piece: seated on top of it, seated in it, or
  // standing beside it.
  enum class Kind { top, chair, desk };

  // The seating piece's picture as drawn: its size in pixels, the rectangle
  // of its visible pixels, and whether it is drawn mirrored.
  struct Art {
    Size size;
    Rect visible;
    bool isMirrored = false;
    friend bool operator==(const Art&, const Art&) = default;
  };

  using Overrides = std::map<std::string, Point, std::less<>>;  // piece id → point

  // "floor-cushion" and "beanbag": top; "armchair": chair; "laptop": desk.
  static std::optional<Kind> kind(std::string_view pieceID);

  // The seated point on the piece's picture: the piece's correction (its x
  // mirrored across the picture's width when the picture is mirrored), else
  // `derived`. None for a piece that is not sat on.
  static std::optional<Point> point(std::string_view pieceID, const Art& art, bool facesLeft, const Overrides& overrides);
  // From the visible rectangle v: top, (mid x, min y + min(height × 0.5,
  // width × 0.25)); chair, (mid x, min y + height × 0.6); desk, 4 beyond
  // the left edge when facing left, else the right edge, 1 below the bottom
  // (max y).
  static Point derived(Kind kind, const Art& art, bool facesLeft);
  // At a desk the keeper faces across to the piece's other side (front-right
  // unless the piece faces right); on a seat it faces the piece's way to
  // the left or right; on an unturned seat it faces the asked way.
  static std::optional<Facing> facing(Kind kind, std::optional<Facing> piece, std::optional<Facing> asked);

  // The corrections of an overrides document: none for absent bytes, a
  // document that does not decode (not an object, "seats" not an object of
  // points, a point lacking "x" or "y" or holding a non-number) or one
  // without "seats"; otherwise its "seats" without the entries whose x or y
  // is not finite. Keys other than "seats" are ignored. Never fails.
  // Numbers too large for a double (1e999) make the text unreadable, so
  // such a document gives no corrections at all.
  static Overrides overrides(std::optional<std::string_view> bytes);
  // The same for a document already parsed, which code may have built with
  // infinities or NaN in it.
  static Overrides overridesIn(const Json& document);
  // The document holding `overrides` (each point as {"x", "y"}).
  static std::string document(const Overrides& overrides);
};

}  // namespace vessamire
