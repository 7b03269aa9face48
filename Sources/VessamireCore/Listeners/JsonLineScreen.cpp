/*
 * Walks one JSON line with simdjson's on-demand reader and keeps just the values the screen asks
 * for. `look` sees to it that enough readable bytes follow the text, then `Impl::walk` goes over
 * the top-level members once and hands the container's value to `container`, which goes one level
 * deeper. A simdjson error travels up as a return code and turns the whole look into none. The
 * parser and the copy buffer are reused from line to line, so a screen serves one call at a time.
 */
#include "Listeners/JsonLineScreen.h"

#include <simdjson.h>

#include "Listeners/OnDemandValues.h"

namespace vessamire {

namespace od = simdjson::ondemand;
using simdjson::error_code;

struct JsonLineScreen::Impl {
  std::string kindKey;
  std::string containerKey;
  std::string nestedKey;
  od::parser parser;
  std::string scratch;

  // The value's text when it is a string, none for other types.
  static error_code stringOf(od::value& value, std::optional<std::string>& out) {
    std::optional<std::string_view> text;
    if (auto error = ondemand::stringOf(value, text)) return error;
    // The view points into memory that does not outlive the line, so the text is copied. A value
    // that is no string clears what an earlier duplicate key left.
    if (text) out = std::string(*text);
    else out.reset();
    return simdjson::SUCCESS;
  }

  error_code container(od::value& value, Look& look) {
    od::json_type type;
    if (auto error = value.type().get(type)) return error;
    look.hasContainer = type == od::json_type::object;
    // Cleared before the type is tested, so a repeated container starts afresh: with "payload" as
    // the container key, {"payload":{"type":"a"},"payload":3} ends with `hasContainer` false and
    // `nested` empty.
    look.nested.reset();
    if (!look.hasContainer) return simdjson::SUCCESS;
    od::object object;
    if (auto error = value.get_object().get(object)) return error;
    for (auto member : object) {
      od::field field;
      if (auto error = std::move(member).get(field)) return error;
      std::string_view key;
      if (auto error = field.unescaped_key().get(key)) return error;
      if (key != nestedKey) continue;
      od::value nested = field.value();
      if (auto error = stringOf(nested, look.nested)) return error;
    }
    return simdjson::SUCCESS;
  }

  error_code walk(const char* data, std::size_t size, std::size_t allocated, Look& look) {
    od::document document;
    if (auto error = parser.iterate(data, size, allocated).get(document)) return error;
    od::object object;
    if (auto error = document.get_object().get(object)) return error;
    for (auto member : object) {
      od::field field;
      if (auto error = std::move(member).get(field)) return error;
      std::string_view key;
      if (auto error = field.unescaped_key().get(key)) return error;
      od::value value = field.value();
      if (key == kindKey) {
        if (auto error = stringOf(value, look.kind)) return error;
      } else if (key == containerKey) {
        if (auto error = container(value, look)) return error;
      }
    }
    // Text after the object is not looked at: a line the screen passes over
    // gives nothing either way, and any other line is parsed whole.
    return simdjson::SUCCESS;
  }
};

JsonLineScreen::JsonLineScreen(std::string kindKey, std::string containerKey, std::string nestedKey)
    : impl_(std::make_unique<Impl>()) {
  impl_->kindKey = std::move(kindKey);
  impl_->containerKey = std::move(containerKey);
  impl_->nestedKey = std::move(nestedKey);
}

// Defined here, where `Impl` is complete, because the unique_ptr needs the full type to delete it.
// A moved-from screen holds no `Impl`, so `look` must not be called on it.
JsonLineScreen::~JsonLineScreen() = default;
JsonLineScreen::JsonLineScreen(JsonLineScreen&&) noexcept = default;
JsonLineScreen& JsonLineScreen::operator=(JsonLineScreen&&) noexcept = default;

std::optional<JsonLineScreen::Look> JsonLineScreen::look(std::string_view text, std::size_t readableAfter) {
  Impl& impl = *impl_;
  const char* data = text.data();
  std::size_t allocated = text.size() + readableAfter;
  if (readableAfter < simdjson::SIMDJSON_PADDING) {
    impl.scratch.clear();
    impl.scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    impl.scratch.append(text);
    data = impl.scratch.data();
    // The capacity tells simdjson how far it may read. A 100-byte line with 10 readable bytes
    // behind it lands in a buffer of at least 164.
    allocated = impl.scratch.capacity();
  }
  Look look;
  if (impl.walk(data, text.size(), allocated, look) != simdjson::SUCCESS) return std::nullopt;
  return look;
}

}  // namespace vessamire
