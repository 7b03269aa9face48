/*
 * Computes the island's frames from a display's measurements and a set of sizes. The IslandScreen
 * constructors first reduce raw measurements to an optional notch and a menu bar height; layout
 * then derives the collapsed frame and, from it, the expanded panel, both touching the display's
 * top edge. peekFrame and dropFrame start from a collapsed frame and enlarge it within the
 * display. Argument order matters in calls to larger and smaller, because only a NaN on the right
 * drops out.
 */
#include "Island/IslandGeometry.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

namespace {

// "The larger of" where a NaN on the right is ignored.
double larger(double a, double b) { return b > a ? b : a; }
// "The smaller of" where a NaN on the right is ignored.
double smaller(double a, double b) { return b < a ? b : a; }
// Never below 0; NaN counts as 0.
double nonNegative(double value) { return value > 0 ? value : 0; }

// The left edge of something `width` wide centred on `centre`, between `left`
// and `right` in whole points; the left edge wins when it does not fit.
double placed(double centre, double width, double left, double right) {
  // Raising hi to at least lo keeps the range valid when the item is too wide. Between 0 and 1440
  // with centre 720, width 200 gives 620, while width 1500 gives 0.
  const double lo = std::ceil(left);
  const double hi = std::max(lo, std::floor(right - width));
  return std::min(hi, std::max(lo, std::round(centre - width / 2)));
}

}  // namespace

// The names inside the initialisers mean the parameters, so the cap is raised from the arguments
// and not from members still being set.
IslandMetrics::IslandMetrics(double notchShoulder, Size collapsedSize, Size expandedContentSize,
                             double screenMargin, double maximumExpandedContentHeight)
    : notchShoulder(notchShoulder),
      collapsedSize(collapsedSize),
      expandedContentSize(expandedContentSize),
      maximumExpandedContentHeight(larger(maximumExpandedContentHeight, expandedContentSize.height)),
      screenMargin(screenMargin) {}

const IslandMetrics& IslandMetrics::standard() {
  static const IslandMetrics metrics(28, {200, 24}, {560, 220}, 8, 620);
  return metrics;
}

const IslandMetrics& IslandMetrics::large() {
  static const IslandMetrics metrics(28, {200, 24}, {820, 380}, 8, 780);
  return metrics;
}

bool isEmptyIslandRect(const Rect& rect) {
  // The negated comparisons also catch NaN, which a plain <= 0 would let through.
  return rect.isNull() || !(rect.size.width > 0) || !(rect.size.height > 0);
}

IslandScreen::IslandScreen(Rect frame, std::optional<Rect> notch, double menuBarHeight)
    : frame(frame),
      notch(notch && !isEmptyIslandRect(*notch) ? notch : std::nullopt),
      menuBarHeight(nonNegative(menuBarHeight)) {}

// An early return leaves notch absent. For a frame 1512 wide starting at x 0, side widths of 656
// and an inset of 32 give a notch at x 656, 200 wide, covering the top 32 points.
IslandScreen::IslandScreen(Rect frame, double topSafeAreaInset, std::optional<double> topLeftAreaWidth,
                           std::optional<double> topRightAreaWidth, double menuBarHeight)
    : frame(frame), menuBarHeight(larger(nonNegative(menuBarHeight), topSafeAreaInset)) {
  if (!(topSafeAreaInset > 0) || !topLeftAreaWidth || !topRightAreaWidth) return;
  const double left = *topLeftAreaWidth;
  const double right = *topRightAreaWidth;
  if (!(left >= 0) || !(right >= 0)) return;
  const double width = frame.width() - left - right;
  if (!(width > 0)) return;
  const Rect candidate(frame.minX() + left, frame.maxY() - topSafeAreaInset, width, topSafeAreaInset);
  if (!isEmptyIslandRect(candidate)) notch = candidate;
}

