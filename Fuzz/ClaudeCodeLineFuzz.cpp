// The Claude Code line reader on one line, read twice: in place with spare
// bytes behind it and as a tight copy (which the reader pads itself). Both
// reads must agree with each other, and, when the comparison is compiled in,
// with a full JSON parse of the line: the streaming reader is only a faster
// way to the same fields.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "Listeners/ClaudeCodeLine.h"
#include "Listeners/TranscriptJSON.h"

// The reader refuses malformed lines and takes the last of repeated keys, as
// the full parse does; define this as 0 only to fuzz the two reads alone.
#ifndef VESSAMIRE_FUZZ_COMPARE_CLAUDE_CODE_READERS
#define VESSAMIRE_FUZZ_COMPARE_CLAUDE_CODE_READERS 1
#endif

namespace {
namespace claudeCodeLineFuzz {

using namespace vessamire;
using namespace vessamire::claudeCode;

// The fields as owned strings, so two reads can be compared after the
// reader has moved on.
struct Owned {
  using Text = std::optional<std::string>;
  struct Block {
    bool isObject = false;
    Text type, text, name, id, toolUseID, primary;
    bool operator==(const Block&) const = default;
  };
  Text type, sessionID, timestamp, uuid, cwd, agentID, subtype, customTitle, aiTitle, stopReason;
  std::optional<bool> isSidechain, isMeta;
  ContentKind contentKind = ContentKind::absent;
  std::string contentText;
  std::vector<Block> blocks;
  bool operator==(const Owned&) const = default;
};

Owned::Text own(const std::optional<std::string_view>& view) {
  return view ? Owned::Text(std::string(*view)) : std::nullopt;
}

Owned own(const TranscriptLine& line) {
  Owned out{own(line.type),     own(line.sessionID), own(line.timestamp),   own(line.uuid),
            own(line.cwd),      own(line.agentID),   own(line.subtype),     own(line.customTitle),
            own(line.aiTitle),  own(line.stopReason), line.isSidechain,     line.isMeta,
            line.contentKind,   std::string(line.contentText), {}};
  for (const auto& block : line.blocks) {
    out.blocks.push_back({block.isObject, own(block.type), own(block.text), own(block.name), own(block.id),
                          own(block.toolUseID), own(block.primary)});
  }
  return out;
}

#if VESSAMIRE_FUZZ_COMPARE_CLAUDE_CODE_READERS
Owned::Text stringAt(const Json& object, const char* key) {
  const Json* value = TranscriptJSON::member(object, key);
  return value && value->is_string() ? Owned::Text(value->get<std::string>()) : std::nullopt;
}

std::optional<bool> boolAt(const Json& object, const char* key) {
  const Json* value = TranscriptJSON::member(object, key);
  return value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
}

// The fields as a full parse gives them, written out independently of the reader.
Owned expected(const Json& line) {
  Owned out;
  out.type = stringAt(line, "type");
  out.sessionID = stringAt(line, "sessionId");
  out.timestamp = stringAt(line, "timestamp");
  out.uuid = stringAt(line, "uuid");
  out.cwd = stringAt(line, "cwd");
  out.agentID = stringAt(line, "agentId");
  out.subtype = stringAt(line, "subtype");
  out.customTitle = stringAt(line, "customTitle");
  out.aiTitle = stringAt(line, "aiTitle");
  out.isSidechain = boolAt(line, "isSidechain");
  out.isMeta = boolAt(line, "isMeta");
  const Json* message = TranscriptJSON::member(line, "message");
  if (!message || !message->is_object()) return out;
  out.stopReason = stringAt(*message, "stop_reason");
  const Json* content = TranscriptJSON::member(*message, "content");
  if (!content) return out;
  if (content->is_string()) {
    out.contentKind = ContentKind::string;
    out.contentText = content->get<std::string>();
  } else if (content->is_array()) {
    out.contentKind = ContentKind::array;
    for (const Json& item : *content) {
      auto& block = out.blocks.emplace_back();
      if (!item.is_object()) continue;
      block = {true, stringAt(item, "type"), stringAt(item, "text"), stringAt(item, "name"), stringAt(item, "id"),
               stringAt(item, "tool_use_id"), std::nullopt};
      const Json* input = TranscriptJSON::member(item, "input");
      if (!input || !input->is_object()) continue;
      for (const char* key : {"command", "query", "url", "file_path", "path", "pattern", "skill", "description"}) {
        if (auto text = stringAt(*input, key); text && !text->empty()) {
          block.primary = std::move(text);
          break;
        }
      }
    }
  } else {
    out.contentKind = ContentKind::other;
  }
  return out;
}
#endif

}  // namespace claudeCodeLineFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace claudeCodeLineFuzz;
  const std::string_view line = fuzz::text(data, size);
  static LineReader reader;

  std::string roomy(line);
  roomy.reserve(line.size() + 256);
  TranscriptLine inPlace;
  const bool readInPlace = reader.read(roomy, inPlace);
  const Owned first = own(inPlace);

  const std::string tight(line);
  TranscriptLine copied;
  const bool readCopied = reader.read(LineText(tight, 0), copied);
  fuzz::check(readInPlace == readCopied, "in-place and copied reads agree on success");
  if (readCopied) fuzz::check(first == own(copied), "in-place and copied reads agree on fields");
  if (readCopied) {
    for (size_t index = 0; index < copied.blocks.size() && index < 4; ++index) (void)reader.blockInput(index);
  }

#if VESSAMIRE_FUZZ_COMPARE_CLAUDE_CODE_READERS
  const auto whole = TranscriptJSON::object(line);
  fuzz::check(readCopied == whole.has_value(), "the reader accepts exactly the lines a full parse accepts");
  if (whole) fuzz::check(own(copied) == expected(*whole), "the reader's fields are the full parse's");
#endif
  return 0;
}

// Only this target reads it; the test build compiles the targets after it
// in the same unit.
#undef VESSAMIRE_FUZZ_COMPARE_CLAUDE_CODE_READERS
