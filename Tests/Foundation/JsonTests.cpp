/*
 * Fixes the exact text json::write gives and what the parsing and decoding helpers accept. Writer
 * tests compare whole strings, so key order, spacing and escapes are part of the format; several
 * parse tests write the value again, so both directions must agree. Failure has three forms:
 * json::parse returns an empty optional, json::decode a result without a value, and json::required
 * throws DecodeError.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jsonTests {

TEST(JsonWriter, SortsKeysByBytesAndWritesCompactly) {
  // By bytes "Z" (5A) comes before "a" (61), a prefix comes before the longer "aa", and the
  // two-byte letter starting with C3 comes last.
  Json value = {{"b", 1}, {"a", "x"}, {"Z", true}, {"\xC3\xA9", nullptr}, {"aa", Json::array()}};
  EXPECT_EQ(json::write(value), R"({"Z":true,"a":"x","aa":[],"b":1,"é":null})");
}

TEST(JsonWriter, PrettyPrintsWithTwoSpacesAndSpacedColons) {
  Json value = {{"b", {1, 2}}, {"a", Json::object()}, {"c", {{"d", "e"}}}};
  EXPECT_EQ(json::write(value, {.pretty = true}),
            "{\n  \"a\" : {},\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {\n    \"d\" : \"e\"\n  }\n}");
}

TEST(JsonWriter, EscapesSlashesOnlyWhenAsked) {
  Json value = {{"path", "/a/b"}};
  EXPECT_EQ(json::write(value), R"({"path":"/a/b"})");
  EXPECT_EQ(json::write(value, {.escapeSlashes = true}), R"({"path":"\/a\/b"})");
}

TEST(JsonWriter, EscapesControlCharactersAndKeepsUnicode) {
  // The length 12 counts bytes, the last three being one character. A backslash followed by n is
  // two of them and gives a doubled backslash, unlike the real line feed after it. DEL goes out
  // raw by default.
  Json value = std::string("q\"b\\n\n\t\x01\x7F\xE2\x80\xA6", 12);
  EXPECT_EQ(json::write(value), "\"q\\\"b\\\\n\\n\\t\\u0001\x7F\xE2\x80\xA6\"");
}

// For lines a terminal may print: DEL and the C1 controls are escaped too
// (U+009B would be an 8-bit CSI), keys as well as values; other text stays.
TEST(JsonWriter, EscapesTerminalControlsWhenAsked) {
  // The literal is split after 9B because a hex escape would otherwise take in the digit 2. U+0085
  // and U+009F lie within the C1 range; U+00A0 is the first scalar past it and stays.
  const std::string text = "a\x7F\xC2\x9B" "2J\xC2\x85\xC2\x9F\xC2\xA0\xE2\x80\xA6\x01";
  Json value = {{text, text}};
  const std::string escaped = R"(a\u007f\u009b2J\u0085\u009f)" "\xC2\xA0\xE2\x80\xA6" R"(\u0001)";
  EXPECT_EQ(json::write(value, {.escapeTerminalControls = true}), "{\"" + escaped + "\":\"" + escaped + "\"}");
  // By default only the final 01 byte is escaped, so the expected text drops that byte and adds
  // its escape by hand.
  EXPECT_EQ(json::write(value), "{\"" + text.substr(0, text.size() - 1) + R"(\u0001":")" +
                                    text.substr(0, text.size() - 1) + R"(\u0001"})");
  EXPECT_EQ(json::parse(json::write(value, {.escapeTerminalControls = true})), value);
}

struct NumberCase {
  Json value;
  std::string expected;
};

class JsonNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumbers, WritesShortestRoundTripWithoutTrailingZero) {
  EXPECT_EQ(json::write(GetParam().value), GetParam().expected);
}

// Plain digits change to an exponent between 0.0001 and 0.00001, and between 9007199254740992 and
// 1e16. The unsigned case exceeds int64_t and must not pass through a signed or floating value.
// NaN has no JSON form, so it becomes null.
INSTANTIATE_TEST_SUITE_P(Cases, JsonNumbers, ::testing::ValuesIn(std::vector<NumberCase>{
    NumberCase{5.0, "5"}, NumberCase{-0.5, "-0.5"}, NumberCase{0.1, "0.1"},
    NumberCase{762525296.789, "762525296.789"}, NumberCase{1e21, "1e+21"},
    NumberCase{800000000.0, "800000000"}, NumberCase{1700000000.0, "1700000000"}, NumberCase{0.0001, "0.0001"},
    NumberCase{0.00001, "1e-05"}, NumberCase{9007199254740992.0, "9007199254740992"}, NumberCase{1e16, "1e+16"},
    NumberCase{42, "42"}, NumberCase{-7, "-7"}, NumberCase{18446744073709551615ull, "18446744073709551615"},
    NumberCase{std::numeric_limits<double>::quiet_NaN(), "null"}}));

// JSON text is UTF-8: bytes that are none (a path or an environment value
// from outside) are written as U+FFFD, in keys and values alike.
TEST(JsonWriter, WritesInvalidUTF8AsReplacementCharacters) {
  // FF can start no sequence and the C3 at the end lacks its second byte; each becomes one
  // replacement character, while the complete C3 A9 is kept.
  const Json value = {{"k\xFF", "a\xC3"}, {"ok", "caf\xC3\xA9"}};
  EXPECT_EQ(json::write(value), "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD\",\"ok\":\"caf\xC3\xA9\"}");
  EXPECT_TRUE(json::parse(json::write(value)).has_value());
}

TEST(JsonWriter, WritesOrderedObjectsInInsertionOrder) {
  OrderedJson value;
  value["z"] = 1;
  value["a"] = 2;
  EXPECT_EQ(json::write(value), R"({"z":1,"a":2})");
}

TEST(JsonParse, AcceptsEscapedAndPlainSlashesAndRefusesMalformedText) {
  EXPECT_EQ(json::parse(R"({"p":"\/x/y"})")->at("p"), "/x/y");
  EXPECT_FALSE(json::parse("{").has_value());
  EXPECT_FALSE(json::parse("").has_value());
  // Invalid UTF-8 inside a string is repaired, not refused like broken syntax.
  EXPECT_EQ(json::parse("\"a\xFF\"")->get<std::string>(), "a\xEF\xBF\xBD");
}

// Even levels are arrays and odd ones objects, so both kinds count towards the depth: nested(3) is
// [{"k":[0]}]. The closing loop counts down to end the innermost level first, testing before it
// decrements so that the unsigned level ends at 0.
std::string nested(size_t depth) {
  std::string text;
  for (size_t level = 0; level < depth; ++level) text += level % 2 ? "{\"k\":" : "[";
  text += "0";
  for (size_t level = depth; level-- > 0;) text += level % 2 ? "}" : "]";
  return text;
}

// Copying, comparing and writing a value recurse once per level, so a line
// of a million "[" would overflow the stack of whoever handles it next.
TEST(JsonParse, RefusesNestingDeeperThan512Levels) {
  const auto deepest = json::parse(nested(512));
  ASSERT_TRUE(deepest.has_value());
  const Json copy = *deepest;
  EXPECT_EQ(json::write(copy), nested(512));
  EXPECT_FALSE(json::parse(nested(513)).has_value());
  EXPECT_FALSE(json::parse(std::string(1000000, '[') + std::string(1000000, ']')).has_value());
  // Brackets inside strings, escaped quotes among them, are no nesting.
  const std::string quoted = R"({"a":"\"[{)" + std::string(600, '[') + R"(\\","b":[1]})";
  // The value of "a" ends in an escaped backslash, so the quote after it closes the string. A scan
  // that took that quote for escaped would misread where the string ends. Decoded, it holds a
  // quote, two brackets, 600 more and a backslash: 604 bytes.
  const auto flat = json::parse(quoted);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->at("b"), Json::array({1}));
  EXPECT_EQ(flat->at("a").get<std::string>().size(), 604u);
}

TEST(JsonReading, IntegersRejectFractionsAndBooleans) {
  // A floating value passes only when it is whole and in range: 3.0 gives 3, while 3.5 and 1e300
  // fail. 4294967296 fits int64_t but not a 32-bit int, so the range checked is that of the
  // requested type.
  EXPECT_EQ(*json::decode<int64_t>(Json(3)), 3);
  EXPECT_EQ(*json::decode<int64_t>(Json(3.0)), 3);
  EXPECT_FALSE(json::decode<int64_t>(Json(3.5)).hasValue());
  EXPECT_FALSE(json::decode<int64_t>(Json(true)).hasValue());
  EXPECT_FALSE(json::decode<int64_t>(Json("3")).hasValue());
  EXPECT_FALSE(json::decode<int64_t>(Json(1e300)).hasValue());
  EXPECT_FALSE(json::decode<int>(Json(4294967296LL)).hasValue());
}

TEST(JsonReading, DatesAcceptIntegerAndFractionalNumbers) {
  EXPECT_EQ(*json::decode<double>(Json(12)), 12.0);
  EXPECT_EQ(*json::decode<double>(Json(12.25)), 12.25);
  EXPECT_FALSE(json::decode<double>(Json(false)).hasValue());
}

TEST(JsonReading, OptionalsMayBeMissingOrNullAndRequiredOnesMayNot) {
  const Json object = {{"a", nullptr}, {"b", "x"}};
  EXPECT_EQ(json::optional<std::string>(object, "a"), std::nullopt);
  EXPECT_EQ(json::optional<std::string>(object, "missing"), std::nullopt);
  EXPECT_EQ(json::optional<std::string>(object, "b"), "x");
  // Null and a missing key both read as nullopt above, but a required value throws for either; the
  // kind is checked only for the missing key.
  EXPECT_THROW(json::required<std::string>(object, "a"), DecodeError);
  try {
    json::required<std::string>(object, "missing");
    FAIL();
  } catch (const DecodeError& error) {
    EXPECT_EQ(error.kind, DecodeError::Kind::keyNotFound);
  }
}

TEST(JsonWriting, LeavesOutAbsentOptionals) {
  Json object = Json::object();
  // An empty optional adds no key at all, not a null; json::optional reads both back as nullopt.
  json::put(object, "a", std::optional<std::string>());
  json::put(object, "b", std::optional<std::string>("x"));
  EXPECT_EQ(json::write(object), R"({"b":"x"})");
}

}  // namespace jsonTests
}  // namespace
}  // namespace vessamire
