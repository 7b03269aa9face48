/*
 * Checks the readers for two kinds of JSON document, a roster of agents and a replica of one
 * agent's entries, and the Base32 file names that say which is which. A file name decodes to a
 * dotted key; the key yields the account or the agent ID, and the document's content yields agents
 * or entries. The tables fix one rule throughout: a malformed row is dropped on its own, while a
 * document of the wrong shape gives no result.
 */
#include <gtest/gtest.h>

#include "Foundation/Time.h"
#include "GrokBotFiles.h"
#include "Listeners/GrokBotReplica.h"
#include "Listeners/GrokBotRoster.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace grokBotDocumentTests {

using namespace testing::grokbot;
using Role = GrokBotEntry::Role;

// Expected times go through the conversion from Unix milliseconds, the unit of the numbers in the
// JSON, so they can be compared exactly.
Time fromMs(double milliseconds) { return TimeBase::fromUnixMilliseconds(milliseconds); }

// Base32 packs 5 bytes into 8 characters. The samples from empty to foobar cover each possible
// remainder, and the last one holds bytes that aren't text, with an explicit length because it
// starts with a zero byte.
TEST(Base32, DecodesWhatTheEncoderWrote) {
  const std::vector<std::string> samples = {"", "f", "fo", "foo", "foob", "fooba", "foobar",
                                            "sand.client.slice.account.a1.roster.last-roster",
                                            std::string("\x00\xff\x80\x7f", 4)};
  for (const auto& sample : samples) {
    EXPECT_EQ(Base32::decode(base32(sample)), sample) << sample;
    EXPECT_EQ(Base32::decode(base32(sample, true)), sample) << sample;
  }
}

