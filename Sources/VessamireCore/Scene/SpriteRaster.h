// Sizes a pixel-art drawing so that every art pixel covers a whole number of
// device pixels where it can. Pure functions; any input that is not finite and
// positive gives zero.
#pragma once

#include "Foundation/Geometry.h"

namespace vessamire {

struct SpriteRaster {
  // The drawing's size in device pixels for art `art` pixels large, at most
  // `maxHeight` points high on a display of `displayScale` device pixels per
  // point: a whole-number enlargement when one fits, else shrunk to the pixel
  // budget (width rounded, at least 1).
  static Size size(Size art, double maxHeight, double displayScale);
  // The drawing's height in points when fitted into `box` points: whole
  // device pixels per art pixel when the art fits at least once, else shrunk.
  static double height(Size art, Size box, double displayScale);
};

}  // namespace vessamire
