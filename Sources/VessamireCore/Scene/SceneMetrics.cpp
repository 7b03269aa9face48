/*
 * Brings scene dimensions and frame durations into range and converts them to and from JSON.
 * Reading runs from decoded through the JSON parser to JsonCoding::decode, which fills absent keys
 * from the standard metrics and hands the raw numbers to the constructor. The constructor alone
 * applies the range rules, so values given in code and values read from a file are treated alike.
 */
#include "Scene/SceneMetrics.h"

#include <algorithm>
#include <cmath>

#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

int clampedLength(long long value, int least) {
  // Clamping happens in long long, before the narrowing to int, so 5,000,000,000 becomes 4,096 and
  // does not wrap.
  const long long most = SceneMetrics::Limits::standard.maximumLength;
  return static_cast<int>(std::clamp<long long>(value, least, most));
}

// A usable duration: finite and positive, at least 1/60 s.
std::optional<double> usableDuration(double seconds) {
  if (!std::isfinite(seconds) || !(seconds > 0)) return std::nullopt;
  return std::max(seconds, SceneMetrics::minimumFrameDuration);
}

}  // namespace

SceneMetrics::SceneMetrics(long long tileWidth, long long tileHeight, long long floorDepth, long long wallHeight,
                           double frameDuration, std::map<std::string, double, std::less<>> frameDurations)
    : tileWidth(clampedLength(tileWidth, 2)),
      tileHeight(clampedLength(tileHeight, 2)),
      floorDepth(clampedLength(floorDepth, 0)),
      wallHeight(clampedLength(wallHeight, 0)),
      frameDuration(usableDuration(frameDuration).value_or(standardFrameDuration)) {
  // In this body the plain name means the parameter, which hides the field; the field needs
  // this->.
  for (auto& [id, seconds] : frameDurations) {
    if (auto usable = usableDuration(seconds)) this->frameDurations.emplace(id, *usable);
  }
}

const SceneMetrics& SceneMetrics::standard() {
  // Built once on first use from the field defaults, which already lie within the limits.
  static const SceneMetrics metrics;
  return metrics;
}

SceneMetrics SceneMetrics::decoded(std::optional<std::string_view> bytes) {
  if (!bytes) return standard();
  const auto parsed = json::parse(*bytes);
  if (!parsed) return standard();
  // A failed decode gives up the whole file, including the keys that were readable.
  auto metrics = json::decode<SceneMetrics>(*parsed);
  if (!metrics) return standard();
  return std::move(*metrics);
}

double SceneMetrics::frameDurationFor(std::string_view animationID) const {
  const auto found = frameDurations.find(animationID);
  return found == frameDurations.end() ? frameDuration : found->second;
}

Json JsonCoding<SceneMetrics>::encode(const SceneMetrics& value) {
  Json durations = Json::object();
  for (const auto& [id, seconds] : value.frameDurations) durations[id] = seconds;
  return Json{{"tileWidth", value.tileWidth},         {"tileHeight", value.tileHeight},
              {"floorDepth", value.floorDepth},       {"wallHeight", value.wallHeight},
              {"frameDuration", value.frameDuration}, {"frameDurations", durations}};
}

SceneMetrics JsonCoding<SceneMetrics>::decode(const Json& value) {
  json::requireObject(value);
  const SceneMetrics& fallback = SceneMetrics::standard();
  std::map<std::string, double, std::less<>> durations;
  if (const auto found = value.find("frameDurations"); found != value.end() && !found->is_null()) {
    // One override of the wrong type fails the read, while a number that is merely out of range is
    // left for the constructor to raise or drop.
    if (!found->is_object()) json::typeMismatch("Dictionary", *found);
    for (const auto& [id, seconds] : found->items()) durations.emplace(id, JsonCoding<double>::decode(seconds));
  }
  // Only absent values are replaced here: a tileWidth of 0 is passed on and becomes 2 in the
  // constructor.
  return SceneMetrics(json::optional<int64_t>(value, "tileWidth").value_or(fallback.tileWidth),
                      json::optional<int64_t>(value, "tileHeight").value_or(fallback.tileHeight),
                      json::optional<int64_t>(value, "floorDepth").value_or(fallback.floorDepth),
                      json::optional<int64_t>(value, "wallHeight").value_or(fallback.wallHeight),
                      json::optional<double>(value, "frameDuration").value_or(fallback.frameDuration),
                      std::move(durations));
}

}  // namespace vessamire
