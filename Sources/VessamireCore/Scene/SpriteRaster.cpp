/*
 * Floors the available space to whole device pixels, then takes the largest whole-number
 * enlargement or, failing that, a shrink; one function answers in device pixels, the other in
 * points.
 */
#include "Scene/SpriteRaster.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

namespace {
bool positive(double x) { return std::isfinite(x) && x > 0; }
}  // namespace

Size SpriteRaster::size(Size art, double maxHeight, double displayScale) {
  if (!positive(art.width) || !positive(art.height) || !positive(maxHeight) || !positive(displayScale)) return {};
  const double budget = std::floor(maxHeight * displayScale);
  // Finite inputs can still overflow when multiplied, and under one device pixel nothing can be
  // drawn.
  if (!std::isfinite(budget) || budget < 1) return {};
  const double factor = std::floor(budget / art.height);
  if (factor >= 1) return {art.width * factor, art.height * factor};
  return {std::max(std::round(art.width * budget / art.height), 1.0), budget};
}

double SpriteRaster::height(Size art, Size box, double displayScale) {
  if (!positive(art.width) || !positive(art.height) || !positive(box.width) || !positive(box.height) ||
      !positive(displayScale)) {
    return 0;
  }
  const double k = std::min(std::floor(box.width * displayScale) / art.width,
                            std::floor(box.height * displayScale) / art.height);
  if (!std::isfinite(k)) return 0;
  // Art 32 by 48 in a 50 by 100 box at scale 2 gives k = 3.125 from the width, so 144 pixels, 72
  // points.
  const double pixels = k >= 1 ? art.height * std::floor(k) : std::floor(art.height * k);
  return pixels / displayScale;
}

}  // namespace vessamire
