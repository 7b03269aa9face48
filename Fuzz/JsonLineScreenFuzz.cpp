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

namespace {
namespace jsonLineScreenFuzz {

using namespace vessamire;

std::optional<std::string> asString(const Json* value) {
  return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

void compare(JsonLineScreen& screen, std::string_view line, const char* kindKey, const char* containerKey,
             const char* nestedKey) {
  std::string roomy(line);
  roomy.reserve(line.size() + 128);
  const auto inPlace = screen.look(roomy, roomy.capacity() - roomy.size());
  const auto copied = screen.look(line, 0);
  fuzz::check(inPlace.has_value() == copied.has_value(), "in-place and copied looks agree on success");
  if (!copied) return;
  fuzz::check(inPlace->kind == copied->kind && inPlace->hasContainer == copied->hasContainer &&
                  inPlace->nested == copied->nested,
              "in-place and copied looks agree");

  const auto whole = TranscriptJSON::object(line);
  if (!whole) return;
  const Json* container = TranscriptJSON::member(*whole, containerKey);
  const bool isObject = container && container->is_object();
  fuzz::check(copied->kind == asString(TranscriptJSON::member(*whole, kindKey)), "the screen's kind is the full parse's");
  fuzz::check(copied->hasContainer == isObject, "the screen's container is the full parse's");
  fuzz::check(copied->nested == asString(isObject ? TranscriptJSON::member(*container, nestedKey) : nullptr),
              "the screen's nested kind is the full parse's");
}

}  // namespace jsonLineScreenFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace jsonLineScreenFuzz;
  // The screens of the Codex and the pi parsers.
  static JsonLineScreen codex("type", "payload", "type");
  static JsonLineScreen pi("type", "message", "role");
  const auto line = fuzz::text(data, size);
  compare(codex, line, "type", "payload", "type");
  compare(pi, line, "type", "message", "role");
  return 0;
}
