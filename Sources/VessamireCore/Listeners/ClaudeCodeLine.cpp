/*
 * Reads one JSON transcript line in a single forward pass, keeping the few fields of interest and
 * skipping the rest. LineReader::read first makes sure the text is valid UTF-8 with enough
 * readable bytes behind it, then hands the members to readField, which passes a message down
 * through readMessage, readContent and readBlock. A false from one of these readers travels up and
 * rejects the whole line. Full tool inputs are not kept in this pass; blockInput fetches them
 * later through a separate full parse of the same line.
 */
#include "Listeners/ClaudeCodeLine.h"

#include <simdjson.h>

#include <array>
#include <utility>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Listeners/JsonCursor.h"
#include "Listeners/TranscriptJSON.h"

namespace vessamire::claudeCode {

namespace {

// In falling order of preference: readInput takes the first of these that holds a non-empty
// string, wherever it stands in the input. For {"description":"List","command":"ls"} that is "ls".
constexpr std::array<std::string_view, 8> primaryKeys = {"command", "query",   "url",   "file_path",
                                                        "path",    "pattern", "skill", "description"};

using Kind = JsonCursor::Kind;

// Every reader below takes the next value whole (checking it, like the full
// parse) and stores what it means; a key read again replaces what its
// earlier occurrence stored, since the full parse keeps the last.

bool boolOf(JsonCursor& cursor, std::optional<bool>& out) {
  Kind kind{};
  if (!cursor.peek(kind)) return false;
  // Cleared before the kind is known, so that in {"isMeta":true,"isMeta":"x"} the later,
  // non-boolean value leaves the field unset instead of keeping true.
  out.reset();
  if (kind != Kind::boolean) return cursor.skip();
  bool flag = false;
  if (!cursor.boolean(flag)) return false;
  out = flag;
  return true;
}

// Calls `member(key)` for each member of the object at the cursor; the
// callback reads the member's value. False for anything but an object.
template <class Member>
bool eachMember(JsonCursor& cursor, Member&& member) {
  bool more = false;
  if (!cursor.enterObject(more)) return false;
  while (more) {
    std::string_view key;
    if (!cursor.key(key) || !member(key) || !cursor.next(more)) return false;
  }
  return true;
}

bool readInput(JsonCursor& cursor, ContentBlock& block) {
  Kind kind{};
  if (!cursor.peek(kind)) return false;
  block.primary.reset();
  if (kind != Kind::object) return cursor.skip();
  // One slot per rank, because the preferred key may come last; the choice can only be made once
  // the object has been read to its end.
  std::array<std::optional<std::string_view>, primaryKeys.size()> values;
  const bool read = eachMember(cursor, [&](std::string_view key) {
    for (std::size_t rank = 0; rank < primaryKeys.size(); ++rank) {
      if (primaryKeys[rank] == key) return cursor.stringOrSkip(values[rank]);
    }
    return cursor.skip();
  });
  if (!read) return false;
  for (const auto& value : values) {
    if (value && !value->empty()) {
      block.primary = value;
      break;
    }
  }
  return true;
}

bool readBlock(JsonCursor& cursor, ContentBlock& block) {
  block.isObject = true;
  return eachMember(cursor, [&](std::string_view key) {
    switch (key.size()) {
      case 2:
        if (key == "id") return cursor.stringOrSkip(block.id);
        break;
      case 4:
        if (key == "type") return cursor.stringOrSkip(block.type);
        if (key == "text") return cursor.stringOrSkip(block.text);
        if (key == "name") return cursor.stringOrSkip(block.name);
        break;
      case 5:
        if (key == "input") return readInput(cursor, block);
        break;
      case 11:
        if (key == "tool_use_id") return cursor.stringOrSkip(block.toolUseID);
        break;
      default: break;
    }
    return cursor.skip();
  });
}

bool readContent(JsonCursor& cursor, TranscriptLine& out) {
  Kind kind{};
  if (!cursor.peek(kind)) return false;
  out.blocks.clear();
  out.contentText = {};
  switch (kind) {
    case Kind::string:
      out.contentKind = ContentKind::string;
      return cursor.string(out.contentText);
    case Kind::array: {
      out.contentKind = ContentKind::array;
      bool more = false;
      if (!cursor.enterArray(more)) return false;
      while (more) {
        Kind itemKind{};
        if (!cursor.peek(itemKind)) return false;
        // An item that is not an object also gets a block, though only readBlock marks one with
        // isObject. This keeps positions equal to those in the JSON array, which blockInput relies
        // on: in ["x", {...}] the object is block 1.
        ContentBlock& block = out.blocks.emplace_back();
        if (!(itemKind == Kind::object ? readBlock(cursor, block) : cursor.skip())) return false;
        if (!cursor.next(more)) return false;
      }
      return true;
    }
    case Kind::object:
    case Kind::number:
    case Kind::boolean:
    case Kind::null:
      out.contentKind = ContentKind::other;
      return cursor.skip();
  }
  return false;
}

bool readMessage(JsonCursor& cursor, TranscriptLine& out) {
  Kind kind{};
  if (!cursor.peek(kind)) return false;
  // A repeated "message" replaces the earlier one entirely, so what that one stored goes first,
  // even if the new value is not an object.
  out.contentKind = ContentKind::absent;
  out.contentText = {};
  out.blocks.clear();
  out.stopReason.reset();
  if (kind != Kind::object) return cursor.skip();
  return eachMember(cursor, [&](std::string_view key) {
    if (key == "content") return readContent(cursor, out);
    if (key == "stop_reason") return cursor.stringOrSkip(out.stopReason);
    return cursor.skip();
  });
}

// Keys are told apart by length first: most lines carry a dozen members
// this reader passes over.
bool readField(JsonCursor& cursor, std::string_view key, TranscriptLine& out) {
  // The case number must be the exact length of the keys below it; a key placed under another
  // length would never match and its value would be skipped.
  switch (key.size()) {
    case 3:
      if (key == "cwd") return cursor.stringOrSkip(out.cwd);
      break;
    case 4:
      if (key == "type") return cursor.stringOrSkip(out.type);
      if (key == "uuid") return cursor.stringOrSkip(out.uuid);
      break;
    case 6:
      if (key == "isMeta") return boolOf(cursor, out.isMeta);
      break;
    case 7:
      if (key == "message") return readMessage(cursor, out);
      if (key == "agentId") return cursor.stringOrSkip(out.agentID);
      if (key == "subtype") return cursor.stringOrSkip(out.subtype);
      if (key == "aiTitle") return cursor.stringOrSkip(out.aiTitle);
      break;
    case 9:
      if (key == "sessionId") return cursor.stringOrSkip(out.sessionID);
      if (key == "timestamp") return cursor.stringOrSkip(out.timestamp);
      break;
    case 11:
      if (key == "isSidechain") return boolOf(cursor, out.isSidechain);
      if (key == "customTitle") return cursor.stringOrSkip(out.customTitle);
      break;
    case 16:
      if (key == "isCompactSummary") return boolOf(cursor, out.isCompactSummary);
      break;
    default: break;
  }
  return cursor.skip();
}

// Empties a line read before, keeping the memory of its blocks.
void reset(TranscriptLine& line) {
  // Assigning a fresh TranscriptLine would throw away the vector's buffer, so the vector is moved
  // out and back around it.
  std::vector<ContentBlock> blocks = std::move(line.blocks);
  blocks.clear();
  line = TranscriptLine{};
  line.blocks = std::move(blocks);
}

}  // namespace

struct LineReader::Impl {
  std::string padded;     // a copy of a line that came without room behind it, or with invalid UTF-8 repaired
  std::string unescaped;  // the texts of strings that hold escapes
  std::string_view line;
  std::optional<Json> whole;  // the full parse of the line, made only when needed
  bool wholeParsed = false;

