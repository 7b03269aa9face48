/*
 * Checks the herdr bridge inside the test process, without starting a program: Bridge gets a
 * runner that returns a canned reply, and readHerdrReply and repairUTF8 are called directly. The
 * bridge tests look at the returned Attempt, which holds either a value or a failure, and at the
 * calls the runner recorded, which show whether a request was refused before herdr was asked. The
 * reply tests feed raw bytes to the reader and expect a result or one exact BridgeError.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Bridge.h"
#include "HerdrFake.h"
#include "HerdrReply.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace bridgeTests {

using herdr::Attempt;
using herdr::Binding;
using herdr::Bridge;
using herdr::BridgeError;
using herdr::HerdrResult;
using herdr::SystemError;
using herdr::Target;

// Answers every run with the same reply and records what it was asked.
class RecordingRunner final : public herdr::CommandRunning {
 public:
  // Attempt converts from either side, so a test can pass a reply string or a SystemError to make
  // every run fail.
  explicit RecordingRunner(Attempt<std::string> reply) : reply_(std::move(reply)) {}
  Attempt<std::string> run(const std::vector<std::string>& arguments, const std::string& socket) const override {
    calls.push_back(arguments);
    sockets.push_back(socket);
    return reply_;
  }
  // Mutable because run() is const in the interface, yet has to record its calls.
  mutable std::vector<std::vector<std::string>> calls;
  mutable std::vector<std::string> sockets;

 private:
  Attempt<std::string> reply_;
};

// The first pane has an empty pane id on purpose. Code that compared an empty requested id
// literally would pick t0, so the tests below can tell that mistake from a correct lookup.
const std::string snapshot = testing::snapshotReply(
    {testing::agentPane("", "t0", "claude", "s0"), testing::agentPane("p1", "t1", "claude", "s1")});

// An empty pane id counts as not given, so the lookup goes by session s1 and binds p1, not the
// pane whose id is empty.
TEST(HerdrBridge, EmptyPaneIDDoesNotHideTheSessionID) {
  const RecordingRunner runner(snapshot);
  const Attempt<Binding> binding = Bridge(runner).resolve("/h.sock", {.sessionID = "s1", .paneID = ""});
  ASSERT_TRUE(binding);
  EXPECT_EQ(*binding, (Binding{.socketPath = "/h.sock", .paneID = "p1", .terminalID = "t1", .agent = "claude",
                               .sessionID = "s1", .focused = false}));
}

TEST(HerdrBridge, EmptyPaneIDAloneIsNoTarget) {
  const RecordingRunner runner(snapshot);
  // The last target names an agent and a terminal that do exist in the snapshot. They still do not
  // make a target: a pane id or a session id is needed.
  for (const Target& target : {Target{.paneID = ""}, Target{.sessionID = "", .paneID = ""}, Target{.sessionID = ""},
                               Target{.agent = "claude", .terminalID = "t0"}}) {
    const Attempt<Binding> binding = Bridge(runner).focus("/h.sock", target);
    ASSERT_NE(binding.bridgeError(), nullptr);
    EXPECT_EQ(*binding.bridgeError(), BridgeError::missingTarget());
  }
  // No call was recorded, so the target is checked before herdr is asked for its snapshot.
  EXPECT_TRUE(runner.calls.empty());
}

TEST(HerdrBridge, SocketMustBeAbsoluteWithoutNul) {
  const RecordingRunner runner(snapshot);
  // The length 12 keeps the NUL: six characters of "/run/h", the NUL, and five of ".sock". Without
  // it the string would end at the NUL and become the absolute path "/run/h".
  for (const std::string& socket : {std::string(""), std::string("h.sock"), std::string("~/h.sock"),
                                   std::string("/run/h\0.sock", 12)}) {
    const Attempt<Binding> binding = Bridge(runner).resolve(socket, {.paneID = "p1"});
    ASSERT_NE(binding.bridgeError(), nullptr);
    EXPECT_EQ(*binding.bridgeError(), BridgeError::invalidSocket());
  }
  EXPECT_TRUE(runner.calls.empty());
}

TEST(HerdrBridge, RunnersFailurePassesThroughUnchanged) {
  const RecordingRunner failing(SystemError{"mkdir", 28});
  const Attempt<Binding> binding = Bridge(failing).focus("/h.sock", {.paneID = "p1"});
  ASSERT_FALSE(binding);
  // The failure is a variant, so a system error stays apart from a BridgeError and keeps its
  // operation and number.
  const SystemError* error = std::get_if<SystemError>(&binding.failure());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->operation, "mkdir");
  EXPECT_EQ(error->number, 28);
  // The snapshot is the first command of a focus. Once it fails, no further command is run.
  EXPECT_EQ(failing.calls, (std::vector<std::vector<std::string>>{{"api", "snapshot"}}));
  EXPECT_EQ(failing.sockets, std::vector<std::string>{"/h.sock"});
}

struct ReplyCase {
  const char* name;
  std::string bytes;
  std::optional<BridgeError> error;  // none: a result
  // Makes googletest print the case's name instead of its raw bytes, some of which are not valid
  // UTF-8.
  friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class HerdrReplyReading : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HerdrReplyReading, ReadsAResultOrTheRightError) {
  const ReplyCase& c = GetParam();
  const Attempt<HerdrResult> result = herdr::readHerdrReply(c.bytes);
  if (c.error) {
    ASSERT_NE(result.bridgeError(), nullptr);
    EXPECT_EQ(*result.bridgeError(), *c.error);
  } else {
    EXPECT_TRUE(result);
  }
}

const BridgeError unreadable = BridgeError::unreadableResponse();

// Null counts as absent for error, result, snapshot, pane and agent_session, but not for panes,
// which a snapshot must have. A well-formed error wins over a result beside it, yet a malformed
// result beside an error makes the whole reply unreadable, so both are read before one is chosen.
// The lambda turns each name into a test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, HerdrReplyReading,
    ::testing::ValuesIn(std::vector<ReplyCase>{
        ReplyCase{"EmptyResult", R"({"result":{}})", std::nullopt},
        ReplyCase{"NullsAreAbsent", R"({"error":null,"result":{"snapshot":null,"pane":null}})", std::nullopt},
        ReplyCase{"NullAgentSession", R"({"result":{"pane":{"pane_id":"p","terminal_id":"t","agent_session":null}}})",
                  std::nullopt},
        ReplyCase{"NoResult", R"({"id":1})", BridgeError::noResult()},
        ReplyCase{"NullResult", R"({"result":null})", BridgeError::noResult()},
        ReplyCase{"Empty", "", unreadable},
        ReplyCase{"TopLevelArray", R"([{"result":{}}])", unreadable},
        ReplyCase{"TopLevelString", R"("result")", unreadable},
        ReplyCase{"TrailingText", R"({"result":{}} and more)", unreadable},
        ReplyCase{"ResultNotAnObject", R"({"result":[]})", unreadable},
        ReplyCase{"SnapshotWithoutPanes", R"({"result":{"snapshot":{}}})", unreadable},
        ReplyCase{"PanesNull", R"({"result":{"snapshot":{"panes":null}}})", unreadable},
        ReplyCase{"PaneIDNumber", R"({"result":{"pane":{"pane_id":1,"terminal_id":"t"}}})", unreadable},
        ReplyCase{"AgentSessionWithoutValue",
                  R"({"result":{"pane":{"pane_id":"p","terminal_id":"t","agent_session":{"agent":"claude"}}}})",
                  unreadable},
        ReplyCase{"ErrorWithoutCode", R"({"error":{"message":"m"},"result":{}})", unreadable},
        ReplyCase{"ErrorString", R"({"error":"broken"})", unreadable},
        ReplyCase{"MalformedResultBesideError", R"({"error":{"code":"c","message":"m"},"result":5})", unreadable},
        ReplyCase{"ErrorBesideResult", R"({"result":{},"error":{"code":"busy","message":"Busy."}})",
                  BridgeError{"busy", "Busy."}},
        ReplyCase{"InvalidUTF8IsRepaired", "{\"error\":{\"code\":\"c\xff\",\"message\":\"m\xc3\"}}",
                  BridgeError{"c\xEF\xBF\xBD", "m\xEF\xBF\xBD"}},
        ReplyCase{"EscapedSlash", R"({"error":{"code":"a\/b","message":"\u00e9"}})",
                  BridgeError{"a/b", "\xC3\xA9"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The nesting sits under a key the result does not need, but it must still be parsed. At 100000
// levels, a parser that calls itself once per level could exhaust the stack.
TEST(HerdrReplyReading, DeepNestingIsReadWithoutRecursion) {
  std::string bytes = R"({"result":{},"other":)";
  bytes.append(100000, '[');
  bytes.append(100000, ']');
  bytes += "}";
  EXPECT_TRUE(herdr::readHerdrReply(bytes));
}

TEST(HerdrReplyReading, RepairReplacesEachMaximalInvalidSequence) {
  // F0 9F 98 is the start of a valid four-byte character and gives one replacement; C0 and AF can
  // start nothing and give two; ED cannot be followed by A0, so ED A0 80 gives three. The complete
  // character at the end stays. The literals are split because a hex escape would otherwise
  // swallow the following b, c or d as another digit.
  EXPECT_EQ(herdr::repairUTF8("a\xF0\x9F\x98" "b\xC0\xAF" "c\xED\xA0\x80" "d\xF0\x9F\x98\x80"),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d\xF0\x9F\x98\x80");
}

}  // namespace bridgeTests
}  // namespace
}  // namespace vessamire
