/*
 * Pins the JSON form of lifecycle reports and of the terminal and process values inside them,
 * along with UUID text and the choice of data directory. The JSON tests compare written text
 * character for character, so key order and number formatting count, and then decode it to show
 * that nothing is lost. One filled-in report serves both the round trip and the refusal test,
 * which spoils one key at a time. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"

#include "Awareness/DataDirectory.h"
#include "Awareness/ProcessReference.h"
#include "Lifecycle/LifecycleReport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace reportJsonTests {

TEST(TerminalContextJson, WritesOnlyPresentKeysInDeclaredOrder) {
  // The braces fill the context by position: kitty window, listen address, Warp URL, tty. The
  // second case gives each field a different value, so two swapped fields would show in the text.
  const std::vector<std::pair<LifecycleTerminalContext, std::string>> cases = {
      {{std::nullopt, std::nullopt, std::nullopt, "ttys003"}, R"({"tty":"ttys003"})"},
      {{"1", "unix:/k", "warp://f", "pts/1"},
       R"({"kittyWindowID":"1","listenAddress":"unix:/k","warpFocusURL":"warp://f","tty":"pts/1"})"},
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "{}"},
  };
  for (const auto& [context, expected] : cases) {
    EXPECT_EQ(json::write(lifecycleTerminalContext::orderedJson(context)), expected);
    const auto decoded = json::decode<LifecycleTerminalContext>(*json::parse(expected));
    ASSERT_TRUE(decoded.hasValue()) << expected;
    EXPECT_EQ(*decoded, context);
  }
  // A null reads the same as an absent key, so only the window ID is set here.
  const auto withNull = json::decode<LifecycleTerminalContext>(*json::parse(R"({"tty":null,"kittyWindowID":"2"})"));
  ASSERT_TRUE(withNull.hasValue());
  EXPECT_EQ(*withNull, (LifecycleTerminalContext{"2", std::nullopt, std::nullopt, std::nullopt}));
  // A value of the wrong type is not treated like null: the number 3 fails the whole decode.
  EXPECT_FALSE(json::decode<LifecycleTerminalContext>(*json::parse(R"({"tty":3})")).hasValue());
}

TEST(ProcessReferenceJson, LeavesOutAnUnknownStart) {
  // An unknown start drops its key instead of writing null.
  EXPECT_EQ(json::write(processReference::orderedJson({42, std::nullopt})), R"({"pid":42})");
  EXPECT_EQ(json::write(processReference::orderedJson({42, 1765500000.25})), R"({"pid":42,"startedAt":1765500000.25})");
  EXPECT_EQ(json::write(json::encode(ProcessReference{7, 3.5})), R"({"pid":7,"startedAt":3.5})");
  const auto decoded = json::decode<ProcessReference>(*json::parse(R"({"startedAt":1.5,"pid":9})"));
  ASSERT_TRUE(decoded.hasValue());
  EXPECT_EQ(*decoded, (ProcessReference{9, 1.5}));
  // In turn: a fraction, 2^32 (which would wrap to 0 if cut to 32 bits), a missing pid and a pid
  // given as text. The start may be absent, the pid may not.
  for (const char* bad : {R"({"pid":1.5})", R"({"pid":4294967296})", R"({"startedAt":1})", R"({"pid":"1"})"}) {
    EXPECT_FALSE(json::decode<ProcessReference>(*json::parse(bad)).hasValue()) << bad;
  }
}

LifecycleReport fullReport() {
  LifecycleReport report;
  report.id = *UUID::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
  report.agent = AgentKind::codex;
  report.nativeSessionID = "s/1";
  report.workingDirectory = "/w";
  report.event = LifecycleEvent::sessionCompacted;
  report.observedAt = 787192800.123456;
  // Neither .01 here nor .123456 above has an exact binary form, so the expected text also
  // requires that the writer not print the surplus digits of the nearest double.
  report.process = ProcessReference{5, 1765500000.01};
  // Only one of the four members is set, so leaving out absent keys is checked inside a nested
  // object too.
  report.terminal = LifecycleTerminalContext{std::nullopt, "unix:/k", std::nullopt, std::nullopt};
  report.herdr = LifecycleHerdrContext{"/h.sock", "p1"};
  report.effectiveStatus = SessionStatus::waitingForUser;
  return report;
}

TEST(ReportJson, WritesDeclaredOrderAndReadsItBack) {
  const LifecycleReport report = fullReport();
  EXPECT_EQ(json::write(lifecycleReport::orderedJson(report)),
            R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3","agent":"codex","nativeSessionID":"s/1",)"
            R"("workingDirectory":"/w","event":"SessionCompacted","observedAt":787192800.123456,)"
            R"("process":{"pid":5,"startedAt":1765500000.01},"terminal":{"listenAddress":"unix:/k"},)"
            R"("herdr":{"socketPath":"/h.sock","paneID":"p1"},"effectiveStatus":"waitingForUser"})");
  const auto decoded = json::decode<LifecycleReport>(*json::parse(json::write(lifecycleReport::orderedJson(report))));
  ASSERT_TRUE(decoded.hasValue());
  EXPECT_EQ(*decoded, report);
  // This trip skips the text: encode gives a Json value that decode takes directly.
  const auto sorted = json::decode<LifecycleReport>(json::encode(report));
  ASSERT_TRUE(sorted.hasValue());
  EXPECT_EQ(*sorted, report);
}

TEST(ReportJson, AcceptsALowerCaseIdentifierAndAnyKeyOrder) {
  // The optional process, herdr and effectiveStatus are left out altogether, terminal is null, and
  // observedAt is a whole number; all of that must still decode.
  const auto decoded = json::decode<LifecycleReport>(*json::parse(
      R"({"observedAt":2,"event":"Stop","workingDirectory":"/w","nativeSessionID":"a","agent":"claudeCode",)"
      R"("id":"0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3","terminal":null})"));
  ASSERT_TRUE(decoded.hasValue());
  EXPECT_EQ(decoded->id.uppercasedText(), "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
  EXPECT_EQ(decoded->terminal, std::nullopt);
}

TEST(ReportJson, RefusesReportsMissingOrMisspellingWhatIsRequired) {
  const Json good = json::encode(fullReport());
  for (const char* key : {"id", "agent", "nativeSessionID", "workingDirectory", "event", "observedAt"}) {
    // Each round starts from a fresh copy, so a refusal can be put down to the one key removed.
    Json missing = good;
    missing.erase(key);
    EXPECT_FALSE(json::decode<LifecycleReport>(missing).hasValue()) << key;
  }
  // Names match by exact case: "stop" fails where "Stop" is accepted. A UUID needs its dashes. An
  // optional key that is present must still be valid, so "busy" and a herdr without paneID fail
  // the report instead of being dropped.
  const std::vector<std::pair<const char*, Json>> wrong = {
      {"event", "stop"},          {"event", "Notification"}, {"agent", "Claude"},
      {"id", "not-a-uuid"},       {"id", "0A1B2C3D4E5F4A6B8C7D8E9FA0B1C2D3"},
      {"observedAt", "1"},        {"effectiveStatus", "busy"},
      {"herdr", Json::object({{"socketPath", "/s"}})},
  };
  for (const auto& [key, value] : wrong) {
    Json changed = good;
    changed[key] = value;
    EXPECT_FALSE(json::decode<LifecycleReport>(changed).hasValue()) << key << " " << value.dump();
  }
}

TEST(UUIDText, IsCanonicalAndRandomOnesAreVersionFour) {
  const UUID random = UUID::random();
  const std::string text = random.uppercasedText();
  ASSERT_EQ(text.size(), 36u);
  EXPECT_EQ(text[8], '-');
  // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth, where
  // the variant bits 10 leave only 8, 9, A or B.
  EXPECT_EQ(text[14], '4');
  EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
  EXPECT_EQ(UUID::parse(text), random);
  EXPECT_EQ(UUID::parse(random.lowercasedText()), random);
  EXPECT_NE(UUID::random(), random);
  // Empty text, a last group one digit short, an underscore in place of the last dash, and a G at
  // the end of text that has the right length.
  for (const char* bad : {"", "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D", "0A1B2C3D-4E5F-4A6B-8C7D_8E9FA0B1C2D3",
                          "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2DG"}) {
    EXPECT_FALSE(UUID::parse(bad).has_value()) << bad;
  }
}

struct DirectoryCase {
  const char* label;
  Environment environment;
  std::string expected;
};

TEST(DataDirectory, FollowsTheVariableElseApplicationSupport) {
  // A non-empty VESSAMIRE_DATA_DIR is taken exactly as written, with no folder added and no tilde
  // expanded. Otherwise an absolute XDG_DATA_HOME gets /Vessamire appended, so /d gives
  // /d/Vessamire; a relative one falls through to the folder under the home directory.
  const std::vector<DirectoryCase> cases = {
      {"unset", {}, "/home/u/.local/share/Vessamire"},
      {"empty", {{"VESSAMIRE_DATA_DIR", ""}}, "/home/u/.local/share/Vessamire"},
      {"absolute", {{"VESSAMIRE_DATA_DIR", "/srv/v"}}, "/srv/v"},
      {"tilde kept", {{"VESSAMIRE_DATA_DIR", "~/v"}}, "~/v"},
      {"relative kept", {{"VESSAMIRE_DATA_DIR", "v/w"}}, "v/w"},
      {"data home", {{"XDG_DATA_HOME", "/d"}}, "/d/Vessamire"},
      {"relative data home ignored", {{"XDG_DATA_HOME", "d"}}, "/home/u/.local/share/Vessamire"},
      {"variable wins over data home", {{"XDG_DATA_HOME", "/d"}, {"VESSAMIRE_DATA_DIR", "/v"}}, "/v"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoomSnapshotFile::directory(c.environment, "/home/u"), c.expected) << c.label;
  EXPECT_EQ(RoomSnapshotFile::directoryVariable, "VESSAMIRE_DATA_DIR");
}

}  // namespace reportJsonTests
}  // namespace
}  // namespace vessamire
