/*
 * Exercises a listener that polls a folder of transcript files, hands each new line to a parser
 * and returns the activities found. A toy word parser stands in for a real one, so a test writes
 * or appends words, calls poll with a later time, then compares the returned event names, the set
 * of files awaiting the user and the per-file state. That state lives from one poll to the next
 * and starts afresh when a file shrinks, which is why several tests depend on the order of their
 * writes and polls. The remaining tests need no polling: they check how default folders are chosen
 * and how JSON fields, timestamps and path extensions are read.
 */
#include "Listeners/TranscriptListener.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FileSystemFixtures.h"
#include "Foundation/JsonCoding.h"
#include "Listeners/AgentListeners.h"
#include "Listeners/TranscriptJSON.h"
#include "ListenerTestSupport.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace transcriptListenerTests {

using testing::setModificationTime;
using testing::SteppedClocks;
using testing::TemporaryDirectory;

// A parser of one-word lines: "wait", "start", "sub", "tool" give one
// activity of that kind, anything else none. Every line's word is appended
// to the state's title, so the tests can see which state a line went to.
class WordParser : public TranscriptParser {
 public:
  explicit WordParser(bool withSideFiles = false) : withSideFiles_(withSideFiles) {}

  // The extension must come last, so a side file such as s.jsonl.meta in the same folder is not
  // taken for a transcript.
  bool isTranscript(const std::string& path) const override { return hasPathExtension(path, "jsonl"); }

  // Gives at most one activity per line, with the line's byte offset in its id. The second line of
  // "tool\nstart\n" gets "test:s:5", because "tool\n" takes five bytes. Two files can give equal
  // ids, as the session part is fixed.
  std::vector<AgentActivity> activities(LineText text, std::uint64_t offset, TranscriptState& state) override {
    const std::string line(text.text);
    // Done before the word is looked at, so a line that yields no activity still leaves a trace:
    // "wait" then "quiet" gives "[wait][quiet]".
    state.title = state.title.value_or("") + "[" + line + "]";
    // The event set here is a placeholder. Each branch that reaches the final return replaces it,
    // and an unknown word returns nothing.
    AgentActivity activity{"test:s:" + std::to_string(offset), "test:s", 0, events::TurnCompleted{}};
    if (line == "wait") {
      activity.event = events::WaitingForUser{"Question for you", std::nullopt};
    } else if (line == "start") {
      activity.event = events::SessionStarted{AgentKind::claudeCode, std::nullopt, std::nullopt};
    } else if (line == "sub") {
      activity.event = events::SubAgentUpdated{SubAgentUpdate{"a", std::nullopt, SubAgentPhase::working}};
    } else if (line == "tool") {
      activity.event = events::ToolUsed{"Read", ""};
    } else {
      return {};
    }
    return {activity};
  }

  // Without side files the base class answers, so the listener is tested against the default
  // behaviour rather than a copy of it.
  std::optional<std::string> metadataFile(const std::string& path) const override {
    if (!withSideFiles_) return TranscriptParser::metadataFile(path);
    return path + ".meta";
  }
  // The whole content of the side file becomes the label, copied because the argument is a view of
  // text owned elsewhere.
  void apply(std::string_view metadata, TranscriptState& state) const override {
    state.subAgentLabel = std::string(metadata);
  }

 private:
  bool withSideFiles_;
};

class TranscriptListenerTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so unixNow is already set here although it is
  // declared after clock. It holds whole seconds, so the cast drops no fraction.
  TranscriptListenerTest() { clock.wallSeconds = static_cast<std::int64_t>(unixNow); }

  TranscriptListener makeListener(bool withSideFiles = false) {
    return TranscriptListener(tree.path(), std::make_unique<WordParser>(withSideFiles), 3600, clock.clocks());
  }
  // A time counted from the start of the test. Passing at(1) moves the time given to poll, while
  // the stepped clocks stay where the constructor put them.
  Time at(double seconds) const { return TimeBase::fromUnixSeconds(unixNow + seconds); }
  // Joins the event names with single spaces, so one string comparison checks the number, the
  // kinds and the order of the activities.
  static std::string names(const std::vector<AgentActivity>& activities) {
    std::string out;
    for (const auto& activity : activities) out += std::string(out.empty() ? "" : " ") + std::string(eventName(activity.event));
    return out;
  }

  TemporaryDirectory tree;
  SteppedClocks clock;
  double unixNow = testing::wholeUnixNow();
};

