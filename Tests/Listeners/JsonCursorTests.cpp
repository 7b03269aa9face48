// The validating pull reader at the edges of its quick paths: strings that
// end around its 16- and 32-byte probes and its 64-byte blocks, escapes and
// control bytes on those edges, texts that end right after a value while
// the padding behind them holds bytes that would continue it, the deepest
// nesting, and numbers near the largest double. Every text is also judged
// by the full parse, which the reader must agree with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Listeners/JsonCursor.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonCursorTests {

// Padding that would continue or close a value if the reader took it for
// text, each pattern repeated over the padding.
const std::string paddingFills[] = {"\"", ":", ",", " ", "]", "}", "0", "e", "\\", std::string(1, '\0'), "\x01",
                                    std::string("\"\0", 2), "\":1}", "\"]"};

// `text` followed by the reader's padding, filled with `fill` repeated.
struct Padded {
  std::string buffer;
  std::string_view text;
  Padded(const std::string& content, std::string_view fill) : buffer(content) {
    while (buffer.size() < content.size() + JsonCursor::padding) buffer += fill;
    text = std::string_view(buffer.data(), content.size());
  }
};

// How a fill shows in a failure message.
std::string shown(std::string_view fill) {
  std::string out;
  for (const char c : fill) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out;
}

// Whether the reader accepts `text` as one JSON value, passing over it whole.
bool walks(const std::string& text, std::string_view fill) {
  const Padded padded(text, fill);
  std::string unescaped;
  JsonCursor cursor(padded.text, unescaped);
  return cursor.skip() && cursor.finish();
}

bool parses(const std::string& text) { return json::parse(text).has_value(); }

// The text of a top-level string, or nothing when the reader refuses it.
std::optional<std::string> stringOf(const std::string& text, std::string_view fill) {
  const Padded padded(text, fill);
  std::string unescaped;
  JsonCursor cursor(padded.text, unescaped);
  std::string_view out;
  if (!cursor.string(out) || !cursor.finish()) return std::nullopt;
  return std::string(out);
}

// The one key of a one-member object, or nothing when the reader refuses it.
std::optional<std::string> keyOf(const std::string& text, std::string_view fill) {
  const Padded padded(text, fill);
  std::string unescaped;
  JsonCursor cursor(padded.text, unescaped);
  bool more = false;
  std::string_view key;
  if (!cursor.enterObject(more) || !more || !cursor.key(key) || !cursor.skip() || !cursor.next(more) || more ||
      !cursor.finish()) {
    return std::nullopt;
  }
  return std::string(key);
}