// Each character carries 5 bits, so lengths of 1, 3 or 6 modulo 8 can't end on a whole byte.
// Leftover bits must be zero: MZXW6 is 25 bits for 3 bytes, and the spare bit is 0 in 6 (11110)
// but 1 in 7 (11111). Padding is optional and of any length, but may stand only at the end.
TEST(Base32, FollowsTheRules) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases = {
      {"MZXW6YTBOI", "foobar"},
      {"mzxw6ytboi", "foobar"},       // lower case
      {"MzXw6YtBoI", "foobar"},       // mixed case
      {"MZXW6YTB", "fooba"},
      {"MZXW6===", "foo"},            // standard padding
      {"MZXW6", "foo"},               // no padding
      {"MZXW6=================", "foo"},  // any amount of padding
      {"", ""},
      {"====", ""},
      {"M", std::nullopt},            // 1 modulo 8
      {"MZX", std::nullopt},          // 3 modulo 8
      {"MZXW6Y", std::nullopt},       // 6 modulo 8
      {"MZXW6YTBO", std::nullopt},    // 9 = 1 modulo 8
      {"MZXW7", std::nullopt},        // unused bits not zero
      {"MY", "f"},
      {"MZ", std::nullopt},           // "Z" leaves set unused bits
      {"MB", std::nullopt},           // "B" leaves a set unused bit
      {"MZXW1", std::nullopt},        // "1" is outside the alphabet
      {"MZ=XW6", std::nullopt},       // "=" inside
      {"MZXW6 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Base32::decode(c.text), c.bytes) << c.text;
}

// A key is what stands before the exact suffix .blob, decoded. It must be valid UTF-8 and not
// empty, so .blob alone has none even though empty Base32 decodes without error.
TEST(GrokBotRoster, KeysOfFileNames) {
  struct Case {
    std::string fileName;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases = {
      {base32("sand.a") + ".blob", "sand.a"},
      {base32("sand.a", true) + ".blob", "sand.a"},
      {"mfrgg===.blob", "abc"},
      {base32("sand.a"), std::nullopt},                    // no suffix
      {base32("sand.a") + ".BLOB", std::nullopt},          // suffix is exact
      {".blob", std::nullopt},                             // empty key
      {base32("\xff\xfe") + ".blob", std::nullopt},        // not UTF-8
      {"M.blob", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GrokBotRoster::key(c.fileName), c.key) << c.fileName;
}

// Dots separate the parts of a key, so an account that is empty or holds a dot makes the name no
// roster. Nothing may follow the last part either, as last-roster2 shows.
TEST(GrokBotRoster, RosterFileNamesNeedAnAccountWithoutDots) {
  struct Case {
    std::string key;
    bool isRoster;
  };
  const std::vector<Case> cases = {
      {rosterKey("acct-1"), true},
      {rosterKey("x"), true},
      {rosterKey(""), false},
      {rosterKey("a.b"), false},
      {"sand.client.slice.account.roster.last-roster", false},
      {"sand.client.slice.account.acct.roster.last-roster2", false},
      {replicaKey("acct", "agent"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(GrokBotRoster::isRosterFileName(blobName(c.key)), c.isRoster) << c.key;
  // Unlike the check above, this takes the decoded key and not the file name.
  EXPECT_EQ(GrokBotRoster::rosterAccount(rosterKey("acct-1")), "acct-1");
}

// The roster's file name supplies the account, and a replica counts only if its own account is
// exactly the same: acct2 doesn't pass for acct. An agent ID may be 128 characters long but not
// 129, and empty IDs, dots and spaces are refused.
TEST(GrokBotRoster, ReplicaAgentIDsBelongToTheRostersAccount) {
  const std::string roster = rosterFileName("acct");
  struct Case {
    std::string fileName;
    std::optional<std::string> agentID;
  };
  const std::vector<Case> cases = {
      {replicaFileName("acct", "agent_1-x"), "agent_1-x"},
      {replicaFileName("acct", std::string(128, 'a')), std::string(128, 'a')},
      {replicaFileName("acct", std::string(129, 'a')), std::nullopt},
      {replicaFileName("acct", "bad.id"), std::nullopt},
      {replicaFileName("acct", "sp ace"), std::nullopt},
      {replicaFileName("acct", ""), std::nullopt},
      {replicaFileName("other", "agent"), std::nullopt},
      {replicaFileName("acct2", "agent"), std::nullopt},
      {roster, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GrokBotRoster::replicaAgentID(c.fileName, roster), c.agentID) << *GrokBotRoster::key(c.fileName);
  }
  // The second argument must itself be a roster's name; a replica of the same account doesn't do.
  EXPECT_EQ(GrokBotRoster::replicaAgentID(replicaFileName("acct", "agent"), replicaFileName("acct", "x")),
            std::nullopt);
}

// An ID goes into the URL unescaped, so one with a slash or a non-ASCII letter gives no URL, and
// neither does an empty one.
TEST(GrokBotRoster, AgentURLsAndDefaultDirectory) {
  EXPECT_EQ(GrokBotRoster::agentURL("abc-D_9"), "grokbot://app/v1/agent?id=abc-D_9");
  EXPECT_EQ(GrokBotRoster::agentURL("a/b"), std::nullopt);
  EXPECT_EQ(GrokBotRoster::agentURL(""), std::nullopt);
  EXPECT_EQ(GrokBotRoster::agentURL("\xC3\xA9"), std::nullopt);
  EXPECT_EQ(GrokBotRoster::defaultDirectory("/home/u"),
            "/home/u/Library/Application Support/Grok Bot/sand-client-persistence");
  EXPECT_EQ(GrokBotRoster::bundleIdentifier, "com.anysphere.sand");
}

// Three rows share the ID h. The hidden one is skipped without claiming the ID, the visible one
// takes it, and the third is dropped as a duplicate. Names are trimmed, and one left blank drops
// its row, as does a time that is zero, negative or not a number. An isGroup that isn't a boolean
// merely reads as false.
TEST(GrokBotRoster, ReadsRowsAndSkipsMalformedOnes) {
  const std::string document = R"({"value":{"rows":[
    {"id":"a","name":"  Alpha \n","lastActivityAt":1700000000000},
    {"id":"b","name":"Beta","lastActivityAt":1700000000500.5,"isGroup":true},
    {"id":"h","name":"Hidden","lastActivityAt":1,"isHiddenFromSidebar":true},
    {"id":"h","name":"Visible","lastActivityAt":2,"isHiddenFromSidebar":false},
    {"id":"h","name":"Second","lastActivityAt":3},
    {"id":"s","name":"   ","lastActivityAt":1},
    {"id":"z","name":"Zero","lastActivityAt":0},
    {"id":"n","name":"Negative","lastActivityAt":-5},
    {"id":"t","name":"Text","lastActivityAt":"1700000000000"},
    {"id":"f","name":"Flag","lastActivityAt":true},
    {"id":"","name":"Empty id","lastActivityAt":1},
    {"id":7,"name":"Number id","lastActivityAt":1},
    {"id":"m","lastActivityAt":1},
    {"id":"g","name":"Group flag not boolean","lastActivityAt":1,"isGroup":1},
    {"id":"big","name":"Big","lastActivityAt":100000000000000000000000},
    "not a row", 5, null
  ]}})";
  const std::vector<GrokBotAgent> expected = {
      {"a", "Alpha", fromMs(1700000000000), false},
      {"b", "Beta", fromMs(1700000000500.5), true},
      {"h", "Visible", fromMs(2), false},
      {"g", "Group flag not boolean", fromMs(1), false},
      {"big", "Big", fromMs(1e23), false},
  };
  EXPECT_EQ(GrokBotRoster::agents(document), expected);
  EXPECT_EQ(GrokBotRoster::document(document), expected);
}

// The two readers differ on a bad document: agents gives an empty list, while document gives no
// value. Only document can therefore tell an unreadable roster from a valid one with no rows.
TEST(GrokBotRoster, AnythingButARosterDocumentHasNoAgents) {
  const std::vector<std::string> documents = {
      "", "not json", "[]", "5", R"({"rows":[]})", R"({"value":[]})", R"({"value":{"rows":{}}})",
      R"({"value":{"rows":[{"id":"a","name":"A","lastActivityAt":1}]})",  // truncated
      R"({"value":{"row":[]}})",
  };
  for (const auto& document : documents) {
    EXPECT_EQ(GrokBotRoster::agents(document), std::vector<GrokBotAgent>{}) << document;
    EXPECT_EQ(GrokBotRoster::document(document), std::nullopt) << document;
  }
  EXPECT_EQ(GrokBotRoster::document(R"({"value":{"rows":[]}})"), std::vector<GrokBotAgent>{});
}

// The stray byte must cost neither the row nor the document; it turns into U+FFFD in the name.
TEST(GrokBotRoster, RepairsInvalidUTF8InNames) {
  const std::string document = "{\"value\":{\"rows\":[{\"id\":\"a\",\"name\":\"A\xff\",\"lastActivityAt\":1}]}}";
  const auto agents = GrokBotRoster::agents(document);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0].name, "A\xEF\xBF\xBD");
}

