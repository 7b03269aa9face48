// Shared pieces of the tests that run the built lumbra-watch as users run
// it: where the built programs are, a temporary home that everything the
// programs read and write points into (HOME, the data directory, the
// agents' folders, PATH's first folder), Claude Code transcripts written
// there a line at a time with their times made current, and the JSON lines
// and texts the program writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Eventually.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Platform/Clock.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire::testing {

// The build's folder as the kernel names it (links resolved): lumbra-watch
// finds lumbra-hook beside itself there.
inline std::string watchBuildDirectory() {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return std::filesystem::canonical(build && *build ? build : ".").string();
}

inline std::string watchProgram() { return watchBuildDirectory() + "/lumbra-watch"; }
inline std::string reportingHookProgram() { return watchBuildDirectory() + "/lumbra-hook"; }
inline std::string roomServerProgram() { return watchBuildDirectory() + "/lumbra-mcp"; }

// The session of the fixture below, as Claude Code names its transcript.
inline const std::string fixtureSession = "fd5b2161-0569-47eb-9988-b2f064b2fbac";
inline const std::string fixtureSessionID = "claude-code:" + fixtureSession;
// The folder Claude Code keeps the transcripts of /home/u/projB in.
inline const std::string fixtureProjectFolder = "-home-u-projB";

// Lines 35, 38, 39, 40 and 42 of a two-turn Claude Code 2.1.346 session, as
// written: the prompt, the assistant's text before its question, the
// AskUserQuestion tool use, the user's answer, the text that ends the turn.
enum FixtureLine : size_t { prompt = 0, textBeforeQuestion, question, answer, endOfTurn };

inline std::vector<std::string> questionTurnLines() {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(
      std::string(root ? root : ".") + "/Tests/LumbraWatch/Fixtures/claude-code-2.1.346-question-turn.jsonl",
      std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), 5u) << "the fixture is missing";
  lines.resize(5);
  return lines;
}

// `text` with every `from` in it made `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, found + to.size())) {
    text.replace(found, from.size(), to);
  }
  return text;
}

// A line of the fixture above as another session's: every mention of the
// fixture's session id made `session`.
inline std::string asSession(std::string line, const std::string& session) {
  return replaced(std::move(line), fixtureSession, session);
}

// A `claude -p` turn of Claude Code 2.1.346 in /home/u/proj (the Host
// tests' fixture): a few lines of set-up and the prompt, then work that
// pushes in one Bash command, then a sub-agent.
inline const std::string pushSession = "35b4fdad-9b5b-4aea-ade7-f5c4e38aa2f9";
inline const std::string pushProjectFolder = "-home-u-proj";
inline constexpr size_t pushPromptLines = 4;  // up to and including the prompt

inline std::vector<std::string> pushTurnLines() {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(
      std::string(root ? root : ".") + "/Tests/Host/Fixtures/claude-code-2.1.346-push-and-subagent.jsonl",
      std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_GT(lines.size(), pushPromptLines) << "the fixture is missing";
  return lines;
}

// Now as Claude Code writes its stamps: "2026-12-13T09:17:36.492Z".
inline std::string isoStampNow() { return internetDateTimeText(platform::wallClockNow()); }

// The line with every "timestamp" value made `stamp`, the rest byte for byte.
inline std::string stamped(std::string line, const std::string& stamp) {
  static const std::string key = R"("timestamp":")";
  for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at)) {
    const size_t value = at + key.size();
    const size_t end = line.find('"', value);
    if (end == std::string::npos) break;
    line.replace(value, end - value, stamp);
    at = value + stamp.size();
  }
  return line;
}

// The line stamped now, so the watch takes it for what an agent writes at
// this moment.
inline std::string stampedNow(std::string line) { return stamped(std::move(line), isoStampNow()); }

// A home of its own for each run: HOME and the agents' folders inside it,
// the data directory beside it, "bin" first on PATH with lumbra-watch in
// it, as installed (so the commands it shows say "lumbra-watch").
struct WatchHome {
  TemporaryDirectory dir;
  std::string home = dir / "home";
  std::string data = dir / "data";
  std::string bin = dir / "bin";

  WatchHome() {
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(watchProgram(), bin + "/lumbra-watch");
  }

