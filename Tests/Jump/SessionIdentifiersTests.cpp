// How a session's own id is recognised in ids, arguments and paths: only
// where it stands whole.
#include <gtest/gtest.h>

#include "Jump/SessionIdentifiers.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionIdentifiersTests {

TEST(SessionIdentifiersTest, NativeIDs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"codex:1234", "1234"}, {"abc", "abc"}, {"a:b:c", "b:c"}, {"claude:", "claude"},
      {":abc", "abc"},        {":", ":"},     {"", ""},         {"claude-code::x", ":x"},
      {":a:b", "b"},          {"::", "::"},   {"::abc", "abc"}, {"::a:", "a"},
  };
  for (const auto& [id, native] : cases) EXPECT_EQ(nativeSessionID(id), native) << id;
}

struct NamingCase {
  const char* text;
  const char* id;
  bool names;
};

TEST(SessionIdentifiersTest, ArgumentsNameAnIDOnlyWhole) {
  const std::vector<NamingCase> cases = {
      {"1234", "1234", true},
      {"--resume=1234", "1234", true},
      {"/home/ann/.codex/sessions/1234.jsonl", "1234", true},
      {"--resume=/x/1234/log", "1234", true},
      {"12345", "1234", false},
      {"01234", "1234", false},
      {"--resume=12345", "1234", false},
      {"/x/1234x/log", "1234", false},
      {"/x/rollout-1234.jsonl", "1234", false},
      {"--resume", "1234", false},
      {"anything", "", false},
      {"--session=/home/ann/.pi/sessions/--shop--/1234.jsonl", "1234", true},
      {"/Users/ann/My Projects/.codex/rollout-2026-01-02T10-00-00-1234.jsonl", "1234", true},
      {"~/.codex/sessions/rollout-2026-01-02T10-00-00-1234.jsonl", "1234", true},
      // A prompt that mentions another session's transcript or id names
      // no session: it is no path, and the id is not the whole of it.
      {"summarize ~/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-1234.jsonl", "1234", false},
      {"summarize /tmp/1234.jsonl", "1234", false},
      {"/review look at /tmp/1234.jsonl", "1234", false},
      {"what did session 1234 do", "1234", false},
      {"read\n/tmp/1234.jsonl", "1234", false},
      {"--prompt=look at /tmp/1234.jsonl", "1234", false},
      {"My Projects/1234.jsonl", "1234", false},
      // Prompts that open with a path or a slash command and go on.
      {"/home/u/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-1234.jsonl what went wrong here?", "1234",
       false},
      {"/review ~/.claude/projects/-home-u-shop/1234.jsonl", "1234", false},
      {"/explain what ~/.claude/projects/-home-u-shop/1234.jsonl did", "1234", false},
      {"/tmp/1234.jsonl please", "1234", false},
      {"--prompt=/tmp/1234.jsonl what now", "1234", false},
      {"/tmp/1234.json\x7f", "1234", false},
      {"~", "1234", false},
      {"~1234", "1234", false},
  };
  for (const auto& c : cases) EXPECT_EQ(argumentNamesSession(c.text, c.id), c.names) << c.text << " / " << c.id;
}

TEST(SessionIdentifiersTest, PathsNameAnIDOnlyByAWholeComponent) {
  const std::vector<NamingCase> cases = {
      {"/Users/ann/.claude/projects/-Users-ann-app/abc-1.jsonl", "abc-1", true},
      {"/var/sessions/abc-1/transcript.jsonl", "abc-1", true},
      {"abc-1", "abc-1", true},
      {"/var/sessions/abc-12/transcript.jsonl", "abc-1", false},
      {"/var/sessions/xabc-1.jsonl", "abc-1", false},
      {"/var/abc-1.tar.gz", "abc-1", false},
      {"/var/v1.2/x", "v1", false},
      {"/var/v1.2", "v1", true},
      // Codex transcripts end their name with the session's id.
      {"/x/sessions/2026/01/02/rollout-2026-01-02T10-00-00-1234.jsonl", "1234", true},
      {"/x/rollout-2026-01-02T10-00-00-91234.jsonl", "1234", false},
      {"/x/rollout-1234.jsonl", "1234", false},
      {"/x/rollout--1234.jsonl", "1234", false},
      {"/x/notrollout-2026-1234.jsonl", "1234", false},
      {"/x/rollout-2026-1234/log", "1234", false},
      {"/x/1234.jsonl what went wrong", "1234", false},
      {"/x/rollout-2026-01-02T10-00-00-1234.jsonl?", "1234", false},
      {"", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pathNamesSession(c.text, c.id), c.names) << c.text << " / " << c.id;
}

}  // namespace sessionIdentifiersTests
}  // namespace
}  // namespace vessamire