// The mark is what remains after a batch's activities are applied in order. A waiting line sets it
// and a tool use clears it, while a session start, a sub-agent update or a line without activity
// leaves it as it was. So "wait, start" ends marked and "wait, tool" does not, whether the two
// lines come in one batch or in two.
TEST_F(TranscriptListenerTest, TracksWhichTranscriptsWaitForTheUser) {
  struct Case {
    const char* first;   // the first batch's lines
    const char* second;  // appended for the second batch ("" for none)
    bool awaitedAfterFirst;
    bool awaitedAfterSecond;
  };
  const Case cases[] = {
      {"wait\nstart\n", "", true, true},
      {"wait\ntool\n", "", false, false},
      {"wait\nsub\n", "quiet\n", true, true},  // a batch without activities keeps the mark
      {"wait\n", "start\n", true, true},
      {"wait\n", "tool\n", true, false},
      {"tool\n", "wait\n", false, true},
  };
  for (const auto& c : cases) {
    // A new folder and listener for each case, so no mark or read position carries over from the
    // case before.
    TemporaryDirectory caseTree;
    const std::string file = caseTree.write("s.jsonl", c.first);
    TranscriptListener listener(caseTree.path(), std::make_unique<WordParser>(), 3600, clock.clocks());
    listener.poll(at(0));
    EXPECT_EQ(listener.awaitedFiles().contains(file), c.awaitedAfterFirst) << c.first;
    // With nothing appended, the second poll finds no new lines and must leave the mark unchanged.
    if (*c.second) caseTree.append("s.jsonl", c.second);
    listener.poll(at(1));
    EXPECT_EQ(listener.awaitedFiles().contains(file), c.awaitedAfterSecond) << c.first << " then " << c.second;
  }
}

TEST_F(TranscriptListenerTest, KeepsOneStateAcrossTheChunksOfAFile) {
  FileTailer::Limits small = FileTailer::Limits::standard;
  // The first file holds 6 + 5 + 6 + 4 = 21 bytes, so at 6 bytes a read it needs at least four
  // reads, and its state has to survive from one to the next within a single poll.
  small.readChunk = 6;  // one or two lines at a time
  const std::string file = tree.write("s.jsonl", "start\nwait\nquiet\nsub\n");
  tree.write("t.jsonl", "wait\ntool\n");
  TranscriptListener listener(tree.path(), std::make_unique<WordParser>(), 3600, clock.clocks(), small);
  EXPECT_EQ(names(listener.poll(at(0))), "sessionStarted waitingForUser subAgentUpdated waitingForUser toolUsed");
  EXPECT_EQ(listener.state(file)->title, "[start][wait][quiet][sub]");
  // The second file also waited for a moment, but its later "tool" line cleared the mark, so just
  // the first file is left.
  EXPECT_EQ(listener.awaitedFiles(), (std::set<std::string>{file}));
  tree.append("s.jsonl", "quiet\ntool\n");
  EXPECT_EQ(names(listener.poll(at(1))), "toolUsed");
  // The title goes on from the earlier poll's words, which shows that the state was kept and not
  // rebuilt.
  EXPECT_EQ(listener.state(file)->title, "[start][wait][quiet][sub][quiet][tool]");
  EXPECT_TRUE(listener.awaitedFiles().empty());
}

TEST_F(TranscriptListenerTest, ARestartedBatchStartsFromANewStateAndClearsTheMark) {
  const std::string file = tree.write("s.jsonl", "start\nwait\n");
  auto listener = makeListener();
  EXPECT_EQ(names(listener.poll(at(0))), "sessionStarted waitingForUser");
  EXPECT_TRUE(listener.awaitedFiles().contains(file));
  tree.append("s.jsonl", "quiet\n");
  listener.poll(at(1));
  EXPECT_EQ(listener.state(file)->title, "[start][wait][quiet]");

  // The file shrinks from 17 bytes to 4, which is how the listener can tell that its old position
  // no longer fits.
  tree.write("s.jsonl", "sub\n");  // truncated: read again from byte 0
  EXPECT_EQ(names(listener.poll(at(2))), "subAgentUpdated");
  // A "sub" line does not clear a mark by itself, as the cases of the first test show. The mark is
  // gone because the restart dropped it, not because of what the new line says.
  EXPECT_FALSE(listener.awaitedFiles().contains(file));
  EXPECT_EQ(listener.state(file)->title, "[sub]");
}

