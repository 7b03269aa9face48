/*
 * Splits a URL reference into its parts by cutting a view of the text from both ends: the fragment
 * and then the query off the back, the scheme and the authority off the front, with what remains
 * as the path. Each piece is checked against its own character set and copied undecoded, and the
 * first bad piece makes the whole parse fail. string() puts back the delimiters that parse
 * removed, relying on optionals to tell an empty part from an absent one. Decoding is a separate
 * step on a single component, so an escaped delimiter cannot shift the boundaries.
 */
#include "Foundation/URLComponents.h"

#include <algorithm>

namespace vessamire {
namespace {

// Plain ASCII ranges keep the answer independent of the locale and false for bytes above 127, even
// where char is signed.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Callers must check isHexDigit first: any other character falls through to the last line and
// gives a meaningless number.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or the
// start of a well-formed "%HH".
bool isEncoded(std::string_view text, std::string_view extra) {
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it before
      // text[2] is read.
      if (at + 2 >= text.size() || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2])) return false;
      at += 2;
    } else if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool isScheme(std::string_view text) {
  return !text.empty() && isAlpha(text.front()) && std::all_of(text.begin(), text.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// An IPv6 or future address in brackets: hexadecimal digits, ":", "." and,
// for the "v" form, the unreserved and sub-delimiter characters.
bool isLiteralHost(std::string_view host) {
  if (host.size() < 2 || host.front() != '[' || host.back() != ']') return false;
  // isEncoded accepts well-formed escapes, so "%" has to be ruled out separately.
  return isEncoded(host.substr(1, host.size() - 2), ":") &&
         host.substr(1, host.size() - 2).find('%') == std::string_view::npos;
}

// May leave url partly filled when it returns false; parse then discards it.
bool readAuthority(std::string_view authority, URLComponents& url) {
  // The last "@" ends the user information. An earlier one stays inside it and is refused, so
  // "a@b@c" fails.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    if (!isEncoded(userInfo, ":")) return false;
    const size_t colon = userInfo.find(':');
    url.user = std::string(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(userInfo.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    if (!isLiteralHost(host)) return false;
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      url.port = std::string(rest.substr(1));
    }
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (!isEncoded(host, "")) return false;
    if (colon != std::string_view::npos) url.port = std::string(authority.substr(colon + 1));
  }
  // An empty port passes, so "h:" keeps its colon through string(). In "h:1:2" the port would be
  // "1:2", which fails here.
  if (url.port && !std::all_of(url.port->begin(), url.port->end(), isDigit)) return false;
  url.host = std::string(host);
  return true;
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
  URLComponents url;
  std::string_view rest = text;

  // The fragment goes first because it may contain "?": "a#b?c" has the fragment "b?c" and no
  // query.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    if (!isEncoded(*url.fragment, ":@/?")) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    if (!isEncoded(*url.query, ":@/?")) return std::nullopt;
    rest = rest.substr(0, question);
  }

  const size_t colon = rest.find(':');
  // A colon after a slash belongs to the path or authority, as in "a/b:c" or "//h:80".
  if (colon != std::string_view::npos && rest.substr(0, colon).find('/') == std::string_view::npos) {
    // A first segment with ":" must be a scheme: a relative path cannot
    // begin with one.
    if (!isScheme(rest.substr(0, colon))) return std::nullopt;
    url.scheme = std::string(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // Without a slash, find gives npos; the clamp keeps remove_prefix within the view and leaves
    // an empty path.
    const size_t slash = std::min(rest.find('/'), rest.size());
    if (!readAuthority(rest.substr(0, slash), url)) return std::nullopt;
    rest.remove_prefix(slash);
  }

  if (!isEncoded(rest, ":@/")) return std::nullopt;
  url.path = std::string(rest);
  return url;
}

std::string URLComponents::string() const {
  std::string text;
  if (scheme) text += *scheme + ":";
  // User, password and port are written only along with a host, matching parse, which sets them
  // only inside an authority.
  if (host) {
    text += "//";
    if (user) {
      text += *user;
      if (password) text += ":" + *password;
      text += "@";
    }
    text += *host;
    if (port) text += ":" + *port;
  }
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  return text;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      decoded.push_back(text[at]);
      continue;
    }
    if (at + 2 >= text.size() || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2])) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the byte "/". Output is not scanned again, so "%2541" becomes
    // "%41".
    decoded.push_back(static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2])));
    at += 2;
  }
  return decoded;
}

}  // namespace vessamire
