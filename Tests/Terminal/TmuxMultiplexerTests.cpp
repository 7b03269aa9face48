/*
 * Drives TmuxMultiplexer without a real tmux: a recording runner stores each command and hands
 * back scripted output, so the tests compare exact argument lists and decoded results. One group
 * covers the commands for focusing, typing and reading a pane, with the refusals and failures that
 * must stop them. The other group calls the static panes() parser directly on listing text and
 * needs no runner. Scripted answers have to be set before the call that consumes them.
 */
#include "Terminal/TmuxMultiplexer.h"

#include <gtest/gtest.h>

#include "RecordingCommandRunner.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace tmuxMultiplexerTests {

using testing::RecordedCommand;
using testing::RecordingCommandRunner;

// The host matches the id that Driver's multiplexer gets from its "-L t" arguments; tests vary
// just the pane id.
HostedPane tmuxPane(std::string paneID) {
  return HostedPane{.host = "tmux -L t", .kind = MultiplexerKind::tmux, .paneID = std::move(paneID)};
}

// Keeps its own pointer to the runner that the multiplexer uses, so a test can script answers and
// read back the calls. A fresh Driver starts with an empty call record.
struct Driver {
  std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
  TmuxMultiplexer tmux{"/opt/bin/tmux", {"-L", "t"}, runner};

  // Also checks the executable of each recorded call, so comparing the returned lists covers the
  // whole command line.
  std::vector<std::vector<std::string>> argumentLists() const {
    std::vector<std::vector<std::string>> lists;
    for (const auto& call : runner->calls()) {
      EXPECT_EQ(call.executable, "/opt/bin/tmux");
      lists.push_back(call.arguments);
    }
    return lists;
  }
};

TEST(TmuxMultiplexer, IdNamesTheServer) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  EXPECT_EQ(TmuxMultiplexer("/usr/bin/tmux", {}, runner).id(), "tmux");
  EXPECT_EQ(TmuxMultiplexer("/usr/bin/tmux", {"-L", "work"}, runner).id(), "tmux -L work");
  // The space in the socket path stays unquoted: the id is the arguments joined by spaces, not a
  // line to paste into a shell.
  EXPECT_EQ(TmuxMultiplexer("/usr/bin/tmux", {"-S", "/tmp/my socket"}, runner).id(), "tmux -S /tmp/my socket");
  EXPECT_EQ(TmuxMultiplexer("/usr/bin/tmux", {}, runner).kind(), MultiplexerKind::tmux);
}

TEST(TmuxMultiplexer, CommandLinesBeginWithTheSocketArguments) {
  Driver d;
  // One answer is scripted, and the listing uses it up; the five kinds of call after it rely on
  // the runner succeeding once its answers have run out.
  d.runner->answers = {CommandOutput{0, "%1\t42\t0\tcat\t/home/me\n"}};
  const auto panes = d.tmux.panes();
  ASSERT_TRUE(panes.hasValue());
  ASSERT_TRUE(d.tmux.focus(tmuxPane("%1")).hasValue());
  ASSERT_TRUE(d.tmux.sendText("yes; no;", tmuxPane("%1")).hasValue());
  ASSERT_TRUE(d.tmux.send({TerminalKey::digit(2), TerminalKey::enter(), TerminalKey::escape()}, tmuxPane("%1"))
                  .hasValue());
  ASSERT_TRUE(d.tmux.visibleText(tmuxPane("%1"), 40).hasValue());
  // Focus takes two commands, window first and then pane. Each key gets its own send-keys: the
  // digit goes as literal text behind -l, while Enter and Escape go as key names without it. The
  // "--" ends the options, so text starting with a dash is still text. The 40 passed to
  // visibleText does not appear in the capture command.
  const std::vector<std::vector<std::string>> expected{
      {"-L", "t", "list-panes", "-a", "-F",
       "#{pane_id}\t#{pane_pid}\t#{pane_dead}\t#{pane_current_command}\t#{pane_current_path}"},
      {"-L", "t", "select-window", "-t", "%1"},
      {"-L", "t", "select-pane", "-t", "%1"},
      {"-L", "t", "send-keys", "-t", "%1", "-l", "--", "yes; no\\;"},
      {"-L", "t", "send-keys", "-t", "%1", "-l", "--", "2"},
      {"-L", "t", "send-keys", "-t", "%1", "Enter"},
      {"-L", "t", "send-keys", "-t", "%1", "Escape"},
      {"-L", "t", "capture-pane", "-p", "-t", "%1"},
  };
  EXPECT_EQ(d.argumentLists(), expected);
  EXPECT_EQ(*panes, (std::vector<HostedPane>{HostedPane{.host = "tmux -L t",
                                                        .kind = MultiplexerKind::tmux,
                                                        .paneID = "%1",
                                                        .stableID = "%1",
                                                        .rootPID = 42,
                                                        .foregroundCommand = "cat",
                                                        .workingDirectory = "/home/me"}}));
}

