// The Terminal typer against a recording fake of osascript and a fake
// keyboard that records the frontmost questions, the posted steps and the
// pauses: the two scripts byte for byte, the wait for the tab, the posting
// and the look afterwards.
#include <gtest/gtest.h>

#include "FakeKeyboard.h"
#include "RecordingCommandRunner.h"
#include "TerminalTyping.h"
#include "Terminal/AppleTerminalTyper.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace appleTerminalTyperTests {

using testing::FakeKeyboard;
using testing::RecordedCommand;
using testing::RecordingCommandRunner;
using testing::scriptText;

// Written out in full here instead of taken from the typer, so that any change to the script it
// sends fails the test. The device arrives as an argument and is never part of the script's text.
// Running through every tab without a match ends in "missing", and the error handler prints the
// number in the form that `AppleScriptRunner` reads, where an uncaught error would lose it to a
// nonzero exit status.
const std::string selectTabScript = scriptText({
    {0, "on run argv"},
    {1, "set theDevice to item 1 of argv"},
    {1, "try"},
    {2, "tell application \"Terminal\""},
    {3, "repeat with aWindow in windows"},
    {4, "repeat with aTab in tabs of aWindow"},
    {5, "if (tty of aTab) is theDevice then"},
    {6, "set selected of aTab to true"},
    {6, "set index of aWindow to 1"},
    {6, "activate"},
    {6, "return \"ok\""},
    {5, "end if"},
    {4, "end repeat"},
    {3, "end repeat"},
    {2, "end tell"},
    {2, "return \"missing\""},
    {1, "on error errorText number errorNumber"},
    {2, "return \"error \" & errorNumber"},
    {1, "end try"},
    {0, "end run"},
});

// Answers in one run whether Terminal is frontmost and which device its front tab has. It returns
// "behind" before asking for the tab, so a device is reported only while Terminal is in front.
const std::string frontTabScript = scriptText({
    {0, "on run argv"},
    {1, "try"},
    {2, "tell application \"Terminal\""},
    {3, "if not frontmost then return \"behind\""},
    {3, "return \"ok \" & (tty of selected tab of front window)"},
    {2, "end tell"},
    {1, "on error errorText number errorNumber"},
    {2, "return \"error \" & errorNumber"},
    {1, "end try"},
    {0, "end run"},
});

// The seat holds the bare name "ttys004", while Terminal reports a tab's device as a path, so the
// typer has to put "/dev/" before it for the comparison in the script to match.
const RecordedCommand selectCall{"/usr/bin/osascript", {"-e", selectTabScript, "--", "/dev/ttys004"}};
// The double dash stays even when no arguments follow it.
const RecordedCommand frontCall{"/usr/bin/osascript", {"-e", frontTabScript, "--"}};

// The seat that `selectCall` belongs to. 100 is the process that the keyboard is asked about and
// that the keys are posted to.
TerminalSeat terminalSeat() { return TerminalSeat{TerminalApp::appleTerminal, 100, 300, 1, "ttys004", true}; }

CommandOutput printed(std::string text) { return CommandOutput{0, std::move(text)}; }

// Holds both fakes for one test. Each call of `typer()` makes a new typer on the same runner and
// keyboard, so scripted answers are used up and records grow across several sends.
struct Typist {
  std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
  FakeKeyboard keyboard;

  AppleTerminalTyper typer() {
    return AppleTerminalTyper(AppleScriptRunner(runner), keyboard.isFrontmost(), keyboard.press(), keyboard.pause());
  }
};

