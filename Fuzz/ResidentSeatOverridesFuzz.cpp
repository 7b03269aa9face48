// Reads the seat corrections the app hands in from arbitrary bytes and
// places the keeper with them on every seating piece, mirrored and not.
// Nothing may crash, and every correction kept must be finite, so that no
// seat point the app draws at is NaN or infinite; writing the corrections
// back and reading them again must give them unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Resident/ResidentSeat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ResidentSeat::Overrides overrides = ResidentSeat::overrides(bytes);
  for (const auto& [pieceID, point] : overrides) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) std::abort();
  }
  if (ResidentSeat::overrides(ResidentSeat::document(overrides)) != overrides) std::abort();

  const ResidentSeat::Art art{{48, 40}, {8, 4, 32, 30}, false};
  const ResidentSeat::Art mirrored{{48, 40}, {8, 4, 32, 30}, true};
  for (const char* pieceID : {"floor-cushion", "beanbag", "armchair", "laptop", "plant"}) {
    for (const bool facesLeft : {false, true}) {
      for (const auto* drawn : {&art, &mirrored}) {
        const auto point = ResidentSeat::point(pieceID, *drawn, facesLeft, overrides);
        if (point && (!std::isfinite(point->x) || !std::isfinite(point->y))) std::abort();
      }
    }
  }
  return 0;
}
