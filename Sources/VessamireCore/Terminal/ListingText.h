// Reading the line-and-TAB listings that tmux prints for a format: lines,
// fields and decimal numbers. Total on any bytes; the views point into the
// text given.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace vessamire::listing {

// Lines split at LF, empty ones dropped. CR LF is one character, as a
// listing is read character by character, so its LF does not split.
std::vector<std::string_view> lines(std::string_view text);

// Fields split at every TAB, empty fields kept ("a\t\tb" has three); at
// most `count` of them, the last keeping any further TABs.
std::vector<std::string_view> fields(std::string_view line,
                                     size_t count = std::numeric_limits<size_t>::max());

// An optional sign and decimal digits, nothing else, within the type's range.
std::optional<int32_t> decimalInt32(std::string_view text);
std::optional<int64_t> decimalInt64(std::string_view text);

}  // namespace vessamire::listing