TEST_F(TranscriptListenerTest, ReturnsActivitiesInPathAndLineOrder) {
  // Written in reverse path order, so the result cannot come out right merely by following the
  // order of creation.
  tree.write("b.jsonl", "tool\nstart\n");
  tree.write("a.jsonl", "wait\n");
  auto listener = makeListener();
  const auto activities = listener.poll(at(0));
  ASSERT_EQ(activities.size(), 3u);
  EXPECT_EQ(names(activities), "waitingForUser toolUsed sessionStarted");
  EXPECT_EQ(activities[1].id, "test:s:0");
  EXPECT_EQ(activities[2].id, "test:s:5");
  // The lines were consumed by the first poll, so a second one with nothing appended must not
  // return them again.
  EXPECT_TRUE(listener.poll(at(1)).empty());
}

TEST_F(TranscriptListenerTest, LooksAtAWaitingTranscriptOnEveryPass) {
  const std::string waiting = tree.write("w.jsonl", "wait\n");
  const std::string other = tree.write("o.jsonl", "tool\n");
  auto listener = makeListener();
  listener.poll(at(0));
  ASSERT_TRUE(listener.awaitedFiles().contains(waiting));
  // Both files turn dormant (last changed 8 hours ago): looked at every 5 s.
  setModificationTime(waiting, unixNow - 8 * 3600);
  setModificationTime(other, unixNow - 8 * 3600);
  // This pass lets the listener see the old modification times. It returns nothing because no
  // bytes were added.
  EXPECT_TRUE(listener.poll(at(1)).empty());
  tree.append("w.jsonl", "tool\n");
  tree.append("o.jsonl", "tool\n");
  // Appending renews the modification time, which would make the files look active again. Setting
  // it back keeps both dormant, so the awaited mark is the one difference between them.
  setModificationTime(waiting, unixNow - 8 * 3600);
  setModificationTime(other, unixNow - 8 * 3600);
  // One second later neither is due by the cadence; the awaited one is
  // looked at all the same.
  const auto activities = listener.poll(at(2));
  ASSERT_EQ(activities.size(), 1u);
  EXPECT_EQ(activities[0].id, "test:s:5");
  EXPECT_FALSE(listener.awaitedFiles().contains(waiting));
  EXPECT_EQ(listener.state(waiting)->title, "[wait][tool]");
  // The title still lacks the appended word, so the line was not read at all, rather than read and
  // left out of the result.
  EXPECT_EQ(listener.state(other)->title, "[tool]");
}

TEST_F(TranscriptListenerTest, ReadsASideFileOnceItExists) {
  const std::string file = tree.write("s.jsonl", "tool\n");
  auto listener = makeListener(true);
  listener.poll(at(0));
  // A missing side file leaves the flag false, which keeps the listener trying with later batches.
  EXPECT_FALSE(listener.state(file)->hasMetadata);
  EXPECT_EQ(listener.state(file)->subAgentLabel, std::nullopt);

  tree.write("s.jsonl.meta", "Explorer");
  // The transcript has to grow too, because the side file is looked for when a batch of lines
  // arrives.
  tree.append("s.jsonl", "tool\n");
  listener.poll(at(1));
  EXPECT_TRUE(listener.state(file)->hasMetadata);
  EXPECT_EQ(listener.state(file)->subAgentLabel, "Explorer");

  // Read once: a later change of the side file is not read again...
  tree.write("s.jsonl.meta", "Planner");
  tree.append("s.jsonl", "tool\n");
  listener.poll(at(2));
  EXPECT_EQ(listener.state(file)->subAgentLabel, "Explorer");
  // ...until the transcript is read again from its start.
  tree.write("s.jsonl", "sub\n");
  // The rewrite shortens the transcript from 15 bytes to 4, so it restarts with a new state whose
  // flag is false, and the side file is read again.
  listener.poll(at(3));
  EXPECT_EQ(listener.state(file)->subAgentLabel, "Planner");
}

