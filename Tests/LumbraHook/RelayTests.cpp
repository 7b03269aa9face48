#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CaseText.h"
#include "Foundation/JsonCoding.h"
#include "HookProgram.h"
#include "Platform/Files.h"
#include "Patience.h"
#include "Platform/UnixSockets.h"
#include "ProgramRun.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PromptSocketServer.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace relayTests {

using testing::ProgramRun;
using testing::SpawnedProcess;
using testing::TemporaryDirectory;

// Failsafe for waits that only end early when the hook is broken.
constexpr auto brokenAfter = testing::patience;
constexpr size_t lineLimit = 4'194'304;

const std::string decision =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})";

std::string permissionRequest(const std::string& transcript) {
  return "{\n  \"session_id\": \"4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f\",\n  \"transcript_path\": \"" + transcript +
         "\",\n  \"cwd\": \"/home/u/shop\",\n  \"hook_event_name\": \"PermissionRequest\",\n"
         "  \"tool_name\": \"Bash\",\n  \"tool_input\": {\"command\": \"make test\", \"description\": \"Run tests\"}\n}\n";
}

// What the server told its callbacks.
class Recorder {
 public:
  void request(std::string line) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(line));
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    ++closes_;
    changed_.notify_all();
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  bool awaitRequests(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, brokenAfter, [&] { return requests_.size() >= count; });
  }
  bool awaitCloses(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, brokenAfter, [&] { return closes_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  size_t closes_ = 0;
};

class HookRelay : public ::testing::Test {
 protected:
  // How the test's app reacts to a request: a reply, none (closes at once),
  // or not at all (`answers` false).
  struct Reaction {
    bool answers = true;
    std::optional<std::string> reply;
  };

  void serve(Reaction reaction) {
    auto slot = std::make_shared<PromptSocketServer*>(nullptr);
    server = std::make_unique<PromptSocketServer>(
        socket, lineLimit,
        [this, reaction, slot](uint64_t id, std::string line) {
          recorder.request(std::move(line));
          if (reaction.answers) (*slot)->answer(id, reaction.reply);
        },
        [this](uint64_t) { recorder.close(); });
    *slot = server.get();
    ASSERT_TRUE(server->start().hasValue());
  }

  ProgramRun::Options options(bool closedOutput = false) const {
    return {.environment = testing::hookEnvironment(directory.path(), data), .closedOutput = closedOutput};
  }

  TemporaryDirectory directory;
  std::string data = directory / "d";
  std::string socket = PromptSocket::url(data);
  Recorder recorder;
  std::unique_ptr<PromptSocketServer> server;
};

TEST_F(HookRelay, HandsTheRequestOnAsOneCompactLineAndPrintsTheDecision) {
  serve({.reply = decision});
  const std::string input = permissionRequest("/home/u/.claude/projects/p/s.jsonl");
  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, input, options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), decision + "\n");
  EXPECT_EQ(run.error(), "");

  const auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].find('\n'), std::string::npos);
  EXPECT_EQ(requests[0].find(": "), std::string::npos);
  EXPECT_EQ(json::parse(requests[0]), json::parse(input));
}

struct ReplyCase {
  const char* name;
  testing::CaseText input;
  std::string request;
  std::optional<std::string> reply;  // none: the app closes without a reply
  std::string printed;
  friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class HookRelayReplies : public HookRelay, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HookRelayReplies, PrintsTheFirstLineOfTheAnswerOrNothing) {
  const ReplyCase& c = GetParam();
  serve({.reply = c.reply});
  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, c.input.text(), options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), c.printed);
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(recorder.requests(), std::vector<std::string>{c.request});
}

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Answers, HookRelayReplies,
    ::testing::ValuesIn(std::vector<ReplyCase>{
        ReplyCase{"EmptyArrayIsAsked", "[]", "[]", "ok", "ok\n"},
        ReplyCase{"SeveralLines", R"({"a":1})", R"({"a":1})", "first\nsecond", "first\n"},
        ReplyCase{"EmptyLinesFirst", R"({"a":1})", R"({"a":1})", "\n\nfirst\nsecond", "first\n"},
        ReplyCase{"ClosesAtOnce", R"({"a":1})", R"({"a":1})", std::nullopt, ""},
        ReplyCase{"OnlyEmptyLines", R"({"a":1})", R"({"a":1})", "\n\n", ""},
        ReplyCase{"InvalidUTF8IsRepaired", "{\"a\":\"x\xffy\"}", "{\"a\":\"x\xef\xbf\xbdy\"}", "ok", "ok\n"},
        ReplyCase{"DeepestNestingTaken", nested(512), nested(512), "ok", "ok\n"},
        ReplyCase{"LargestInputTaken", testing::CaseText::builtBy([] { return "[1]" + std::string(lineLimit - 3, ' '); }),
                  "[1]", "ok", "ok\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookRelay, IgnoresAClosedStandardOutput) {
  serve({.reply = decision});
  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, "[]", options(true));
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(recorder.requests().size(), 1u);
}

TEST_F(HookRelay, PrintsNothingWhenTheAppIsNotRunning) {
  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, "[]", options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
}

// The app never answers; the user answers in the terminal, and the
// transcript records the tool's result.
TEST_F(HookRelay, GivesUpOnceTheTranscriptShowsTheResult) {
  const std::string transcript = directory.write(
      "t.jsonl",
      R"({"type":"assistant","isSidechain":false,"message":{"role":"assistant","content":[{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"command":"make test","description":"Run tests"}}]}})"
      "\n");
  // The hook's first look at the transcript only learns what is open; a
  // result written before it would be taken for an old one.
  const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(events, 0);
  ASSERT_GE(::inotify_add_watch(events, transcript.c_str(), IN_CLOSE_NOWRITE), 0);
  serve({.answers = false});

  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, permissionRequest(transcript), options());
  ASSERT_TRUE(recorder.awaitRequests(1));
  pollfd ready{events, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(brokenAfter).count())), 1);
  ::close(events);
  directory.append("t.jsonl",
                   R"({"type":"user","isSidechain":false,"message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"ok"}]}})"
                   "\n");

  EXPECT_EQ(run.wait(), 0);
  EXPECT_FALSE(run.killedByFailsafe());
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
  EXPECT_TRUE(recorder.awaitCloses(1));
}