TEST(TmuxMultiplexer, OnlyTheLastSemicolonIsEscaped) {
  // tmux reads a semicolon at the end of an argument as a command separator, so that one needs a
  // backslash. In "ab;;" the first semicolon stays as it is and the result is "ab;\;". A backslash
  // already in the text is no escape: "a\;" gains a second one.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a;b", "a;b"}, {";", "\\;"}, {"ab;;", "ab;\\;"}, {"a\\;", "a\\\\;"}, {"no semicolon", "no semicolon"}};
  for (const auto& [text, sent] : cases) {
    Driver d;
    ASSERT_TRUE(d.tmux.sendText(text, tmuxPane("%3")).hasValue());
    ASSERT_EQ(d.argumentLists().size(), 1u);
    EXPECT_EQ(d.argumentLists()[0].back(), sent) << text;
  }
}

TEST(TmuxMultiplexer, RefusesUnsafeIdentifiersWithoutRunningAnything) {
  // Near misses around a percent sign followed by digits: no percent sign, a window target, an
  // option, an appended command, a trailing space or newline, and a non-ASCII letter.
  for (const std::string id : {"1", "main:0.1", "", "-t", "%1;kill-server", "%1 ", "%\xC3\xA9", "%1\n"}) {
    Driver d;
    const auto pane = tmuxPane(id);
    EXPECT_EQ(d.tmux.focus(pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(d.tmux.sendText("hi", pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(d.tmux.send({TerminalKey::enter()}, pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    // Unlike empty text, an empty key list still has its pane id checked.
    EXPECT_EQ(d.tmux.send({}, pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(d.tmux.visibleText(pane, 40).error(), MultiplexerError::unsafeIdentifier()) << id;
    // An empty text does nothing, so it succeeds before any check.
    EXPECT_TRUE(d.tmux.sendText("", pane).hasValue()) << id;
    EXPECT_TRUE(d.runner->calls().empty()) << id;
  }
}

TEST(TmuxMultiplexer, KeysStopAtTheFirstFailure) {
  Driver d;
  // Fails the first key, the digit; the recorded calls must then show that Enter was not sent.
  d.runner->answers = {CommandOutput{1, "can't find pane"}};
  const auto sent = d.tmux.send({TerminalKey::digit(1), TerminalKey::enter()}, tmuxPane("%4"));
  ASSERT_FALSE(sent.hasValue());
  EXPECT_EQ(sent.error(), MultiplexerError::failed(1));
  EXPECT_EQ(d.argumentLists(),
            (std::vector<std::vector<std::string>>{{"-L", "t", "send-keys", "-t", "%4", "-l", "--", "1"}}));
}

TEST(TmuxMultiplexer, FocusStopsWhenTheWindowCannotBeSelected) {
  Driver d;
  // A command that gives no exit status maps to unavailable, whereas a nonzero exit maps to failed
  // with its code. The single recorded call is select-window, so select-pane was not tried.
  d.runner->answers = {CommandFailure::timedOut};
  EXPECT_EQ(d.tmux.focus(tmuxPane("%4")).error(), MultiplexerError::unavailable());
  EXPECT_EQ(d.argumentLists().size(), 1u);
}

TEST(TmuxMultiplexer, EmptyKeyListOnASafePaneRunsNothing) {
  Driver d;
  EXPECT_TRUE(d.tmux.send({}, tmuxPane("%4")).hasValue());
  EXPECT_TRUE(d.runner->calls().empty());
}

TEST(TmuxMultiplexer, VisibleTextIsRepairedButOtherwiseUnchanged) {
  Driver d;
  // Escape sequences and the carriage return survive; the lone 0xFF byte becomes U+FFFD, which is
  // EF BF BD in UTF-8.
  d.runner->answers = {CommandOutput{0, "\x1b[1mbold\x1b[0m\r\n\xFF tail\n"}};
  const auto text = d.tmux.visibleText(tmuxPane("%0"), 3);
  ASSERT_TRUE(text.hasValue());
  EXPECT_EQ(*text, "\x1b[1mbold\x1b[0m\r\n\xEF\xBF\xBD tail\n");
}

TEST(TmuxMultiplexer, FailuresOfTheListingPassThrough) {
  Driver d;
  d.runner->answers = {CommandOutput{1, "no server running"}};
  EXPECT_EQ(d.tmux.panes().error(), MultiplexerError::failed(1));
}

struct ListingCase {
  const char* label;
  std::string listing;
  // Ids of the panes that remain, in listing order.
  std::vector<std::string> paneIDs;
};

TEST(TmuxListing, SkipsMalformedAndDeadPanes) {
  // A bad line is dropped by itself and its neighbours survive. The pid must fit a signed 32-bit
  // integer: 2147483647 is kept and 2147483648 is not. One leading sign is allowed, but a bare "+"
  // or "+-7" is not a number. In the CR LF case the second record does not become a pane of its
  // own.
  const std::vector<ListingCase> cases{
      {"two panes", "%1\t10\t0\tzsh\t/a\n%2\t11\t0\tvim\t/b\n", {"%1", "%2"}},
      {"dead pane", "%1\t10\t1\tzsh\t/a\n%2\t11\t0\tvim\t/b", {"%2"}},
      {"dead flag other than 0", "%1\t10\t\tzsh\t/a\n%2\t11\t00\tvim\t/b\n", {}},
      {"empty pid", "%1\t\t0\tzsh\t/a\n", {}},
      {"pid not a number", "%1\t1x\t0\tzsh\t/a\n%2\t 1\t0\tzsh\t/a\n", {}},
      {"pid beyond 32 bits", "%1\t2147483648\t0\tzsh\t/a\n%2\t2147483647\t0\tzsh\t/a\n", {"%2"}},
      {"signs", "%1\t+7\t0\tzsh\t/a\n%2\t-7\t0\tzsh\t/a\n%3\t+\t0\tzsh\t/a\n%4\t+-7\t0\tzsh\t/a\n", {"%1", "%2"}},
      {"four fields", "%1\t10\t0\tzsh\n", {}},
      {"not a pane id", "@1\t10\t0\tzsh\t/a\n1\t10\t0\tzsh\t/a\n", {}},
      {"unsafe pane id", "%1;x\t10\t0\tzsh\t/a\n", {}},
      {"blank lines", "\n\n%5\t10\t0\tzsh\t/a\n\n", {"%5"}},
      {"CR LF does not split", "%1\t10\t0\tzsh\t/a\r\n%2\t11\t0\tzsh\t/b\n", {"%1"}},
      {"empty listing", "", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    for (const auto& pane : TmuxMultiplexer::panes(c.listing, "tmux")) ids.push_back(pane.paneID);
    EXPECT_EQ(ids, c.paneIDs) << c.label;
  }
}

TEST(TmuxListing, KeepsTabsInTheDirectoryAndLeavesEmptyFieldsAbsent) {
  // Only the first four tabs separate fields, so the rest of the line, tabs included, is the
  // directory. The two adjacent tabs give an empty command, which must come out as absent, not as
  // an empty string.
  const auto panes = TmuxMultiplexer::panes("%7\t-3\t0\t\t/odd\tdir\twith tabs\n%8\t9\t0\tsh\t\n", "tmux -L x");
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0], (HostedPane{.host = "tmux -L x",
                                  .kind = MultiplexerKind::tmux,
                                  .paneID = "%7",
                                  .stableID = "%7",
                                  .rootPID = -3,
                                  .workingDirectory = "/odd\tdir\twith tabs"}));
  EXPECT_EQ(panes[1].foregroundCommand, "sh");
  EXPECT_EQ(panes[1].workingDirectory, std::nullopt);
  EXPECT_EQ(panes[1].foregroundPIDs, std::nullopt);
}

TEST(TmuxListing, InvalidUTF8IsRepaired) {
  // The second bad byte, 0xC3, starts a two-byte character that the line end cuts short; it too
  // becomes one U+FFFD.
  const auto panes = TmuxMultiplexer::panes("%1\t10\t0\tc\xFFt\t/h\xC3\n", "tmux");
  ASSERT_EQ(panes.size(), 1u);
  EXPECT_EQ(panes[0].foregroundCommand, "c\xEF\xBF\xBDt");
  EXPECT_EQ(panes[0].workingDirectory, "/h\xEF\xBF\xBD");
}

}  // namespace tmuxMultiplexerTests
}  // namespace
}  // namespace vessamire