TEST_F(TranscriptListenerTest, AnOversizedSideFileIsNotReadWhole) {
  const std::string file = tree.write("s.jsonl", "tool\n");
  // One byte over the limit, the smallest size that must be refused.
  tree.write("s.jsonl.meta", std::string(TranscriptListener::Limits::standard.sideFileBytes + 1, 'x'));
  auto listener = makeListener(true);
  listener.poll(at(0));
  // Refusal counts as not read yet: no partial label is stored, and the flag stays false so that a
  // smaller file can still be taken later.
  EXPECT_FALSE(listener.state(file)->hasMetadata);
  EXPECT_EQ(listener.state(file)->subAgentLabel, std::nullopt);

  tree.write("s.jsonl.meta", "Explorer");  // tried again with the next batch
  tree.append("s.jsonl", "tool\n");
  listener.poll(at(1));
  EXPECT_EQ(listener.state(file)->subAgentLabel, "Explorer");
}

TEST_F(TranscriptListenerTest, WithoutSideFilesNothingIsReadForMetadata) {
  const std::string file = tree.write("s.jsonl", "tool\n");
  // The side file does exist here, so an empty label proves that it was not asked for, not that it
  // was missing.
  tree.write("s.jsonl.meta", "Explorer");
  auto listener = makeListener(false);
  listener.poll(at(0));
  EXPECT_FALSE(listener.state(file)->hasMetadata);
  EXPECT_EQ(listener.state(file)->subAgentLabel, std::nullopt);
}

TEST(TranscriptListenerRoots, DefaultRootsFollowTheEnvironment) {
  const std::string home = "/home/u";
  struct Case {
    AgentKind agent;
    Environment environment;
    std::optional<std::string> root;
  };
  // A variable that is set and not empty is taken literally: "~/c" is not expanded and the spaces
  // in " /x " are kept. An empty one counts as unset. For pi the session variable names the folder
  // itself, while the agent variable gets "/sessions" added. The pi rows that fall back to an
  // agent folder rely on no settings file being there to redirect them.
  const Case cases[] = {
      {AgentKind::claudeCode, {}, "/home/u/.claude/projects"},
      {AgentKind::claudeCode, {{"CLAUDE_CONFIG_DIR", "/etc/claude"}}, "/etc/claude/projects"},
      {AgentKind::claudeCode, {{"CLAUDE_CONFIG_DIR", "~/c"}}, "~/c/projects"},
      {AgentKind::codex, {{"CODEX_HOME", ""}}, "/home/u/.codex/sessions"},
      {AgentKind::codex, {{"CODEX_HOME", " /x "}}, " /x /sessions"},
      {AgentKind::pi, {}, "/home/u/.pi/agent/sessions"},
      {AgentKind::pi, {{"PI_CODING_AGENT_DIR", "/pi"}}, "/pi/sessions"},
      {AgentKind::pi, {{"PI_CODING_AGENT_DIR", "/pi"}, {"PI_CODING_AGENT_SESSION_DIR", "/s"}}, "/s"},
      {AgentKind::pi, {{"PI_CODING_AGENT_SESSION_DIR", ""}}, "/home/u/.pi/agent/sessions"},
      {AgentKind::openCode, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranscriptListener::defaultRoot(c.agent, c.environment, home), c.root) << rawValue(c.agent);
  }
}