std::string plain(std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

const std::size_t lengths[] = {0,  1,  2,  14, 15, 16, 17, 30, 31, 32, 33,  47,  48,  49,
                               62, 63, 64, 65, 66, 95, 96, 97, 127, 128, 129, 130, 200};
const std::size_t edges[] = {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 47, 48, 62, 63, 64, 65, 96, 127, 128};

TEST(JsonCursorEdges, StringsOfEveryLengthAroundTheProbes) {
  for (const std::size_t length : lengths) {
    const std::string content = plain(length);
    for (const std::string& fill : paddingFills) {
      EXPECT_EQ(stringOf('"' + content + '"', fill), content) << length << " fill " << shown(fill);
      EXPECT_EQ(keyOf("{\"" + content + "\":1}", fill), content) << length << " fill " << shown(fill);
      // Unterminated: the padding may hold a quote, which must not close it.
      EXPECT_EQ(stringOf('"' + content, fill), std::nullopt) << length << " fill " << shown(fill);
      EXPECT_FALSE(walks("{\"" + content, fill)) << length;
      EXPECT_FALSE(walks("{\"" + content + '"', fill)) << length;  // a key with no colon
      EXPECT_FALSE(walks("[\"" + content + "\",", fill)) << length;
    }
    EXPECT_TRUE(parses('"' + content + '"'));
  }
}

TEST(JsonCursorEdges, EscapesAndControlBytesOnTheProbeEdges) {
  const struct {
    std::string escape;
    std::string meaning;
  } escapes[] = {
      {"\\n", "\n"},         {"\\\"", "\""},         {"\\\\", "\\"},
      {"\\/", "/"},          {"\\u00e9", "\xC3\xA9"}, {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
      {"\\u0000", std::string(1, '\0')},
  };
  for (const std::size_t length : {std::size_t{17}, std::size_t{34}, std::size_t{66}, std::size_t{130}}) {
    const std::string content = plain(length);
    for (const std::size_t at : edges) {
      if (at > length) continue;
      for (const auto& escape : escapes) {
        const std::string text = '"' + content.substr(0, at) + escape.escape + content.substr(at) + '"';
        const std::string expected = content.substr(0, at) + escape.meaning + content.substr(at);
        ASSERT_TRUE(parses(text)) << text;
        for (const std::string& fill : paddingFills) {
          EXPECT_EQ(stringOf(text, fill), expected) << text << " fill " << shown(fill);
          EXPECT_EQ(keyOf('{' + text + ":0}", fill), expected) << text;
          EXPECT_TRUE(walks("[" + text + "," + text + "]", fill)) << text;
        }
      }
      // Escapes the full parse refuses, and raw control bytes, on the same edges.
      for (const std::string& bad : {std::string("\\x"), std::string("\\u12g4"), std::string("\\ud800"),
                                    std::string("\\udc00"), std::string(1, '\x01'), std::string(1, '\x1F'),
                                    std::string(1, '\t'), std::string(1, '\n'), std::string("\\'")}) {
        const std::string text = '"' + content.substr(0, at) + bad + content.substr(at) + '"';
        ASSERT_FALSE(parses(text)) << text;
        for (const std::string& fill : paddingFills) {
          EXPECT_EQ(stringOf(text, fill), std::nullopt) << text << " fill " << shown(fill);
          EXPECT_FALSE(walks("{\"k\":" + text + "}", fill)) << text;
        }
      }
    }
  }
  // Bytes just above the control range and just around the quote are plain.
  for (const char byte : {' ', '!', '#', '[', ']', '\x7F'}) {
    const std::string content = plain(20) + byte + plain(20);
    EXPECT_EQ(stringOf('"' + content + '"', "\""), content) << int(byte);
  }
}

TEST(JsonCursorEdges, TextEndingRightAfterAValue) {
  const std::vector<std::string> whole = {
      "1",       "-0",        "1.5",           "1e5",  "-2E-3",     "true",        "false",
      "null",    "\"x\"",     "\"\"",          "{}",   "[]",        "{\"a\":\"b\"}", "[1,\"x\",true,null,{}]",
      " 1 ",     "{ \"a\" : [ 1 , 2 ] }\r\n",  "[\"" + plain(31) + "\"]",            "{\"" + plain(64) + "\":0}",
  };
  const std::vector<std::string> cut = {
      "tru", "fals", "nul", "1.", "1e", "1e+", "-", "{\"a\"", "{\"a\":", "[1,", "{\"a\":1,", "\"abc", "\"abc\\",
      "\"\\u12", "\"\\ud83d", "\"\\ud83d\\u", "[", "{", "[[]", "{\"a\":{}", "", " ",
  };
  // A NUL byte after the value is text that goes on, not the end of it.
  const std::vector<std::string> trailed = {
      std::string("{}\0", 3), std::string("{\"a\":1}\0junk", 12), std::string("1 \0", 3), std::string("[]\0\0", 4),
  };
  for (const std::string& fill : paddingFills) {
    for (const auto& text : whole) EXPECT_TRUE(walks(text, fill)) << text << " fill " << shown(fill);
    for (const auto& text : cut) EXPECT_FALSE(walks(text, fill)) << text << " fill " << shown(fill);
    for (const auto& text : trailed) EXPECT_FALSE(walks(text, fill)) << shown(text) << " fill " << shown(fill);
  }
  for (const auto& text : whole) EXPECT_TRUE(parses(text)) << text;
  for (const auto& text : cut) EXPECT_FALSE(parses(text)) << text;
  for (const auto& text : trailed) EXPECT_FALSE(parses(text)) << shown(text);
}

TEST(JsonCursorEdges, ClosersMatchTheirOpeners) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"[{}]", true},        {"[{]}", false},          {"{\"a\":[}", false},   {"{\"a\":[]}", true},
      {"[[[]]]", true},      {"[[[]]", false},         {"[]]", false},         {"{\"a\":{\"b\":[1]}}", true},
      {"{\"a\":1]", false},  {"[1}", false},           {"[1,]", false},        {"{\"a\":1,}", false},
      {"{,}", false},        {"[,1]", false},          {"{\"a\":1 \"b\":2}", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(parses(test.text), test.accepted) << test.text;
    for (const std::string& fill : paddingFills) EXPECT_EQ(walks(test.text, fill), test.accepted) << test.text;
  }
}

