/*
 * Checks how an app's name, version and build are taken from an info dictionary or from
 * constructor arguments, and how the version label is put together from them. The table sends
 * dictionaries through fromInfoDictionary and compares all four results; the other tests construct
 * identities directly. On both paths outer white space goes and a blank value counts as missing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AppIdentity.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace appIdentityTests {

struct DictionaryCase {
  const char* name;
  // No value stands for having no dictionary at all, which must give the same result as an empty
  // one.
  std::optional<Json> dictionary;
  std::string expectedName;
  std::string expectedVersion;
  // Name and version have defaults but the build has none, so it can be absent, and the label then
  // drops its parentheses.
  std::optional<std::string> expectedBuild;
  std::string expectedLabel;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name when a case fails.
void PrintTo(const DictionaryCase& c, std::ostream* out) { *out << c.name; }

class AppIdentityFromDictionary : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(AppIdentityFromDictionary, TakesNameVersionAndBuild) {
  const auto& c = GetParam();
  const AppIdentity identity = AppIdentity::fromInfoDictionary(c.dictionary);
  EXPECT_EQ(identity.name(), c.expectedName);
  EXPECT_EQ(identity.version(), c.expectedVersion);
  EXPECT_EQ(identity.build(), c.expectedBuild);
  EXPECT_EQ(identity.versionLabel(), c.expectedLabel);
}

// The display name goes before the bundle name, and only one that is no string passes the choice
// on. A blank one is still chosen and then replaced by the default, so "Shade" is not used.
// Numbers are not converted: a version of 2.0 gives "dev".
INSTANTIATE_TEST_SUITE_P(Table, AppIdentityFromDictionary, ::testing::ValuesIn(std::vector<DictionaryCase>{
    DictionaryCase{"none", std::nullopt, "Lumbra", "dev", std::nullopt, "Version dev"},
    DictionaryCase{"empty", Json::object(), "Lumbra", "dev", std::nullopt, "Version dev"},
    DictionaryCase{"notAnObject", Json::array({"CFBundleName"}), "Lumbra", "dev", std::nullopt, "Version dev"},
    DictionaryCase{"full",
                   Json{{"CFBundleDisplayName", "Lumbra Beta"}, {"CFBundleName", "Lumbra"},
                        {"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "311"}},
                   "Lumbra Beta", "1.4.2", "311", "Version 1.4.2 (311)"},
    DictionaryCase{"displayNameNotAString", Json{{"CFBundleDisplayName", 7}, {"CFBundleName", "Shade"}},
                   "Shade", "dev", std::nullopt, "Version dev"},
    DictionaryCase{"blankDisplayNameDoesNotFallBack",
                   Json{{"CFBundleDisplayName", " \n"}, {"CFBundleName", "Shade"}}, "Lumbra", "dev",
                   std::nullopt, "Version dev"},
    DictionaryCase{"versionTrimmed", Json{{"CFBundleShortVersionString", " 2.0\n"}}, "Lumbra", "2.0",
                   std::nullopt, "Version 2.0"},
    DictionaryCase{"blankBuild", Json{{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "   "}}, "Lumbra",
                   "2.0", std::nullopt, "Version 2.0"},
    DictionaryCase{"numbersAreNotStrings", Json{{"CFBundleShortVersionString", 2.0}, {"CFBundleVersion", 5}},
                   "Lumbra", "dev", std::nullopt, "Version dev"},
    DictionaryCase{"nullName", Json{{"CFBundleDisplayName", nullptr}, {"CFBundleName", "\tQuill\u2028"}}, "Quill",
                   "dev", std::nullopt, "Version dev"}}));

TEST(AppIdentity, ConstructionTrimsAndFallsBack) {
  const AppIdentity blank("  ", "\n", std::string_view(" \t "));
  EXPECT_EQ(blank, AppIdentity("Lumbra", "dev"));
  EXPECT_EQ(blank.build(), std::nullopt);
  // Trimming covers Unicode white space as well, here the no-break space U+00A0 and the
  // ideographic space U+3000.
  const AppIdentity trimmed("\u00a0Lumbra ", " 1.0 ", std::string_view("\r\n42\u3000"));
  EXPECT_EQ(trimmed.name(), "Lumbra");
  EXPECT_EQ(trimmed.version(), "1.0");
  EXPECT_EQ(trimmed.build(), "42");
  EXPECT_EQ(trimmed.versionLabel(), "Version 1.0 (42)");
  // Name and version are equal here, so the build alone makes the difference.
  EXPECT_NE(trimmed, AppIdentity("Lumbra", "1.0"));
}

TEST(AppIdentity, KeepsInnerWhiteSpaceAndRepairsBytes) {
  // The byte 0xff cannot occur in UTF-8, so it is replaced by U+FFFD.
  const AppIdentity identity("My  App", "1 beta", std::string_view("b\xff"));
  EXPECT_EQ(identity.name(), "My  App");
  EXPECT_EQ(identity.versionLabel(), "Version 1 beta (b\uFFFD)");
}

}  // namespace appIdentityTests
}  // namespace
}  // namespace vessamire