  const Json* parsedWhole() {
    // The flag is separate from `whole` so that a line whose full parse fails is not parsed again
    // at the next call.
    if (!wholeParsed) {
      whole = TranscriptJSON::object(line);
      wholeParsed = true;
    }
    return whole ? &*whole : nullptr;
  }
};

LineReader::LineReader() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can only destroy Impl where its definition is visible.
LineReader::~LineReader() = default;

bool LineReader::read(LineText line, TranscriptLine& out) {
  Impl& impl = *impl_;
  // Only a view is kept, so the caller's text must stay in memory for as long as blockInput may be
  // called for this line.
  impl.line = line.text;
  impl.whole.reset();
  impl.wholeParsed = false;
  reset(out);

  std::string_view text = line.text;
  // The full parse reads invalid UTF-8 as U+FFFD; so does this reader.
  const bool valid = line.isValidUTF8 || simdjson::validate_utf8(text.data(), text.size());
  if (!valid || line.readableAfter < JsonCursor::padding) {
    impl.padded.clear();
    impl.padded.reserve(text.size() + text.size() / 2 + JsonCursor::padding);
    if (valid) impl.padded.append(text);
    else impl.padded = text::repairUTF8(text);
    // Repairing can outgrow the first reservation, since U+FFFD takes three bytes and may replace
    // a single bad one. This must happen before `text` points into the buffer, as reserving may
    // move it.
    if (impl.padded.capacity() < impl.padded.size() + JsonCursor::padding) {
      impl.padded.reserve(impl.padded.size() + JsonCursor::padding);
    }
    text = impl.padded;
  }
  JsonCursor cursor(text, impl.unescaped);
  Kind kind{};
  if (!cursor.peek(kind) || kind != Kind::object) return false;
  const bool read = eachMember(cursor, [&](std::string_view key) { return readField(cursor, key, out); });
  if (read && cursor.finish()) return true;
  // Fields are stored while the line is still being checked, so one that breaks near its end would
  // otherwise leave a partial result behind.
  reset(out);
  return false;
}

// `index` is a position in the blocks of the line last read. The first call for a line pays for
// the full parse and later ones reuse it. The result is a copy, and an empty object stands for a
// missing block or an input that is not an object.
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