IslandLayout IslandGeometry::layout(const IslandScreen& screen, const IslandMetrics& metrics,
                                    std::optional<double> expandedContentHeight) {
  const Rect& display = screen.frame;
  const IslandMetrics& m = metrics;

  double targetWidth, targetHeight, centre, topInset;
  if (screen.notch) {
    const Rect& notch = *screen.notch;
    // A notch 200 wide with shoulders of 28 asks for 256.
    targetWidth = notch.width() + 2 * m.notchShoulder;
    targetHeight = notch.height();
    centre = notch.midX();
    topInset = notch.height();
  } else {
    targetWidth = m.collapsedSize.width;
    targetHeight = larger(m.collapsedSize.height, screen.menuBarHeight);
    centre = display.midX();
    topInset = 0;
  }

  const double width = std::floor(smaller(display.width(), targetWidth));
  const double height = std::floor(smaller(display.height(), targetHeight));
  const Rect collapsed(placed(centre, width, display.minX(), display.maxX()), display.maxY() - height, width,
                       height);

  double contentHeight = nonNegative(m.expandedContentSize.height);
  if (expandedContentHeight && !std::isnan(*expandedContentHeight))
    contentHeight = larger(contentHeight, *expandedContentHeight);
  // The cap comes last so that it also bounds a requested height: the standard metrics turn 900
  // into 620, and 100 into 220.
  contentHeight = smaller(contentHeight, m.maximumExpandedContentHeight);

  const double wantedWidth = larger(m.expandedContentSize.width, width);
  const double wantedHeight = topInset + contentHeight;
  // A margin the display cannot hold is dropped, since subtracting it would leave no room for the
  // panel.
  const double horizontalMargin = 2 * m.screenMargin < display.width() ? m.screenMargin : 0;
  const double verticalMargin = m.screenMargin < display.height() ? m.screenMargin : 0;
  const double panelWidth = std::floor(smaller(display.width() - 2 * horizontalMargin, wantedWidth));
  const double panelHeight = std::floor(smaller(display.height() - verticalMargin, wantedHeight));
  // Centred on the finished collapsed frame, not on the notch, so the panel follows any shift that
  // clamping made.
  const Rect expanded(placed(collapsed.midX(), panelWidth, display.minX() + horizontalMargin,
                             display.maxX() - horizontalMargin),
                      display.maxY() - panelHeight, panelWidth, panelHeight);

  return {collapsed, expanded, std::min(panelHeight, topInset)};
}

double IslandGeometry::shoulderArtHeight(double wanted, double notchHeight) {
  return nonNegative(smaller(wanted, notchHeight - 4));
}

IslandGeometry::ResidentSlot IslandGeometry::residentSlot(double height, std::optional<double> shoulder,
                                                          double preferred) {
  // Height 32, shoulder 28 and preferred 24 give art 32 - 8 - 2 = 22 high and 28 - 2 - 6 - 2 = 18
  // wide.
  if (shoulder) {
    const double art = nonNegative(smaller(height - residentBaseline - residentMargin, preferred));
    const double artWidth = nonNegative(*shoulder - residentMargin - residentCountWidth - residentMargin);
    return {{artWidth, art}, residentMargin, residentBaseline, residentCountWidth};
  }
  // A pill of height 24 with the same preference gives art 16 high and 1.25 * 16 = 20 wide.
  const double art = nonNegative(smaller(height - pillResidentBaseline - pillResidentMargin, preferred));
  return {{std::round(1.25 * art), art}, 0, pillResidentBaseline, 0};
}

Rect IslandGeometry::peekFrame(const Rect& collapsed, double extra, bool hasNotch, const Rect& display) {
  const double added = nonNegative(extra);
  const Rect start = collapsed.standardized();
  double width = start.size.width + added;
  // Moving x by the added width holds the right edge still beside a notch: x 620, width 200 and
  // extra 60 span 560 to 820, against 620 to 880 on a pill.
  double x = hasNotch ? start.origin.x - added : start.origin.x;
  if (x < display.minX()) x = display.minX();
  if (x + width > display.maxX()) x = display.maxX() - width;
  // Must follow both pushes: when the width exceeds the display's, the second push leaves x too
  // far left, and this resets it.
  if (width > display.width()) {
    x = display.minX();
    width = display.width();
  }
  return Rect(x, start.origin.y, width, start.size.height);
}

Rect IslandGeometry::dropFrame(const Rect& collapsed, Size card, const Rect& display) {
  // Capped before placing, so the two pushes below cannot conflict. A 300 by 80 card on a 200 by
  // 24 island at x 620 gives 300 by 104 at x 570.
  const double width = smaller(display.width(), larger(collapsed.width(), card.width));
  const double height = collapsed.height() + nonNegative(card.height);
  double x = collapsed.midX() - width / 2;
  if (x < display.minX()) x = display.minX();
  if (x + width > display.maxX()) x = display.maxX() - width;
  return Rect(x, collapsed.maxY() - height, width, height);
}

}  // namespace vessamire
