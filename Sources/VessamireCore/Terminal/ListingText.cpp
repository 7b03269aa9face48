/*
 * Cuts listing text into lines, lines into fields, and turns single fields into integers. Lines
 * and fields are views without copies, so the caller's text must outlive them.
 */
#include "Terminal/ListingText.h"

#include <charconv>

namespace vessamire::listing {

namespace {

template <class Integer>
std::optional<Integer> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    // from_chars accepts a minus but no plus, hence the plus is stripped by hand; without this
    // test "+-5" would then read as -5.
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  Integer value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters such as "12a", and the error check refuses values
  // beyond the type's range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n' || (at > 0 && text[at - 1] == '\r')) continue;
    if (at > start) result.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) result.push_back(text.substr(start));
  return result;
}

std::vector<std::string_view> fields(std::string_view line, size_t count) {
  std::vector<std::string_view> result;
  // One place stays reserved for the remainder: with a count of 2, "a\tb\tc" gives "a" and "b\tc".
  while (result.size() + 1 < count) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    result.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  result.push_back(line);
  return result;
}

std::optional<int32_t> decimalInt32(std::string_view text) { return decimal<int32_t>(text); }
std::optional<int64_t> decimalInt64(std::string_view text) { return decimal<int64_t>(text); }

}  // namespace vessamire::listing
