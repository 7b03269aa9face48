/*
 * Holds the table of light-giving pieces and computes how bright each one is at a given moment. A
 * piece id is hashed into a seed, the seed drives a small generator, and its draws become a closed
 * loop of levels that LightMotion then interpolates over time. The same id and kind therefore give
 * the same loop, and the number and order of draws are part of the result. The strength for the
 * room's lighting is worked out separately and does not affect the loop.
 */
#include "Scene/RoomLights.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/Saturating.h"

namespace vessamire {

namespace {

using saturating::unitLimited;

// Stays below LightMotion::largestChange, 0.25.
constexpr double neighbourLimit = 0.22;

// The recipe for one wavering loop: count levels are drawn and one more closes the loop, floor
// bounds how deep a draw can dip, and the step time falls between the two step values.
struct Flicker {
  int count;
  double floor;
  double shortestStep;
  double longestStep;
  double stillTarget;
};

Flicker flicker(RoomLight::Kind kind) {
  switch (kind) {
    case RoomLight::Kind::fire: return {13, 0.62, 0.38, 0.46, 0.88};
    case RoomLight::Kind::screen: return {5, 0.95, 1.4, 1.8, 1.0};
    case RoomLight::Kind::flame:
    case RoomLight::Kind::lamp:
    case RoomLight::Kind::bulbs: break;
  }
  // Shared by flame, lamp and bulbs, though motion() asks only for flame, fire and screen.
  return {15, 0.7, 0.34, 0.42, 0.92};
}

// A level near 1 that seldom dips toward `floor`.
double flickerLevel(SplitMix64& draws, double floor) {
  const double u = draws.nextUnit();
  // Squaring u favours small dips: with floor 0.62, u = 0.5 gives 1 - 0.25 * 0.38 = 0.905.
  return 1 + u * (u * (floor - 1));
}

LightMotion wavering(SplitMix64& draws, double firstDraw, const Flicker& rule) {
  std::vector<double> levels;
  levels.reserve(static_cast<size_t>(rule.count) + 1);
  for (int i = 0; i < rule.count; ++i) {
    const double r = flickerLevel(draws, rule.floor);
    if (levels.empty()) {
      levels.push_back(r);
    } else {
      const double previous = levels.back();
      // Holds each level within 0.22 of the one before: after 0.7, a draw of 1.0 becomes 0.92.
      levels.push_back(std::min(std::max(r, previous - neighbourLimit), previous + neighbourLimit));
    }
  }
  const double first = levels.front();
  const double last = levels.back();
  // The closing level has neighbours on both sides, the last level and, once the loop wraps, the
  // first. With first 1.0 and last 0.7 it must lie in 0.78 to 0.92.
  const double lo = std::max(first, last) - neighbourLimit;
  const double hi = std::min(first, last) + neighbourLimit;
  // The range is empty only when the ends are more than 0.44 apart. The floors in flicker() keep
  // them within 0.38, so the midpoint matters only if a floor is lowered.
  if (lo > hi) {
    levels.push_back((last + first) * 0.5);
  } else {
    levels.push_back(std::min(std::max(flickerLevel(draws, rule.floor), lo), hi));
  }
  const double step = firstDraw * (rule.longestStep - rule.shortestStep) + rule.shortestStep;
  const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.end());
  // Pulls the steady level into the range this loop really covers, so reduced motion never shows a
  // brightness the flicker itself does not reach. It is read before the move below because the
  // iterators point into levels.
  const double still = std::min(*highest, std::max(*lowest, rule.stillTarget));
  return LightMotion(std::move(levels), step, still);
}

// Takes the centre of a cell on an 88 by 112 grid whose rows count downwards, and flips y because
// unit coordinates start at the bottom: (5, 51) gives about (0.0625, 0.54).
Point bulbAt(double column, double row) { return {(column + 0.5) / 88, 1 - (row + 0.5) / 112}; }

// The ids serve both as lookup keys and as flicker seeds, so renaming a piece also changes how its
// light moves.
std::vector<RoomLight> makeTable() {
  using Kind = RoomLight::Kind;
  using Pool = RoomLight::Pool;
  const std::vector<Point> stringBulbs = {bulbAt(5, 51),  bulbAt(14, 51), bulbAt(23, 47),
                                          bulbAt(32, 41), bulbAt(41, 32), bulbAt(50, 29),
                                          bulbAt(59, 29), bulbAt(68, 25), bulbAt(77, 18)};
  return {
      {"lantern", Kind::flame, {0.47, 0.49}, {88, 64}, Pool{{0, 2}, {96, 48}}, {}},
      {"paper-lantern", Kind::flame, {0.47, 0.52}, {84, 64}, Pool{{0, 2}, {92, 46}}, {}},
      {"candles", Kind::flame, {0.52, 0.8}, {76, 56}, Pool{{0, 2}, {84, 42}}, {}},
      {"floor-lamp", Kind::lamp, {0.47, 0.7}, {112, 84}, Pool{{0, 0}, {132, 66}}, {}},
      {"wood-stove", Kind::fire, {0.34, 0.4}, {88, 60}, Pool{{-34, -14}, {124, 62}}, {}},
      {"string-lights", Kind::bulbs, {0.47, 0.68}, {116, 56}, std::nullopt, stringBulbs},
      {"laptop", Kind::screen, {0.37, 0.62}, {72, 52}, std::nullopt, {}},
  };
}

}  // namespace

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  // Reading bytes as unsigned char keeps those above 127 from being sign-extended into the upper
  // bits of the hash.
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