  // What the programs run with; `extra` adds or replaces values.
  std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> environment{{"HOME", home},
                                                   {"VESSAMIRE_DATA_DIR", data},
                                                   {"XDG_DATA_HOME", home + "/.local/share"},
                                                   {"CLAUDE_CONFIG_DIR", home + "/.claude"},
                                                   {"CODEX_HOME", home + "/.codex"},
                                                   {"PATH", bin + ":/usr/bin:/bin"},
                                                   {"TERM", "xterm-256color"},
                                                   {"TZ", "UTC"}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) environment[name] = value;
    }
    for (const auto& [name, value] : extra) environment[name] = value;
    return environment;
  }

  std::string dataFile(const std::string& name) const { return data + "/" + name; }

  // Where a fixture's folder ("/home/u/projB") lies in this home. The
  // sessions a test writes work there, below no other test's, so that an
  // agent the test runs there is theirs alone, whatever else runs on the
  // machine.
  std::string folder(const std::string& fixtureFolder) const { return dir / ("work" + fixtureFolder); }

  // `text` with every "cwd" in a fixture's "/home/u/" made this home's own.
  std::string ownFolders(std::string text) const {
    static const std::string fixtureCwd = R"("cwd":"/home/u/)";
    const std::string own = R"("cwd":")" + folder("/home/u/");
    for (size_t at = text.find(fixtureCwd); at != std::string::npos; at = text.find(fixtureCwd, at + own.size())) {
      text.replace(at, fixtureCwd.size(), own);
    }
    return text;
  }

  // Appends one line to a session's transcript as Claude Code does, in
  // "<home>/.claude/projects/<folder>/<session>.jsonl", its folder made
  // this home's own.
  void appendTranscriptLine(const std::string& line, const std::string& session = fixtureSession,
                            const std::string& folder = fixtureProjectFolder) const {
    dir.append("home/.claude/projects/" + folder + "/" + session + ".jsonl", ownFolders(line) + "\n");
  }
};

// A run of an agent ("claude", "codex") for as long as this lives, working
// in `folder` (made when missing): a session there whose agent runs nowhere
// ends a few seconds after the last line the watch read, so a test that
// writes an agent's lines itself, and waits between them for what the
// watch shows, keeps its run beside them, however long a busy machine takes
// between two of its lines. In the session's own folder, it is no other
// test's run.
class AgentRunning {
 public:
  AgentRunning(const std::string& program, const std::string& folder)
      : process_("/bin/bash",
                 {"bash", "-c", R"(mkdir -p -- "$1" && cd -- "$1" && exec -a "$0" /bin/sleep 86400)", program, folder}) {}

 private:
  SpawnedProcess process_;
};

// Waits until the watch started on `home` runs: it writes room.json once its
// first pass is folded. A test writes what an agent writes live only after
// that: a busy machine may take seconds to start the watch, and a session
// quiet since some seconds before the start, with no agent running, has
// lost its agent unseen and shows ended.
inline bool awaitWatchRunning(const WatchHome& home) {
  return eventually([&] { return std::filesystem::exists(home.dataFile("room.json")); });
}

// Each line of `text` as JSON; a line that is not a JSON object, or text
// that does not end in a line feed, fails the test.
inline std::vector<Json> jsonLines(const std::string& text) {
  std::vector<Json> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const Json value = Json::parse(line, nullptr, false);
    EXPECT_TRUE(value.is_object()) << "not a JSON object: " << line;
    values.push_back(value);
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no line feed";
  return values;
}

// The "session" objects of the session lines about `id`, in order.
inline std::vector<Json> sessionLines(const std::vector<Json>& lines, const std::string& id) {
  std::vector<Json> sessions;
  for (const Json& line : lines) {
    const Json session = line.value("session", Json::object());
    if (line.value("kind", "") == "session" && session.value("id", "") == id) sessions.push_back(session);
  }
  return sessions;
}

// The statuses of those lines, in order.
inline std::vector<std::string> statusesOf(const std::vector<Json>& sessions) {
  std::vector<std::string> statuses;
  for (const Json& session : sessions) statuses.push_back(session.value("status", ""));
  return statuses;
}

// The text of the first content of an MCP tool call's reply.
inline std::string toolText(const Json& reply) {
  const Json content = reply.value("result", Json::object()).value("content", Json::array());
  return content.is_array() && !content.empty() ? content[0].value("text", "") : "";
}

}  // namespace vessamire::testing
