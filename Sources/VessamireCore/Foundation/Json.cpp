#include "Foundation/JsonCoding.h"

#include <array>
#include <charconv>

#include "Foundation/Text.h"

namespace vessamire::json {

namespace {

// The bytes that may be written otherwise than as they are, whatever the options.
constexpr std::array<bool, 256> bytesWrittenOtherwise = [] {
  std::array<bool, 256> table{};
  for (size_t c = 0; c < 0x20; ++c) table[c] = true;
  for (const unsigned char c : {'"', '\\', '/', '\x7F', '\xC2'}) table[c] = true;
  return table;
}();

void writeString(std::string& out, const std::string& value, const WriteOptions& options) {
  static constexpr char hex[] = "0123456789abcdef";
  // JSON text is UTF-8; bytes from outside that are none must not make it unreadable.
  const std::string repaired = text::isValidUTF8(value) ? std::string() : text::repairUTF8(value);
  const std::string& bytes = repaired.empty() ? value : repaired;
  // Runs of bytes written as they are go out whole; `written` is where the
  // bytes not yet in `out` begin.
  size_t written = 0;
  const auto replace = [&](size_t at, size_t count, std::string_view with) {
    out.append(bytes, written, at - written);
    out += with;
    written = at + count;
  };
  const auto escape = [&](size_t at, size_t count, unsigned char code) {
    const char escaped[] = {'\\', 'u', '0', '0', hex[code >> 4], hex[code & 0xF]};
    replace(at, count, std::string_view(escaped, sizeof escaped));
  };
  out += '"';
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    // Most bytes go out as they are: only quotes, backslashes, slashes,
    // controls and the first bytes of the terminal controls need a look.
    if (!bytesWrittenOtherwise[c]) continue;
    if (options.escapeTerminalControls) {
      const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
      // U+0080–U+009F are 0xC2 0x80–0x9F in UTF-8.
      if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
        escape(at, 2, next);
        ++at;
        continue;
      }
      if (c == 0x7F) {
        escape(at, 1, c);
        continue;
      }
    }
    switch (c) {
      case '"': replace(at, 1, "\\\""); break;
      case '\\': replace(at, 1, "\\\\"); break;
      case '/':
        if (options.escapeSlashes) replace(at, 1, "\\/");
        break;
      case '\b': replace(at, 1, "\\b"); break;
      case '\f': replace(at, 1, "\\f"); break;
      case '\n': replace(at, 1, "\\n"); break;
      case '\r': replace(at, 1, "\\r"); break;
      case '\t': replace(at, 1, "\\t"); break;
      default:
        if (c < 0x20) escape(at, 1, c);
    }
  }
  out.append(bytes, written, bytes.size() - written);
  out += '"';
}

void writeDouble(std::string& out, double value) {
  if (!std::isfinite(value)) { out += "null"; return; }
  // Plain digits between 1e-4 and 2^53, as the other programs reading these
  // files print numbers (a date of 800000000 is not "8e+08"); exponents
  // outside that range. Either way the shortest text that reads back exactly.
  char buffer[400];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void newline(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

template <class J>
void writeValue(std::string& out, const J& value, const WriteOptions& options, int depth) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      out += "null";
      break;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.template get<int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.template get<uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      writeDouble(out, value.template get<double>());
      break;
    case nlohmann::json::value_t::string:
      writeString(out, value.template get_ref<const std::string&>(), options);
      break;
    case nlohmann::json::value_t::binary:
      out += "null";
      break;
    case nlohmann::json::value_t::array: {
      if (value.empty()) { out += "[]"; break; }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (options.pretty) newline(out, depth + 1);
        writeValue(out, element, options, depth + 1);
      }
      if (options.pretty) newline(out, depth);
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      if (value.empty()) { out += "{}"; break; }
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (options.pretty) newline(out, depth + 1);
        writeString(out, it.key(), options);
        out += options.pretty ? " : " : ":";
        writeValue(out, it.value(), options, depth + 1);
      }
      if (options.pretty) newline(out, depth);
      out += '}';
      break;
    }
  }
}

const char* typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "a dictionary";
    default: return "a number";
  }
}

}  // namespace

std::string write(const Json& value, WriteOptions options) {
  std::string out;
  writeValue(out, value, options, 0);
  return out;
}

std::string write(const OrderedJson& value, WriteOptions options) {
  std::string out;
  writeValue(out, value, options, 0);
  return out;
}

bool nestsDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      if (c == '\\') ++at;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::optional<Json> parse(std::string_view text) {
  // The library's lexer takes a NUL byte outside a string for the end of the
  // text, whatever the input type, and would hand back the value before it
  // as if the rest were not there. No JSON text holds a raw NUL.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (nestsDeeperThan(text, Limits::standard.nesting)) return std::nullopt;
  const std::string repaired = text::repairUTF8(text);
  Json value = Json::parse(repaired, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void fail(DecodeError::Kind kind, std::string description) {
  throw DecodeError{kind, std::move(description)};
}

void typeMismatch(std::string_view expected, const Json& found) {
  fail(DecodeError::Kind::typeMismatch,
       "Expected to decode " + std::string(expected) + " but found " + typeName(found) + " instead.");
}

const Json& requireObject(const Json& value) {
  if (!value.is_object()) typeMismatch("Dictionary<String, Any>", value);
  return value;
}

std::pair<size_t, const Json*> singleCase(const Json& value, std::span<const std::string_view> cases) {
  const Json& object = requireObject(value);
  std::optional<std::pair<size_t, const Json*>> found;
  size_t count = 0;
  for (auto it = object.begin(); it != object.end(); ++it) {
    for (size_t i = 0; i < cases.size(); ++i) {
      if (cases[i] == it.key()) {
        ++count;
        found = std::pair<size_t, const Json*>{i, &it.value()};
      }
    }
  }
  if (count != 1) fail(DecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
  return *found;
}

}  // namespace vessamire::json
