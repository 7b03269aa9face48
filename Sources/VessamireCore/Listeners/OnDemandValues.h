// Small readers of simdjson On Demand values for the line screen.
// Include from .cpp files only: it pulls in simdjson.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace vessamire::ondemand {

// A string value's text (a view into the parser's buffer), none for other
// types; an error only for malformed JSON.
inline simdjson::error_code stringOf(simdjson::ondemand::value& value, std::optional<std::string_view>& out) {
  simdjson::ondemand::json_type type;
  if (auto error = value.type().get(type)) return error;
  if (type != simdjson::ondemand::json_type::string) {
    out.reset();
    return simdjson::SUCCESS;
  }
  std::string_view text;
  if (auto error = value.get_string().get(text)) return error;
  out = text;
  return simdjson::SUCCESS;
}

}  // namespace vessamire::ondemand