TEST(JsonCursorEdges, NestingUpToTheFullParsersLimit) {
  const std::size_t limit = json::Limits::standard.nesting;
  for (const std::size_t depth : {limit - 1, limit, limit + 1}) {
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    EXPECT_EQ(parses(arrays), depth <= limit) << depth;
    EXPECT_EQ(walks(arrays, "]"), depth <= limit) << depth;
    EXPECT_EQ(parses(objects), depth <= limit) << depth;
    EXPECT_EQ(walks(objects, "}"), depth <= limit) << depth;
  }
}

TEST(JsonCursorEdges, NumbersNearTheLargestDouble) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {std::string(299, '9'), true},
      {std::string(308, '9'), true},  // 1e308, less than the largest double
      {std::string(309, '9'), false},
      {"1" + std::string(297, '0') + ".5", true},  // 300 characters with a fraction
      {"1" + std::string(308, '0') + ".5", true},
      {"1" + std::string(309, '0') + ".5", false},
      {"-1" + std::string(309, '0') + ".0", false},
      {"0." + std::string(400, '0') + "1", true},
      {"1e308", true},
      {"1E309", false},
      {"-1e309", false},
      {"1.7976931348623157e308", true},
      {"1.8e308", false},
      {"1e-400", true},
      {"0.000e99999", true},
      {"123.456", true},
      {"1.5e300", true},
      {"12e307", true},  // 1.2e308
      {"99e307", false},
      {"0.5e309", false},
      {"0.01e310", true},
      {"1e-99999999999999999999", true},
      {"1" + std::string(400, '0') + "e-100", true},
      {"1" + std::string(400, '0') + "e-90", false},
      {"-0.0e+308", true},
      {"17976931348623157" + std::string(292, '0'), true},  // the largest double, written out
      {"17976931348623159" + std::string(292, '0'), false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(parses(test.text), test.accepted) << test.text.substr(0, 40);
    for (const char* fill : {"0", "e", " "}) {
      EXPECT_EQ(walks(test.text, fill), test.accepted) << test.text.substr(0, 40);
      EXPECT_EQ(walks("[" + test.text + "]", fill), test.accepted) << test.text.substr(0, 40);
    }
  }
}

TEST(JsonCursorEdges, StringOrSkipReadsStringsAndPassesOverTheRest) {
  const std::string text =
      R"({"a":"x","b":1,"c":{"d":"y"},"e":[1,"z"],"f":null,"g":"\u0041\n","h":true,"i" : "spaced" })";
  const Padded padded(text, "\"");
  std::string unescaped;
  JsonCursor cursor(padded.text, unescaped);
  std::vector<std::pair<std::string, std::optional<std::string>>> read;
  bool more = false;
  ASSERT_TRUE(cursor.enterObject(more));
  while (more) {
    std::string_view key;
    std::optional<std::string_view> value;
    ASSERT_TRUE(cursor.key(key));
    ASSERT_TRUE(cursor.stringOrSkip(value));
    read.emplace_back(std::string(key), value ? std::optional<std::string>(std::string(*value)) : std::nullopt);
    ASSERT_TRUE(cursor.next(more));
  }
  EXPECT_TRUE(cursor.finish());
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::optional<std::string>>>{{"a", "x"},
                                                                                  {"b", std::nullopt},
                                                                                  {"c", std::nullopt},
                                                                                  {"e", std::nullopt},
                                                                                  {"f", std::nullopt},
                                                                                  {"g", "A\n"},
                                                                                  {"h", std::nullopt},
                                                                                  {"i", "spaced"}}));
  // A malformed value is refused, not passed over.
  for (const char* bad : {"tru", "[1,]", "\"\\x\"", "01", "{\"a\"}"}) {
    const Padded badText("{\"k\":" + std::string(bad) + "}", " ");
    JsonCursor badCursor(badText.text, unescaped);
    std::string_view key;
    std::optional<std::string_view> value;
    ASSERT_TRUE(badCursor.enterObject(more) && badCursor.key(key));
    EXPECT_FALSE(badCursor.stringOrSkip(value) && badCursor.next(more) && badCursor.finish()) << bad;
  }
}

}  // namespace jsonCursorTests
}  // namespace
}  // namespace vessamire