TEST(KeystrokeGuardTest, KeysGoAheadOnlyIntoTheSeatsFrontTab) {
  const TerminalSeat seat = terminalSeat();
  TerminalSeat noDevice = seat;
  noDevice.tty.reset();
  struct Case {
    const char* label;
    TerminalSeat seat;
    KeyboardFront front;
    bool allowed;
  };
  // Both conditions must hold: the application in front and the front tab's device equal to the
  // seat's with "/dev/" before it. A bare "ttys004" from the front is not accepted. Two missing
  // devices do not count as equal, or keys could go into an unknown tab.
  const std::vector<Case> cases = {
      {"in front", seat, {true, "/dev/ttys004"}, true},
      {"application behind", seat, {false, "/dev/ttys004"}, false},
      {"other tab", seat, {true, "/dev/ttys005"}, false},
      {"device without /dev/", seat, {true, "ttys004"}, false},
      {"no front device", seat, {true, std::nullopt}, false},
      {"seat without device", noDevice, {true, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    const auto refusal = KeystrokeGuard::refusal(c.seat, c.front);
    if (c.allowed) {
      EXPECT_EQ(refusal, std::nullopt) << c.label;
    } else {
      EXPECT_EQ(refusal, TerminalTypingError::notInFront()) << c.label;
    }
  }
}

// The whole course of one send: select the tab, check until it is in front, post the keys once,
// then look once more. A check passes only if the keyboard's answer and the script's answer both
// agree.
TEST(AppleTerminalTyperTest, SelectsWaitsPostsAndLooksAgain) {
  Typist setup;
  // In front on the third check; still in front after posting.
  setup.runner->answers = {printed("ok\n"), printed("behind\n"), printed("ok /dev/ttys007\n"),
                           printed("ok /dev/ttys004\n")};
  // The first check fails on both counts, the second only on the device, ttys007. From the second
  // question on the keyboard says yes, because the last answer in a list is given again once the
  // list is used up.
  setup.keyboard.frontmostAnswers = {false, true};
  const ReplyStep step = ReplyStep::keys({TerminalKey::digit(3)});
  const auto typed = setup.typer().send(step, terminalSeat(), {});
  ASSERT_TRUE(typed.hasValue());
  EXPECT_EQ(*typed, TypedStep{});
  // One selection, three checks and the look afterwards. The selection is not repeated while
  // waiting.
  EXPECT_EQ(setup.runner->calls(),
            (std::vector<RecordedCommand>{selectCall, frontCall, frontCall, frontCall, frontCall}));
  // A pause follows each failed check only: two failures, two pauses, none before the keys or
  // after them.
  EXPECT_EQ(setup.keyboard.pauses(), (std::vector<double>{0.05, 0.05}));
  EXPECT_EQ(setup.keyboard.presses(), (std::vector<FakeKeyboard::Pressed>{{step, 100}}));
  // The keyboard is asked at each of the four looks, even when the script alone would settle the
  // matter.
  EXPECT_EQ(setup.keyboard.frontmostQuestions(), (std::vector<int32_t>{100, 100, 100, 100}));
}

TEST(AppleTerminalTyperTest, GivesUpAfterTenChecks) {
  Typist setup;
  // The second answer is repeated for every check, so another tab stays in front until the typer
  // gives up.
  setup.runner->answers = {printed("ok\n"), printed("ok /dev/ttys005\n")};
  const auto typed = setup.typer().send(ReplyStep::text("y"), terminalSeat(), {});
  ASSERT_FALSE(typed.hasValue());
  EXPECT_EQ(typed.error(), TerminalTypingError::notInFront());
  // One selection and ten checks.
  EXPECT_EQ(setup.runner->calls().size(), 11u);
  // The tenth failed check is followed by a pause as well, which makes half a second of waiting in
  // all. The fake only records the pauses, so the test does not take that long.
  EXPECT_EQ(setup.keyboard.pauses(), std::vector<double>(10, 0.05));
  EXPECT_TRUE(setup.keyboard.presses().empty());
}

TEST(AppleTerminalTyperTest, FailuresBeforeAnyKey) {
  using E = TerminalTypingError;
  struct Case {
    const char* label;
    std::vector<RecordingCommandRunner::Answer> answers;
    E error;
    size_t scripts;
  };
  // Only "missing" means the tab was not found; any other unexpected word, such as "nope", is a
  // refusal without a number. Being behind is worth waiting out, but an error from a front check
  // ends the wait at once: the last case stops after three scripts, not eleven.
  const std::vector<Case> cases = {
      {"tab missing", {printed("missing\n")}, E::tabNotFound(), 1},
      {"select refused", {printed("nope\n")}, E::refused(), 1},
      {"not permitted", {printed("error -1743\n")}, E::notPermitted(), 1},
      {"runner failed", {CommandFailure::couldNotStart}, E::unavailable(), 1},
      {"front check errs", {printed("ok\n"), printed("behind\n"), printed("error -1728\n")}, E::refused(-1728), 3},
  };
  for (const auto& c : cases) {
    Typist setup;
    setup.runner->answers = c.answers;
    const auto typed = setup.typer().send(ReplyStep::text("y"), terminalSeat(), {});
    ASSERT_FALSE(typed.hasValue()) << c.label;
    EXPECT_EQ(typed.error(), c.error) << c.label;
    EXPECT_EQ(setup.runner->calls().size(), c.scripts) << c.label;
    EXPECT_TRUE(setup.keyboard.presses().empty()) << c.label;
  }
}

// Seats are checked before anything runs, because the selection script already changes what the
// user sees by bringing a tab to the front.
TEST(AppleTerminalTyperTest, RefusesSeatsItCannotServeBeforeAnyScript) {
  Typist setup;
  TerminalSeat iTerm = terminalSeat();
  iTerm.app = TerminalApp::iTerm;
  TerminalSeat unsafe = terminalSeat();
  // The trailing space makes this no plain device name; it is refused as it stands, not trimmed.
  unsafe.tty = "ttys004 ";
  TerminalSeat none = terminalSeat();
  none.tty.reset();
  for (const TerminalSeat& seat : {iTerm, unsafe, none}) {
    const auto typed = setup.typer().send(ReplyStep::text("y"), seat, {});
    ASSERT_FALSE(typed.hasValue());
    EXPECT_EQ(typed.error(), TerminalTypingError::unsupported());
  }
  EXPECT_TRUE(setup.runner->calls().empty());
}

TEST(AppleTerminalTyperTest, KeysThatCouldNotBePostedAreUnavailable) {
  Typist setup;
  setup.runner->answers = {printed("ok\n"), printed("ok /dev/ttys004\n")};
  setup.keyboard.pressAnswers = {false};
  const auto typed = setup.typer().send(ReplyStep::text("y"), terminalSeat(), {});
  ASSERT_FALSE(typed.hasValue());
  EXPECT_EQ(typed.error(), TerminalTypingError::unavailable());
  // The selection and one check. With no keys posted, there is nothing to look at afterwards, and
  // the failure is reported straight away.
  EXPECT_EQ(setup.runner->calls().size(), 2u);
}

// Once the keys are out, a tab that left the front is news, not a failure:
// "Not sent" would make the user send the answer a second time.
TEST(AppleTerminalTyperTest, KeysPostedCountAsSentWhateverTheLookAfterwardsFinds) {
  struct Case {
    const char* label;
    RecordingCommandRunner::Answer after;
    bool frontmostAfter;
  };
  // Each way the look afterwards can go wrong, including a script that timed out and so tells
  // nothing. All of them must give success with `frontChangedAfterwards` set.
  const std::vector<Case> cases = {
      {"other tab in front", printed("ok /dev/ttys005\n"), true},
      {"Terminal behind", printed("behind\n"), true},
      {"another application frontmost", printed("ok /dev/ttys004\n"), false},
      {"the look failed", CommandFailure::timedOut, true},
  };
  for (const auto& c : cases) {
    Typist setup;
    setup.runner->answers = {printed("ok\n"), printed("ok /dev/ttys004\n"), c.after};
    // The first answer lets the check pass, so the keys go out; the second is for the look
    // afterwards.
    setup.keyboard.frontmostAnswers = {true, c.frontmostAfter};
    const auto typed = setup.typer().send(ReplyStep::keys({TerminalKey::digit(1)}), terminalSeat(), {});
    ASSERT_TRUE(typed.hasValue()) << c.label;
    EXPECT_TRUE(typed->frontChangedAfterwards) << c.label;
    // A front that changed must not lead to a second posting, which would answer twice.
    EXPECT_EQ(setup.keyboard.presses().size(), 1u) << c.label;
  }
}

TEST(AppleTerminalTyperTest, PressReceivesTypableText) {
  Typist setup;
  // Select, one check, the look afterwards; twice.
  setup.runner->answers = {printed("ok\n"), printed("ok /dev/ttys004\n"), printed("ok /dev/ttys004\n"),
                           printed("ok\n"), printed("ok /dev/ttys004\n")};
  // The typer cleans the step before posting: the line break becomes a space and the escape is
  // dropped, so the keyboard receives "yes do it" and neither can act as a key.
  ASSERT_TRUE(setup.typer().send(ReplyStep::text("yes\ndo it\x1b"), terminalSeat(), {}).hasValue());
  // An empty text is no error. It takes the same path and is handed to the keyboard as it is.
  ASSERT_TRUE(setup.typer().send(ReplyStep::text(""), terminalSeat(), {}).hasValue());
  EXPECT_EQ(setup.keyboard.presses(), (std::vector<FakeKeyboard::Pressed>{{ReplyStep::text("yes do it"), 100},
                                                                          {ReplyStep::text(""), 100}}));
}

}  // namespace appleTerminalTyperTests
}  // namespace
}  // namespace vessamire
