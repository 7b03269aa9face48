// The strict check of Warp focus links, and the URL reader beneath it.
#include "Jump/TerminalFocusLink.h"

#include <gtest/gtest.h>

#include "Foundation/URLComponents.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace terminalFocusLinkTests {

constexpr const char* warp = "dev.warp.Warp-Stable";
const std::string digits = "0123456789abcdef0123456789ABCDEF";
const std::string link = "warp://session/" + digits;

TEST(TerminalFocusLink, Constants) {
  EXPECT_EQ(TerminalFocusLink::warpBundlePrefix, "dev.warp.");
  EXPECT_EQ(TerminalFocusLink::warpVariable, "WARP_FOCUS_URL");
}

TEST(TerminalFocusLink, OnlyAWarpSessionLinkOfTheExactShapePasses) {
  struct Case {
    const char* label;
    std::optional<std::string> link;
    std::optional<std::string> bundleID;
    bool passes;
  };
  // A link of exactly 128 bytes: an 85-letter scheme starting with "warp".
  const std::string longScheme = "warp" + std::string(81, 'x');
  const std::string link128 = longScheme + "://session/" + digits;
  ASSERT_EQ(link128.size(), 128u);
  const std::string link129 = "w" + link128;

  const std::vector<Case> cases{
      {"the shape", link, warp, true},
      {"any Warp channel", link, "dev.warp.anything", true},
      {"preview scheme", "warppreview://session/" + digits, warp, true},
      {"128 bytes", link128, warp, true},
      {"129 bytes", link129, warp, false},
      {"no link", std::nullopt, warp, false},
      {"empty link", "", warp, false},
      {"no bundle identifier", link, std::nullopt, false},
      {"bundle identifier of another terminal", link, "com.apple.Terminal", false},
      {"bundle prefix in capitals", link, "dev.Warp.Warp-Stable", false},
      {"bundle prefix without the dot", link, "dev.warp", false},
      {"digit in the scheme", "warp2://session/" + digits, warp, false},
      {"scheme not starting with warp", "xwarp://session/" + digits, warp, false},
      {"scheme in capitals", "WARP://session/" + digits, warp, false},
      {"no scheme", "//session/" + digits, warp, false},
      {"host in capitals", "warp://Session/" + digits, warp, false},
      {"other host", "warp://sessions/" + digits, warp, false},
      {"encoded host", "warp://sessio%6E/" + digits, warp, false},
      {"no authority", "warp:session/" + digits, warp, false},
      {"query", link + "?x=1", warp, false},
      {"empty query", link + "?", warp, false},
      {"fragment", link + "#top", warp, false},
      {"user", "warp://me@session/" + digits, warp, false},
      {"empty user", "warp://@session/" + digits, warp, false},
      {"port", "warp://session:80/" + digits, warp, false},
      {"empty port", "warp://session:/" + digits, warp, false},
      {"31 digits", "warp://session/" + digits.substr(1), warp, false},
      {"33 digits", link + "0", warp, false},
      {"non-hex letter", "warp://session/" + digits.substr(1) + "g", warp, false},
      {"encoded digit", "warp://session/" + digits.substr(3) + "%41", warp, false},
      {"extra segment", "warp://session/x/" + digits, warp, false},
      {"trailing slash", link + "/", warp, false},
      {"space", "warp://session/ " + digits.substr(1), warp, false},
      {"not a URL", "warp://session/" + digits.substr(2) + "%z", warp, false},
  };
  for (const auto& c : cases) {
    const auto url = TerminalFocusLink::url(c.link, c.bundleID);
    EXPECT_EQ(url.has_value(), c.passes) << c.label;
    if (url) {
      EXPECT_EQ(*url, *c.link) << c.label;
    }
  }
}

TEST(URLComponents, ComponentsAsWritten) {
  const auto url = URLComponents::parse("https://me:secret@example.com:8443/a%20b/c?x=1&y=/?#frag/?");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->user, "me");
  EXPECT_EQ(url->password, "secret");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, "8443");
  EXPECT_EQ(url->path, "/a%20b/c");
  EXPECT_EQ(url->query, "x=1&y=/?");
  EXPECT_EQ(url->fragment, "frag/?");

  const auto file = URLComponents::parse("file:///Users/dev/My%20App");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->host, "");
  EXPECT_EQ(file->user, std::nullopt);
  EXPECT_EQ(file->path, "/Users/dev/My%20App");

  const auto literal = URLComponents::parse("http://[::1]:8080/");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->host, "[::1]");
  EXPECT_EQ(literal->port, "8080");

  const auto relative = URLComponents::parse("a/b:c");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->scheme, std::nullopt);
  EXPECT_EQ(relative->path, "a/b:c");
}

TEST(URLComponents, RefusesWhatNoComponentAllows) {
  for (const char* text : {"http://exa mple.com/", "file:///a b", "file:///a%2", "file:///a%g0", "1http://x/",
                           "http://host:8o/", "http://[::1/", "http://[::1]x/", "http://a\x01/", "file:///\xC3\xA9",
                           "1a:b", "http://h/#a#b", "http://h/p?q#f{}"}) {
    EXPECT_EQ(URLComponents::parse(text), std::nullopt) << text;
  }
}

TEST(URLComponents, RebuildsTheTextItRead) {
  for (const char* text : {"", "/", "a", "warp://session/abc", "http://@h:/p?#", "mailto:me@example.com",
                           "//host", "file:/a/b", "http://[v1.x]:1/?q#f", "s:", "?q", "#f"}) {
    const auto url = URLComponents::parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->string(), text);
  }
}

TEST(URLComponents, PercentDecoding) {
  EXPECT_EQ(percentDecoded("My%20App"), "My App");
  EXPECT_EQ(percentDecoded("%e6%97%A5"), "\xE6\x97\xA5");
  EXPECT_EQ(percentDecoded("%00"), std::string(1, '\0'));
  EXPECT_EQ(percentDecoded("100%"), std::nullopt);
  EXPECT_EQ(percentDecoded("%4"), std::nullopt);
  EXPECT_EQ(percentDecoded("%xy"), std::nullopt);
  EXPECT_EQ(percentDecoded(""), "");
}

}  // namespace terminalFocusLinkTests
}  // namespace
}  // namespace vessamire
