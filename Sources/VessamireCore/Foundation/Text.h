// Text helpers over UTF-8 strings. A "character" is a user-perceived
// character (an extended grapheme cluster); lengths and cuts count those.
// Every function accepts any bytes: invalid UTF-8 is read as U+FFFD per
// maximal invalid subsequence, so nothing here is undefined for odd input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::text {

inline constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

// Decodes one scalar at `at`, advancing it; U+FFFD for an invalid sequence.
char32_t decodeScalar(std::string_view text, size_t& at);
void appendScalar(std::string& out, char32_t scalar);
// The first scalar, or 0 for the empty text.
char32_t firstScalar(std::string_view text);

bool isValidUTF8(std::string_view text);
// Invalid bytes become U+FFFD (one per maximal invalid subsequence).
std::string repairUTF8(std::string_view text);

// Unicode White_Space.
bool isWhiteSpace(char32_t scalar);
// U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);
// Zs, TAB and the newlines: the "white space and newlines" set.
bool isWhiteSpaceOrNewline(char32_t scalar);

// Calls `visit` with each character in order; stops when it returns false.
void forEachCharacter(std::string_view text, const std::function<bool(std::string_view)>& visit);
std::vector<std::string_view> characters(std::string_view text);
size_t characterCount(std::string_view text);
// The first `count` characters (the whole text when it has fewer).
std::string_view prefixCharacters(std::string_view text, size_t count);
// A character is white space when its first scalar is (CR LF counts as one).
bool isWhiteSpaceCharacter(std::string_view character);
bool isNewlineCharacter(std::string_view character);

// Removes leading and trailing scalars of the white-space-and-newline set.
std::string_view trimWhiteSpaceAndNewlines(std::string_view text);
// Removes leading and trailing white space that is not a newline (spaces,
// tabs and the other space separators); line breaks stay. Only the ends are
// decoded, so trimming a long text costs little.
std::string_view trimWhiteSpace(std::string_view text);
// Removes leading and trailing spaces and tabs only.
std::string_view trimSpacesAndTabs(std::string_view text);

// A text of more than `limit` characters becomes its first `limit - 1`
// characters and "…"; shorter texts, and any text when `limit` <= 0, stay.
std::string truncated(std::string_view text, long limit);

// ICU's full root-locale lowercase mapping.
std::string lowercased(std::string_view text);

}  // namespace vessamire::text