uint64_t SplitMix64::next() {
  state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A NaN step fails the comparison and so becomes the fastest step. The parameter has been moved
// from by the time the body runs, which is why the body works on this->levels.
LightMotion::LightMotion(std::vector<double> levels, double step, double still)
    : levels(std::move(levels)), step(step > fastestStep ? step : fastestStep), still(unitLimited(still)) {
  if (this->levels.empty()) this->levels.push_back(1.0);
  for (double& level : this->levels) level = unitLimited(level);
}

double LightMotion::lowest() const { return *std::min_element(levels.begin(), levels.end()); }

double LightMotion::highest() const { return *std::max_element(levels.begin(), levels.end()); }

double LightMotion::largestStepChange() const {
  double largest = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The index wraps, so the jump from last to first counts too; a single level is compared with
    // itself and gives 0.
    largest = std::max(largest, std::fabs(levels[i] - levels[(i + 1) % levels.size()]));
  }
  return largest;
}

double LightMotion::level(double time, bool reducesMotion) const {
  if (reducesMotion || !std::isfinite(time)) return still;
  const size_t n = levels.size();
  if (n == 1) return levels.front();
  const double loop = step * static_cast<double>(n);
  // fmod keeps the sign of time, so negative results are shifted up by one loop. With four levels
  // 0.5 s apart, time -0.25 becomes 1.75, p is 3.5, and the result lies half-way between levels 3
  // and 0.
  double t = std::fmod(time, loop);
  if (t < 0) t += loop;
  const double p = t / step;
  // p < n, but rounding may land it on n; the last level is the limit.
  const double whole = std::min(static_cast<double>(n - 1), std::floor(p));
  const size_t i = static_cast<size_t>(whole);
  // If p did round up to n, f is 1 and the result is level 0, the start of the next loop, so there
  // is no jump.
  const double f = p - whole;
  return (1 - f) * levels[i] + f * levels[(i + 1) % n];
}

RoomLight::Colour RoomLight::colour() const {
  switch (kind) {
    case Kind::flame: return {255, 176, 92};
    case Kind::lamp: return {255, 198, 122};
    case Kind::fire: return {255, 142, 64};
    case Kind::bulbs: return {255, 204, 128};
    case Kind::screen: return {132, 186, 255};
  }
  return {255, 255, 255};
}

// Unit positions flip around the middle, while the pool's offset is measured from the piece and
// just changes sign: the wood stove's 0.34 becomes 0.66 and its -34 becomes 34. The id stays, so
// the flicker is unchanged.
RoomLight RoomLight::mirrored() const {
  RoomLight result = *this;
  result.origin.x = 1 - origin.x;
  for (Point& bulb : result.bulbs) bulb.x = 1 - bulb.x;
  if (result.pool) result.pool->offset.x = -result.pool->offset.x;
  return result;
}

LightMotion RoomLight::motion() const {
  SplitMix64 draws{fnv1a64(pieceID)};
  // Drawn before the kind is looked at: it sets the step time of a wavering light and the starting
  // angle of a lamp.
  const double firstDraw = draws.nextUnit();
  switch (kind) {
    case Kind::flame:
    case Kind::fire:
    case Kind::screen: return wavering(draws, firstDraw, flicker(kind));
    case Kind::lamp: {
      std::vector<double> levels;
      for (int i = 0; i < 8; ++i) {
        // Eight samples of one full sine turn, between 0.93 and 1.0, which closes smoothly after
        // 5.6 s.
        levels.push_back(std::sin((firstDraw + i / 8.0) * 6.283185307179586) * 0.035 + 0.965);
      }
      return LightMotion(std::move(levels), 0.7, 0.965);
    }
    case Kind::bulbs: break;
  }
  // String lights are steady as a whole; their bulbs move one by one through bulbMotion.
  return LightMotion({1.0}, 1, 1);
}

LightMotion RoomLight::bulbMotion(int64_t index) const {
  const int64_t count = std::max<int64_t>(static_cast<int64_t>(bulbs.size()), 1);
  // Nine bulbs give 22 levels, a loop of 7.92 s. The last bulb writes up to index 2 * 8 + 3 = 19,
  // so the list always has room, and counting at least one bulb keeps the clamp below valid.
  std::vector<double> levels(static_cast<size_t>(2 * count + 4), 0.56);
  const size_t at = static_cast<size_t>(std::clamp<int64_t>(index, 0, count - 1));
  levels[2 * at + 1] = 0.78;
  levels[2 * at + 2] = 1.0;
  levels[2 * at + 3] = 0.78;
  return LightMotion(std::move(levels), 0.36, 0.8);
}

const std::vector<RoomLight>& RoomLights::all() {
  static const std::vector<RoomLight> table = makeTable();
  return table;
}

// The map points into the table owned by all(), which is built once and never changed, so the
// pointers stay good. The transparent comparison lets a string_view be looked up without building
// a string.
const RoomLight* RoomLights::light(std::string_view pieceID) {
  static const std::map<std::string, const RoomLight*, std::less<>> byPiece = [] {
    std::map<std::string, const RoomLight*, std::less<>> map;
    for (const RoomLight& light : all()) map.emplace(light.pieceID, &light);
    return map;
  }();
  const auto found = byPiece.find(pieceID);
  return found == byPiece.end() ? nullptr : found->second;
}

double RoomLights::strength(const RoomLighting& lighting) {
  const double least = std::min({lighting.tint.red, lighting.tint.green, lighting.tint.blue});
  // Daylight's share fades out as the darkest tint channel falls from 1.0 to 0.7. Day gives 0 +
  // 0.3; sunset, with 0.68, gets no share and gives about 0.55 from its glow alone.
  const double clear = std::clamp((least - 0.7) / 0.3, 0.0, 1.0);
  return std::min(1.0, std::pow(lighting.glow, 0.75) + dayStrength * clear);
}

}  // namespace vessamire
