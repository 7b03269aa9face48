#include "Listeners/ClaudeCodeLine.h"

#include <simdjson.h>

#include <array>
#include <utility>

#include "Foundation/JsonCoding.h"
#include "Listeners/OnDemandValues.h"
#include "Listeners/TranscriptJSON.h"

namespace vessamire::claudeCode {

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

constexpr std::array<std::string_view, 8> primaryKeys = {"command", "query",   "url",   "file_path",
                                                        "path",    "pattern", "skill", "description"};

enum class Outcome { read, notObject, refused };

using ondemand::stringOf;

error_code boolOf(od::value& value, std::optional<bool>& out) {
  od::json_type type;
  if (auto error = value.type().get(type)) return error;
  if (type != od::json_type::boolean) {
    out.reset();
    return simdjson::SUCCESS;
  }
  bool flag = false;
  if (auto error = value.get_bool().get(flag)) return error;
  out = flag;
  return simdjson::SUCCESS;
}

error_code readInput(od::object input, ContentBlock& block) {
  std::size_t best = primaryKeys.size();
  for (auto member : input) {
    od::field field;
    if (auto error = std::move(member).get(field)) return error;
    std::string_view key;
    if (auto error = field.unescaped_key().get(key)) return error;
    std::size_t rank = 0;
    while (rank < best && primaryKeys[rank] != key) ++rank;
    if (rank >= best) continue;
    std::optional<std::string_view> text;
    od::value value = field.value();
    if (auto error = stringOf(value, text)) return error;
    if (text && !text->empty()) {
      block.primary = text;
      best = rank;
    }
  }
  return simdjson::SUCCESS;
}

error_code readBlock(od::object object, ContentBlock& block) {
  block.isObject = true;
  for (auto member : object) {
    od::field field;
    if (auto error = std::move(member).get(field)) return error;
    std::string_view key;
    if (auto error = field.unescaped_key().get(key)) return error;
    od::value value = field.value();
    error_code error = simdjson::SUCCESS;
    if (key == "type") {
      error = stringOf(value, block.type);
    } else if (key == "text") {
      error = stringOf(value, block.text);
    } else if (key == "name") {
      error = stringOf(value, block.name);
    } else if (key == "id") {
      error = stringOf(value, block.id);
    } else if (key == "tool_use_id") {
      error = stringOf(value, block.toolUseID);
    } else if (key == "input") {
      od::json_type type;
      if ((error = value.type().get(type))) return error;
      block.primary.reset();
      if (type == od::json_type::object) {
        od::object input;
        if ((error = value.get_object().get(input))) return error;
        error = readInput(input, block);
      }
    }
    if (error) return error;
  }
  return simdjson::SUCCESS;
}

error_code readContent(od::value& value, TranscriptLine& out) {
  od::json_type type;
  if (auto error = value.type().get(type)) return error;
  out.blocks.clear();
  out.contentText = {};
  switch (type) {
    case od::json_type::string: {
      out.contentKind = ContentKind::string;
      return value.get_string().get(out.contentText);
    }
    case od::json_type::array: {
      out.contentKind = ContentKind::array;
      od::array array;
      if (auto error = value.get_array().get(array)) return error;
      for (auto element : array) {
        od::value item;
        if (auto error = element.get(item)) return error;
        od::json_type itemType;
        if (auto error = item.type().get(itemType)) return error;
        ContentBlock& block = out.blocks.emplace_back();
        if (itemType != od::json_type::object) continue;
        od::object object;
        if (auto error = item.get_object().get(object)) return error;
        if (auto error = readBlock(object, block)) return error;
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::object:
    case od::json_type::number:
    case od::json_type::boolean:
    case od::json_type::null:
      out.contentKind = ContentKind::other;
      return simdjson::SUCCESS;
  }
  return simdjson::SUCCESS;
}

error_code readMessage(od::value& value, TranscriptLine& out) {
  od::json_type type;
  if (auto error = value.type().get(type)) return error;
  out.contentKind = ContentKind::absent;
  out.contentText = {};
  out.blocks.clear();
  out.stopReason.reset();
  if (type != od::json_type::object) return simdjson::SUCCESS;
  od::object message;
  if (auto error = value.get_object().get(message)) return error;
  for (auto member : message) {
    od::field field;
    if (auto error = std::move(member).get(field)) return error;
    std::string_view key;
    if (auto error = field.unescaped_key().get(key)) return error;
    od::value inner = field.value();
    if (key == "content") {
      if (auto error = readContent(inner, out)) return error;
    } else if (key == "stop_reason") {
      if (auto error = stringOf(inner, out.stopReason)) return error;
    }
  }
  return simdjson::SUCCESS;
}

error_code readField(std::string_view key, od::value& value, TranscriptLine& out) {
  // Every other key's value is skipped unread.
  if (key == "type") return stringOf(value, out.type);
  if (key == "sessionId") return stringOf(value, out.sessionID);
  if (key == "isSidechain") return boolOf(value, out.isSidechain);
  if (key == "timestamp") return stringOf(value, out.timestamp);
  if (key == "uuid") return stringOf(value, out.uuid);
  if (key == "cwd") return stringOf(value, out.cwd);
  if (key == "agentId") return stringOf(value, out.agentID);
  if (key == "isMeta") return boolOf(value, out.isMeta);
  if (key == "subtype") return stringOf(value, out.subtype);
  if (key == "customTitle") return stringOf(value, out.customTitle);
  if (key == "aiTitle") return stringOf(value, out.aiTitle);
  if (key == "message") return readMessage(value, out);
  return simdjson::SUCCESS;
}

// The same fields from a full JSON value, for lines the streaming reader refused.
std::optional<std::string_view> stringAt(const Json& object, std::string_view key) {
  const Json* value = TranscriptJSON::member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

std::optional<bool> boolAt(const Json& object, std::string_view key) {
  const Json* value = TranscriptJSON::member(object, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

void fill(const Json& line, TranscriptLine& out) {
  out.type = stringAt(line, "type");
  out.sessionID = stringAt(line, "sessionId");
  out.isSidechain = boolAt(line, "isSidechain");
  out.timestamp = stringAt(line, "timestamp");
  out.uuid = stringAt(line, "uuid");
  out.cwd = stringAt(line, "cwd");
  out.agentID = stringAt(line, "agentId");
  out.isMeta = boolAt(line, "isMeta");
  out.subtype = stringAt(line, "subtype");
  out.customTitle = stringAt(line, "customTitle");
  out.aiTitle = stringAt(line, "aiTitle");
  const Json* message = TranscriptJSON::member(line, "message");
  if (!message || !message->is_object()) return;
  out.stopReason = stringAt(*message, "stop_reason");
  const Json* content = TranscriptJSON::member(*message, "content");
  if (!content) return;
  if (content->is_string()) {
    out.contentKind = ContentKind::string;
    out.contentText = content->get_ref<const std::string&>();
  } else if (content->is_array()) {
    out.contentKind = ContentKind::array;
    for (const Json& item : *content) {
      ContentBlock& block = out.blocks.emplace_back();
      if (!item.is_object()) continue;
      block.isObject = true;
      block.type = stringAt(item, "type");
      block.text = stringAt(item, "text");
      block.name = stringAt(item, "name");
      block.id = stringAt(item, "id");
      block.toolUseID = stringAt(item, "tool_use_id");
      const Json* input = TranscriptJSON::member(item, "input");
      if (!input || !input->is_object()) continue;
      for (const auto key : primaryKeys) {
        const auto text = stringAt(*input, key);
        if (text && !text->empty()) {
          block.primary = text;
          break;
        }
      }
    }
  } else {
    out.contentKind = ContentKind::other;
  }
}

}  // namespace

struct LineReader::Impl {
  od::parser parser;
  std::string scratch;  // a padded copy of a line that came without spare capacity
  std::string_view line;
  std::optional<Json> whole;  // the full parse of the line, made only when needed
  bool wholeParsed = false;
  std::size_t fallbacks = 0;

  Outcome stream(const char* data, std::size_t length, std::size_t allocated, TranscriptLine& out) {
    od::document document;
    if (parser.iterate(data, length, allocated).get(document)) return Outcome::refused;
    od::object object;
    if (const auto error = document.get_object().get(object)) {
      return error == simdjson::INCORRECT_TYPE ? Outcome::notObject : Outcome::refused;
    }
    for (auto member : object) {
      od::field field;
      if (std::move(member).get(field)) return Outcome::refused;
      std::string_view key;
      if (field.unescaped_key().get(key)) return Outcome::refused;
      od::value value = field.value();
      if (readField(key, value, out)) return Outcome::refused;
    }
    // Anything after the object makes the line malformed.
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS ? Outcome::read : Outcome::refused;
  }

  const Json* parsedWhole() {
    if (!wholeParsed) {
      whole = TranscriptJSON::object(line);
      wholeParsed = true;
    }
    return whole ? &*whole : nullptr;
  }
};

LineReader::LineReader() : impl_(std::make_unique<Impl>()) {}
LineReader::~LineReader() = default;

std::size_t LineReader::fallbacks() const { return impl_->fallbacks; }

bool LineReader::read(LineText line, TranscriptLine& out) {
  Impl& impl = *impl_;
  impl.line = line.text;
  impl.whole.reset();
  impl.wholeParsed = false;
  out = TranscriptLine{};

  const std::string_view text = line.text;
  const char* data = text.data();
  std::size_t allocated = text.size() + line.readableAfter;
  if (line.readableAfter < simdjson::SIMDJSON_PADDING) {
    impl.scratch.clear();
    impl.scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    impl.scratch.append(text);
    data = impl.scratch.data();
    allocated = impl.scratch.capacity();
  }
  switch (impl.stream(data, text.size(), allocated, out)) {
    case Outcome::read: return true;
    case Outcome::notObject: return false;
    case Outcome::refused: break;
  }
  // The streaming reader refuses some valid JSON (numbers beyond 64 bits in
  // places it reads, nesting past its depth limit) and all malformed text:
  // the full parser decides.
  ++impl.fallbacks;
  out = TranscriptLine{};
  const Json* whole = impl.parsedWhole();
  if (!whole) return false;
  fill(*whole, out);
  return true;
}

Json LineReader::blockInput(std::size_t index) {
  const Json* whole = impl_->parsedWhole();
  if (whole) {
    const Json* message = TranscriptJSON::member(*whole, "message");
    const Json* content = message ? TranscriptJSON::member(*message, "content") : nullptr;
    if (content && content->is_array() && index < content->size()) {
      const Json* input = TranscriptJSON::member((*content)[index], "input");
      if (input && input->is_object()) return *input;
    }
  }
  return Json::object();
}

}  // namespace vessamire::claudeCode