// kind decides which other field matters. For message it is role, and the type is ignored; for
// send-message it is the type, and role is ignored. Matching is case-sensitive, so User and
// Send-Message fall through to other.
TEST(GrokBotReplica, RolesFollowKindRoleAndMessageType) {
  using S = std::optional<std::string_view>;
  struct Case {
    S kind, role, type;
    Role expected;
  };
  const S none;
  const std::vector<Case> cases = {
      {none, "user", none, Role::other},
      {"message", "user", none, Role::prompt},
      {"message", "user", "local-tool-permission", Role::prompt},
      {"message", "assistant", none, Role::output},
      {"message", "system", none, Role::other},
      {"message", none, none, Role::other},
      {"message", "User", none, Role::other},
      {"send-message", none, none, Role::output},
      {"send-message", "user", "local-tool-permission", Role::permission},
      {"send-message", none, "auto-review-approval", Role::permission},
      {"send-message", none, "text", Role::output},
      {"Send-Message", none, "local-tool-permission", Role::other},
      {"tool-call", "assistant", none, Role::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GrokBotReplica::role(c.kind, c.role, c.type), c.expected)
        << c.kind.value_or("-") << " " << c.role.value_or("-") << " " << c.type.value_or("-");
  }
}

// Duplicates are settled in document order before sorting: a is kept with seq 1, although its
// second row has the lower seq 0. Rows b, d and e share seq 2 and keep their order. A row is
// dropped when its ID is missing or holds a dot, its seq isn't a whole number or its time isn't a
// positive number. The seq of l is 2^63, one more than a signed 64-bit integer holds. A kind or
// message of the wrong type only affects the role.
TEST(GrokBotReplica, DecodesEntriesSortedBySeqFirstOfEachID) {
  const std::string document = R"({"value":{"entries":[
    {"id":"c","seq":3,"timestampMs":3000,"kind":"message","role":"user"},
    {"id":"a","seq":1,"timestampMs":1000,"kind":"message","role":"assistant"},
    {"id":"b","seq":2,"timestampMs":2000.5,"kind":"send-message","message":{"type":"local-tool-permission"}},
    {"id":"a","seq":0,"timestampMs":5000,"kind":"message","role":"user"},
    {"id":"d","seq":2,"timestampMs":2500,"kind":7,"role":"user"},
    {"id":"e","seq":2,"timestampMs":2600,"kind":"send-message","message":"text"},
    {"id":"f","seq":4,"timestampMs":0},
    {"id":"g","timestampMs":4000},
    {"id":"h","seq":4.5,"timestampMs":4000},
    {"id":"i","seq":"4","timestampMs":4000},
    {"id":"j","seq":4,"timestampMs":"4000"},
    {"id":"k.k","seq":4,"timestampMs":4000},
    {"seq":4,"timestampMs":4000},
    {"id":"l","seq":9223372036854775808,"timestampMs":4000},
    {"id":"m","seq":-2,"timestampMs":-1},
    {"id":"n","seq":5,"timestampMs":5000,"kind":"message","role":"user","extra":[1,2]},
    [], "x", null
  ],"cursor":"ignored"}})";
  const std::vector<GrokBotEntry> expected = {
      {"a", 1, fromMs(1000), Role::output},
      {"b", 2, fromMs(2000.5), Role::permission},
      {"d", 2, fromMs(2500), Role::other},
      {"e", 2, fromMs(2600), Role::output},
      {"c", 3, fromMs(3000), Role::prompt},
      {"n", 5, fromMs(5000), Role::prompt},
  };
  EXPECT_EQ(GrokBotReplica::entries(document), expected);
}

