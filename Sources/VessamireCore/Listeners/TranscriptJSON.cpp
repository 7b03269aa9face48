/*
 * Reads parts of parsed JSON so that absence, a wrong type and failed parsing all come back as
 * none or a null pointer, which lets callers chain a lookup and a conversion unchecked.
 */
#include "Listeners/TranscriptJSON.h"

#include "Foundation/JsonCoding.h"

namespace vessamire::TranscriptJSON {

std::optional<Json> object(std::string_view line) {
  if (line.empty()) return std::nullopt;
  auto parsed = json::parse(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

std::optional<std::string> string(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<Time> timestamp(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return parseISO8601(value->get_ref<const std::string&>());
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  // The pointer leads into `value` itself, so it is valid only while that object lives unchanged.
  return found == value.end() ? nullptr : &*found;
}

}  // namespace vessamire::TranscriptJSON