// pi keeps its sessions where its settings say when no variable moves them.
TEST(TranscriptListenerRoots, PiSessionsFollowTheSettingsFile) {
  TemporaryDirectory home;
  TemporaryDirectory elsewhere;
  const std::string agent = elsewhere / "agent";
  struct Case {
    const char* name;
    std::optional<std::string> homeSettings;   // ~/.pi/agent/settings.json
    std::optional<std::string> agentSettings;  // $PI_CODING_AGENT_DIR/settings.json
    Environment environment;
    std::string root;
  };
  // The order is the session variable, then sessionDir from the settings file in pi's agent
  // folder, then "sessions" below that folder. Unlike the variables, the setting expands "~" and a
  // leading "~/". When the agent folder is moved, the settings below home are ignored, even if the
  // moved folder has none. A file that does not parse as an object, or a sessionDir that is not a
  // non-empty string, falls through to the default.
  const Case cases[] = {
      {"no settings file", std::nullopt, std::nullopt, {}, home / ".pi/agent/sessions"},
      {"folder below home", R"({"theme":"dark","sessionDir":"~/pi-sessions"})", std::nullopt, {}, home / "pi-sessions"},
      {"home itself", R"({"sessionDir":"~"})", std::nullopt, {}, home.path()},
      {"absolute folder", R"({"sessionDir":"/data/pi"})", std::nullopt, {}, "/data/pi"},
      {"another user's home is not expanded", R"({"sessionDir":"~bob/s"})", std::nullopt, {}, "~bob/s"},
      {"the variable comes first", R"({"sessionDir":"/data/pi"})", std::nullopt,
       {{"PI_CODING_AGENT_SESSION_DIR", "/s"}}, "/s"},
      {"an empty variable does not", R"({"sessionDir":"/data/pi"})", std::nullopt,
       {{"PI_CODING_AGENT_SESSION_DIR", ""}}, "/data/pi"},
      {"pi's moved folder holds the settings", R"({"sessionDir":"/data/home"})", R"({"sessionDir":"/data/agent"})",
       {{"PI_CODING_AGENT_DIR", agent}}, "/data/agent"},
      {"moved folder without settings", R"({"sessionDir":"/data/home"})", std::nullopt,
       {{"PI_CODING_AGENT_DIR", agent}}, agent + "/sessions"},
      {"not JSON", R"({"sessionDir":"/data/pi")", std::nullopt, {}, home / ".pi/agent/sessions"},
      {"not an object", R"(["/data/pi"])", std::nullopt, {}, home / ".pi/agent/sessions"},
      {"not a string", R"({"sessionDir":7})", std::nullopt, {}, home / ".pi/agent/sessions"},
      {"an empty string", R"({"sessionDir":""})", std::nullopt, {}, home / ".pi/agent/sessions"},
      {"null", R"({"sessionDir":null})", std::nullopt, {}, home / ".pi/agent/sessions"},
      {"an empty file", "", std::nullopt, {}, home / ".pi/agent/sessions"},
  };
  for (const auto& c : cases) {
    // Both places are cleared first, since a settings file left by the previous case would change
    // the result of one that expects none.
    std::filesystem::remove_all(home / ".pi");
    std::filesystem::remove_all(agent);
    if (c.homeSettings) home.write(".pi/agent/settings.json", *c.homeSettings);
    if (c.agentSettings) elsewhere.write("agent/settings.json", *c.agentSettings);
    EXPECT_EQ(TranscriptListener::defaultRoot(AgentKind::pi, c.environment, home.path()), c.root) << c.name;
  }
  // A folder where the file should be is no settings file.
  std::filesystem::remove_all(home / ".pi");
  std::filesystem::create_directories(home / ".pi/agent/settings.json");
  EXPECT_EQ(TranscriptListener::defaultRoot(AgentKind::pi, {}, home.path()), home / ".pi/agent/sessions");
}

TEST(AgentListenersDirectory, TakesTheValueAsGivenElseTheHomeDefault) {
  struct Case {
    std::optional<std::string> value;
    const char* defaultPath;
    const char* home;
    const char* expected;
  };
  // An absent or empty value gives the default path below home, and any other value comes back
  // untouched, even a relative one. With "/" as home the separator is not doubled: "/.claude", not
  // "//.claude".
  const Case cases[] = {
      {std::nullopt, ".codex", "/home/u", "/home/u/.codex"},
      {"", ".pi/agent", "/home/u", "/home/u/.pi/agent"},
      {"/data/claude", ".claude", "/home/u", "/data/claude"},
      {"~/claude", ".claude", "/home/u", "~/claude"},
      {"relative/dir", ".claude", "/home/u", "relative/dir"},
      {" spaced ", ".claude", "/home/u", " spaced "},
      {std::nullopt, ".claude", "/", "/.claude"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AgentListeners::directory(c.value, c.defaultPath, c.home), c.expected) << c.value.value_or("(none)");
  }
}

