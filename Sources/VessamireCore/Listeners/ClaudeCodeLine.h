// What the Claude Code parser reads of one transcript line, and the reader
// that fills it. The reader walks the line in place (when it carries spare
// capacity) with a validating pull reader: it stores only these keys but
// checks every value, so it refuses exactly the lines the full JSON parse
// refuses, and a repeated key counts by its last occurrence, as there.
// Text views stay valid until the next read.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Listeners/LineText.h"

namespace vessamire::claudeCode {

// One element of the message's "content" array. Optional texts are set
// when the key holds a JSON string (which may be empty).
struct ContentBlock {
  bool isObject = false;
  std::optional<std::string_view> type;
  std::optional<std::string_view> text;
  std::optional<std::string_view> name;
  std::optional<std::string_view> id;
  std::optional<std::string_view> toolUseID;
  // The first of "command", "query", "url", "file_path", "path", "pattern",
  // "skill", "description" whose value in the "input" object is a
  // non-empty string.
  std::optional<std::string_view> primary;
};

enum class ContentKind { absent, string, array, other };

struct TranscriptLine {
  std::optional<std::string_view> type;
  std::optional<std::string_view> sessionID;
  std::optional<std::string_view> timestamp;
  std::optional<std::string_view> uuid;
  std::optional<std::string_view> cwd;
  std::optional<std::string_view> agentID;
  std::optional<std::string_view> subtype;
  std::optional<std::string_view> customTitle;
  std::optional<std::string_view> aiTitle;
  std::optional<bool> isSidechain;
  std::optional<bool> isMeta;
  std::optional<bool> isCompactSummary;
  // From "message", when it is an object.
  ContentKind contentKind = ContentKind::absent;
  std::string_view contentText;  // when contentKind is string
  std::vector<ContentBlock> blocks;  // when contentKind is array
  std::optional<std::string_view> stopReason;
};

class LineReader {
 public:
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the line is not one JSON object (malformed text included).
  bool read(LineText line, TranscriptLine& out);
  // The "input" object of content block `index` of the line last read, or
  // an empty object. Parses the whole line once, so callers ask only for
  // the rare tool uses that need their whole input.
  Json blockInput(std::size_t index);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vessamire::claudeCode
