// A strict reader of URL references (RFC 3986): scheme, authority (user
// information, host, port), path, query and fragment, each kept exactly
// as written (still percent-encoded), so that a check of a link judges
// the very text that will be opened. A text with a character that no
// component allows (spaces, controls, non-ASCII bytes, "%" without two
// hexadecimal digits, a port that is not digits) is no URL at all.
// Pure and total on any bytes.
//
//   auto url = URLComponents::parse("file:///Users/dev/my%20app");
//   auto path = url ? percentDecoded(url->path) : std::nullopt;  // "/Users/dev/my app"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

struct URLComponents {
  // Present only when the text begins with a valid scheme and ":".
  std::optional<std::string> scheme;
  // Each present exactly when the text has its delimiter ("@" for the
  // user, ":" after the host for the port, "?", "#"), even when empty.
  std::optional<std::string> user;
  std::optional<std::string> password;
  // Present exactly when there is an authority ("//"); may be empty.
  std::optional<std::string> host;
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool operator==(const URLComponents&) const = default;

  // None when the text is no URL reference.
  static std::optional<URLComponents> parse(std::string_view text);
  // The reference again; `parse(text)->string() == text` for every text
  // that parses.
  std::string string() const;
};

// "%HH" escapes replaced by their bytes; none when an escape is malformed.
// The result may be any bytes (the caller decides about UTF-8 and NUL).
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace vessamire