TEST(TranscriptJSONTest, ObjectsOnly) {
  // The line must be exactly one complete object. A second value after it, as in "{"a":1} {}", or
  // a missing closing brace is refused, so a half-written line yields nothing.
  for (const char* line : {"", " ", "[1,2]", "\"text\"", "42", "{bad", "{\"a\":1} {}", "{\"a\":1"}) {
    EXPECT_EQ(TranscriptJSON::object(line), std::nullopt) << line;
  }
  const auto object = TranscriptJSON::object(R"({"type":"user","n":123456789012345678901234567890,"s":"a\/b"})");
  ASSERT_TRUE(object);
  EXPECT_EQ(TranscriptJSON::string(TranscriptJSON::member(*object, "type")), "user");
  EXPECT_EQ(TranscriptJSON::string(TranscriptJSON::member(*object, "s")), "a/b");
  // Thirty digits exceed a 64-bit integer, yet the value must stay a number and not make the whole
  // line fail.
  EXPECT_TRUE((*object)["n"].is_number());
  EXPECT_EQ(TranscriptJSON::member(*object, "missing"), nullptr);
  // Asking a non-object for a member gives a null pointer, just as a missing member does. Since
  // string accepts null, the two calls can be chained without a check between them.
  EXPECT_EQ(TranscriptJSON::member(Json::array(), "type"), nullptr);
}

// An empty string reads the same as an absent one, so callers need a single test for "no text".
// Other types are not converted: the number 5 does not become "5".
TEST(TranscriptJSONTest, NonEmptyStringsOnly) {
  const Json values = Json::parse(R"({"empty":"","number":5,"null":null,"text":"x","array":["x"]})");
  EXPECT_EQ(TranscriptJSON::string(nullptr), std::nullopt);
  EXPECT_EQ(TranscriptJSON::string(&values["empty"]), std::nullopt);
  EXPECT_EQ(TranscriptJSON::string(&values["number"]), std::nullopt);
  EXPECT_EQ(TranscriptJSON::string(&values["null"]), std::nullopt);
  EXPECT_EQ(TranscriptJSON::string(&values["array"]), std::nullopt);
  EXPECT_EQ(TranscriptJSON::string(&values["text"]), "x");
}

TEST(TranscriptJSONTest, TimestampsInBothISOForms) {
  struct Case {
    Json value;
    std::optional<Time> expected;
  };
  const Time base = TimeBase::fromUnixSeconds(1740832496);  // 2025-03-01T12:34:56Z
  // An offset is applied, so 14:34:56+02:00 is the same moment as 12:34:56Z. A space in place of
  // the "T" is refused, and so is a bare number, even one equal to the expected seconds.
  const Case cases[] = {
      {"2025-03-01T12:34:56.789Z", base + 0.789},
      {"2025-03-01T12:34:56Z", base},
      {"2025-03-01T14:34:56+02:00", base},
      {"2025-03-01 12:34:56Z", std::nullopt},
      {"yesterday", std::nullopt},
      {1740832496, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = TranscriptJSON::timestamp(&c.value);
    // Stops the test on a mismatch, so that past this point a value in read means there is one in
    // expected to compare with.
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.value.dump();
    if (read) {
      EXPECT_DOUBLE_EQ(*read, *c.expected) << c.value.dump();
    }
  }
  // A null pointer stands for a missing member, unlike the last case above, which is a JSON null
  // that is present.
  EXPECT_EQ(TranscriptJSON::timestamp(nullptr), std::nullopt);
}

// The match is case-sensitive and needs the dot, and it looks at the end of the path: a folder
// called a.jsonl does not make the file inside it a match.
TEST(TranscriptParserTest, PathExtensions) {
  EXPECT_TRUE(hasPathExtension("/a/b.jsonl", "jsonl"));
  EXPECT_FALSE(hasPathExtension("/a/b.JSONL", "jsonl"));
  EXPECT_FALSE(hasPathExtension("/a/b.jsonl.bak", "jsonl"));
  EXPECT_FALSE(hasPathExtension("/a.jsonl/b", "jsonl"));
  EXPECT_FALSE(hasPathExtension("/a/jsonl", "jsonl"));
  EXPECT_TRUE(hasPathExtension("/a/b.c.jsonl", "jsonl"));
  EXPECT_EQ(fileName("/a/rollout-1.jsonl"), "rollout-1.jsonl");
}

}  // namespace transcriptListenerTests
}  // namespace
}  // namespace vessamire
