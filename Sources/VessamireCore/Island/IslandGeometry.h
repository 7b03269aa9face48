// Where the island hangs: its sizes (`IslandMetrics`), the display it sits
// on as the app measured it (`IslandScreen`), and the pure geometry that
// turns both into frames (`IslandGeometry`): the collapsed island and the
// expanded panel, the keeper's slot in the collapsed island, and the frames
// of a peek and of a drop card. Nothing here keeps state or fails.
//
// Coordinates are desktop points with the origin at the bottom-left of the
// primary display and y growing upward: a rectangle's top edge is its
// largest y. Frames are whole points (floored sizes, rounded or clamped
// origins) so that the island lines up with the display's pixels. Unusable
// measurements (NaN or negative heights) count as absent or 0.
//
//   const IslandScreen screen(display, inset, leftWidth, rightWidth, menuBarHeight);
//   const IslandLayout layout = IslandGeometry::layout(screen, IslandMetrics::standard());
#pragma once

#include <optional>

#include "Foundation/Geometry.h"
#include "Island/IslandState.h"

namespace vessamire {

struct IslandMetrics {
  double notchShoulder = 0;                // width added on each side of the notch
  Size collapsedSize;                      // the island on a display without a notch
  Size expandedContentSize;                // the panel's wanted width and smallest content height
  double maximumExpandedContentHeight = 0; // never below expandedContentSize's height
  double screenMargin = 0;                 // kept from the display's sides and bottom

  IslandMetrics(double notchShoulder, Size collapsedSize, Size expandedContentSize, double screenMargin,
                double maximumExpandedContentHeight);

  static const IslandMetrics& standard();  // 28, 200 × 24, 560 × 220, margin 8, up to 620
  static const IslandMetrics& large();     // 28, 200 × 24, 820 × 380, margin 8, up to 780

  friend bool operator==(const IslandMetrics&, const IslandMetrics&) = default;
};

// A rectangle with a width or height that is zero, negative or NaN, or the
// null rectangle: as the island's measurements count "empty".
bool isEmptyIslandRect(const Rect& rect);

// One display as the island sees it.
struct IslandScreen {
  Rect frame;                 // the display's full frame
  std::optional<Rect> notch;  // never empty when present
  double menuBarHeight = 0;   // never negative

  // An empty notch is stored as none; a menu bar height that is not above 0
  // (NaN included) is stored as 0.
  IslandScreen(Rect frame, std::optional<Rect> notch, double menuBarHeight);
  // From what the windowing system reports: the height of the unsafe band at
  // the top and the usable widths left and right of the notch. A notch exists
  // only for an inset above 0, both widths present and not negative, and
  // room left between them. The menu bar is at least as high as the inset.
  IslandScreen(Rect frame, double topSafeAreaInset, std::optional<double> topLeftAreaWidth,
               std::optional<double> topRightAreaWidth, double menuBarHeight);

  friend bool operator==(const IslandScreen&, const IslandScreen&) = default;
};

// The island's two frames on one display.
struct IslandLayout {
  Rect collapsed;
  Rect expanded;
  double contentTopInset = 0;  // the notch band at the panel's top that content keeps clear of

  const Rect& frame(IslandPresentation presentation) const {
    return presentation == IslandPresentation::expanded ? expanded : collapsed;
  }

  friend bool operator==(const IslandLayout&, const IslandLayout&) = default;
};

namespace IslandGeometry {

inline constexpr double residentBaseline = 8;
inline constexpr double pillResidentBaseline = 7;
inline constexpr double residentMargin = 2;
inline constexpr double pillResidentMargin = 1;
inline constexpr double residentCountWidth = 6;

// Where the keeper's art sits inside the collapsed island.
struct ResidentSlot {
  Size art;
  double leading = 0;
  double baseline = 0;
  double countWidth = 0;  // room kept for the waiting count; 0 in a pill
  friend bool operator==(const ResidentSlot&, const ResidentSlot&) = default;
};

// The collapsed island centred on the notch (or the display) and touching
// the top edge, and the panel hanging from the top edge below it, kept off
// the sides and bottom by the metrics' margin. A content height that is
// absent or NaN gives the smallest content height.
[[nodiscard]] IslandLayout layout(const IslandScreen& screen, const IslandMetrics& metrics,
                                  std::optional<double> expandedContentHeight = std::nullopt);

// The wanted art height, no taller than the notch less 4, never below 0.
[[nodiscard]] double shoulderArtHeight(double wanted, double notchHeight);

// `shoulder` is the width of a shoulder beside the notch; none for the pill
// of a display without a notch.
[[nodiscard]] ResidentSlot residentSlot(double height, std::optional<double> shoulder, double preferred);

// The collapsed frame widened by `extra` (NaN and negative count as 0):
// leftward beside a notch, rightward on a pill; then pushed back inside the
// display, and no wider than it.
[[nodiscard]] Rect peekFrame(const Rect& collapsed, double extra, bool hasNotch, const Rect& display);

// A card hanging from the island's top edge: the island's height plus the
// card's, as wide as the wider of the two (no wider than the display),
// centred on the island and pushed back inside the display.
[[nodiscard]] Rect dropFrame(const Rect& collapsed, Size card, const Rect& display);

}  // namespace IslandGeometry

}  // namespace vessamire