// A time is a floating-point number, so 1e23 is kept, but a seq must fit an integer, so the same
// number there drops its row and leaves the others.
TEST(GrokBotReplica, BigIntegersDoNotVoidTheDocument) {
  const std::string document = R"({"value":{"entries":[
    {"id":"a","seq":1,"timestampMs":100000000000000000000000},
    {"id":"b","seq":100000000000000000000000,"timestampMs":1000},
    {"id":"c","seq":2,"timestampMs":1000}
  ]}})";
  const std::vector<GrokBotEntry> expected = {
      {"a", 1, fromMs(1e23), Role::other},
      {"c", 2, fromMs(1000), Role::other},
  };
  EXPECT_EQ(GrokBotReplica::entries(document), expected);
}

// The last document is a valid one cut after 40 characters. An empty entries list, in contrast, is
// a valid replica with no entries.
TEST(GrokBotReplica, AnythingButAReplicaDocumentIsAbsent) {
  const std::vector<std::string> documents = {
      "", "{", "[]", R"({"entries":[]})", R"({"value":{"entries":{}}})", R"({"value":5})",
      replicaJSON({{"a", 1, 1000, Kind::user}}).substr(0, 40),
  };
  for (const auto& document : documents) EXPECT_EQ(GrokBotReplica::entries(document), std::nullopt) << document;
  EXPECT_EQ(GrokBotReplica::entries(R"({"value":{"entries":[]}})"), std::vector<GrokBotEntry>{});
}

TEST(GrokBotReplica, RefusesMoreThanTheCap) {
  std::string document = replicaJSON({{"a", 1, 1000, Kind::user}});
  // Trailing spaces are legal in JSON, so the padding changes nothing but the size. The cap is
  // inclusive: a document of exactly that size is read, and one more space makes it absent.
  document.append(GrokBotReplica::maximumFileSize - document.size(), ' ');
  ASSERT_EQ(document.size(), GrokBotReplica::maximumFileSize);
  EXPECT_EQ(GrokBotReplica::entries(document)->size(), 1u);
  document += ' ';
  EXPECT_EQ(GrokBotReplica::entries(document), std::nullopt);
}

}  // namespace grokBotDocumentTests
}  // namespace
}  // namespace vessamire
