// The quick look at a JSON line against a full parse of it: whenever the
// streaming screen answers for a line that is a JSON object, its answer
// must be what the full parse reads (the last of repeated keys). For
// malformed text its answer does not matter (values it skips are not
// validated): a line it passes over gives nothing, and any other line is
// parsed whole and refused there.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "Listeners/JsonLineScreen.h"
#include "Listeners/TranscriptJSON.h"

using namespace vessamire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static JsonLineScreen screen("type", "payload", "type");
  const auto line = fuzz::text(data, size);
  std::string roomy(line);
  roomy.reserve(line.size() + 128);
  const auto inPlace = screen.look(roomy, roomy.capacity() - roomy.size());
  const auto copied = screen.look(line, 0);
  fuzz::check(inPlace.has_value() == copied.has_value(), "in-place and copied looks agree on success");
  if (!copied) return 0;
  fuzz::check(inPlace->kind == copied->kind && inPlace->hasContainer == copied->hasContainer &&
                  inPlace->nested == copied->nested,
              "in-place and copied looks agree");

  const auto whole = TranscriptJSON::object(line);
  if (!whole) return 0;
  const Json* kind = TranscriptJSON::member(*whole, "type");
  const Json* container = TranscriptJSON::member(*whole, "payload");
  const Json* nested = container && container->is_object() ? TranscriptJSON::member(*container, "type") : nullptr;
  const auto asString = [](const Json* value) {
    return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
  };
  fuzz::check(copied->kind == asString(kind), "the screen's kind is the full parse's");
  fuzz::check(copied->hasContainer == (container && container->is_object()), "the screen's container is the full parse's");
  fuzz::check(copied->nested == asString(nested), "the screen's nested kind is the full parse's");
  return 0;
}