// The agent runs the hook and goes away while the app has not answered.
TEST_F(HookRelay, GivesUpWhenTheAgentGoes) {
  serve({.answers = false});
  auto environment = testing::hookEnvironment(directory.path(), data);
  environment["HOOK"] = testing::hookProgram();
  environment["INPUT"] = directory.write("input.json", "[]");
  SpawnedProcess agent("/bin/sh", {"sh", "-c", R"("$HOOK" <"$INPUT" & echo $!; read _; exit 0)"},
                       {.environment = environment});
  ASSERT_TRUE(agent.started());
  const auto hook = agent.readLine();
  ASSERT_TRUE(hook.has_value());
  testing::Failsafe failsafe(std::stoi(*hook), brokenAfter);
  ASSERT_TRUE(recorder.awaitRequests(1));

  agent.closeInput();
  EXPECT_EQ(agent.wait(), 0);
  // The hook holds the other end of the agent's output: its end is the hook's exit.
  EXPECT_EQ(agent.readLine(), std::nullopt);
  failsafe.cancel();
  EXPECT_FALSE(failsafe.fired());
  EXPECT_TRUE(recorder.awaitCloses(1));
}

// Claude Code runs the hook through "/bin/sh -c", and the shell stays
// between them: when the agent is killed, the shell lives on as the
// hook's parent. The stand-in is a shell copied under the agent's name, so
// the hook's walk up its parents takes it for Claude Code; it is killed and
// left unreaped, as an agent whose own parent has not collected it yet.
TEST_F(HookRelay, GivesUpWhenTheAgentIsKilledThoughItsShellStays) {
  serve({.answers = false});
  auto environment = testing::hookEnvironment(directory.path(), data);
  environment["HOOK"] = testing::hookProgram();
  environment["INPUT"] = directory.write("input.json", permissionRequest(directory / "missing.jsonl"));
  environment["COMMAND"] = R"(echo $$; "$HOOK" <"$INPUT"; echo "hook ended with $?")";
  const std::string claude = directory / "bin/claude";
  testing::copyExecutable("/bin/sh", claude);
  SpawnedProcess agent(claude, {"claude", "-c", R"(/bin/sh -c "$COMMAND"; exit 0)"}, {.environment = environment});
  ASSERT_TRUE(agent.started());
  const auto shell = agent.readLine();
  ASSERT_TRUE(shell.has_value());
  // Only for a hook that never notices (it looks every 0.2 seconds).
  // Killing the shell would end the hook through its parent, but the line
  // below would then be missing.
  testing::Failsafe failsafe(std::stoi(*shell), brokenAfter);
  ASSERT_TRUE(recorder.awaitRequests(1));

  ASSERT_EQ(::kill(agent.pid(), SIGKILL), 0);
  // The shell and the hook hold the agent's output: nothing but the
  // shell's own line may come.
  EXPECT_EQ(agent.readLine(), "hook ended with 0");
  EXPECT_EQ(agent.readLine(), std::nullopt);
  failsafe.cancel();
  EXPECT_FALSE(failsafe.fired());
  EXPECT_TRUE(recorder.awaitCloses(1));
  EXPECT_EQ(agent.wait(), -1);
}

struct RefusedCase {
  const char* name;
  testing::CaseText input;
  size_t consumed;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class HookRelayRefusals : public HookRelay, public ::testing::WithParamInterface<RefusedCase> {};

// Whatever reaches the socket shows as a pending connection on a listener
// that never accepts.
TEST_P(HookRelayRefusals, ExitsWithoutContactingTheApp) {
  const RefusedCase& c = GetParam();
  ASSERT_TRUE(platform::createDirectories(data, 0700).hasValue());
  auto listener = platform::sockets::listen(socket, 0600, 16);
  ASSERT_TRUE(listener.hasValue());

  ProgramRun run(testing::hookProgram(), {"lumbra-hook"}, c.input.text(), options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_FALSE(run.killedByFailsafe());
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.inputConsumed(), c.consumed);
  EXPECT_FALSE(platform::sockets::acceptPending(listener->get()).has_value());
}

RefusedCase refused(const char* name, std::string input) {
  const size_t size = input.size();
  return {name, std::move(input), size};
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HookRelayRefusals,
    ::testing::Values(refused("Empty", ""), refused("WhiteSpace", " \n"), refused("Null", "null"),
                      refused("Number", "42"), refused("String", R"("allow")"), refused("Boolean", "true"),
                      refused("NotJSON", "allow please"), refused("Unfinished", R"({"tool_name":)"),
                      refused("TwoValues", "[] []"), refused("TooDeep", nested(513)),
                      refused("TooDeepInAnObject", R"({"a":)" + nested(512) + "}"),
                      RefusedCase{"TooLong", testing::CaseText::builtBy([] { return "[1]" + std::string(lineLimit - 2, ' '); }),
                                  lineLimit + 1},
                      RefusedCase{"FarTooLong", testing::CaseText::builtBy([] { return "[1]" + std::string(2 * lineLimit, ' '); }),
                                  lineLimit + 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace relayTests
}  // namespace
}  // namespace vessamire
