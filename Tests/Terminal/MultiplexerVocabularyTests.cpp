/*
 * Pins down the small value types shared by the multiplexer code: terminal keys, identifier
 * checks, raw names of enums, errors and panes. No process is started; the tests build values and
 * compare them, their labels or their debug text. Much of it concerns boundaries and equality,
 * because absent and empty values have to stay distinct and raw names have to match to the letter.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "RecordingCommandRunner.h"
#include "Terminal/HostedPane.h"
#include "Terminal/MultiplexerError.h"
#include "Terminal/SafeIdentifier.h"
#include "Terminal/TerminalKey.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace multiplexerVocabularyTests {

TEST(TerminalKey, DigitsOnlyFromZeroToNine) {
  EXPECT_EQ(TerminalKey::fromDigit(9), TerminalKey::digit(9));
  EXPECT_EQ(TerminalKey::fromDigit(0), TerminalKey::digit(0));
  // The extremes guard against narrowing before the range check: the low 32 bits of INT64_MIN are
  // zero, which would pass as a digit.
  for (const int64_t outside : std::initializer_list<int64_t>{10, -1, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(TerminalKey::fromDigit(outside), std::nullopt) << outside;
  }
}

TEST(TerminalKey, LabelsAndEquality) {
  EXPECT_EQ(TerminalKey::enter().label(), "Enter");
  EXPECT_EQ(TerminalKey::escape().label(), "Esc");
  EXPECT_EQ(TerminalKey::digit(7).label(), "7");
  // digit() does not check its range, unlike fromDigit(), so 12 becomes a key labelled with both
  // figures.
  EXPECT_EQ(TerminalKey::digit(12).label(), "12");
  EXPECT_NE(TerminalKey::digit(1), TerminalKey::digit(2));
  EXPECT_NE(TerminalKey::enter(), TerminalKey::escape());
  // Five values go in and digit 1 is there twice, so four remain. This needs a hash that agrees
  // with equality and takes the digit into account together with the kind of key.
  const std::unordered_set<TerminalKey> keys{TerminalKey::digit(1), TerminalKey::digit(1), TerminalKey::enter(),
                                             TerminalKey::escape(), TerminalKey::digit(2)};
  EXPECT_EQ(keys.size(), 4u);
  EXPECT_TRUE(keys.contains(TerminalKey::digit(2)));
}

// One text and whether it may be used as an identifier.
struct IdentifierCase {
  std::string identifier;
  bool safe;
};

TEST(SafeIdentifier, AcceptsOnlyShortPlainIdentifiers) {
  // The length limit is 64: 64 letters pass and 65 fail, and a percent sign with 63 digits just
  // fits. A dash is refused at the start, where a command could read it as an option, but accepted
  // later, as in w-1. The sample with a zero byte is given its length of 3, since a plain literal
  // would end before that byte. In user@host:pts/3 the slash is what fails, as the other
  // characters occur in accepted samples.
  const std::vector<IdentifierCase> cases{
      {"", false},
      {"-t", false},
      {"-", false},
      {"%1 ", false},
      {"pane one", false},
      {"caf\xC3\xA9", false},
      {"%1;kill-server", false},
      {"%1\n", false},
      {std::string("%1\0", 3), false},
      {"$(reboot)", false},
      {std::string(65, 'a'), false},
      {"%123", true},
      {"%0", true},
      {"ab:12.3", true},
      {"w-1", true},
      {"user@host:pts/3", false},
      {"ttys004", true},
      {"_:.%@-", true},
      {std::string(64, 'z'), true},
      {"%" + std::string(63, '9'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeIdentifier(c.identifier), c.safe) << '"' << c.identifier << '"';
}

TEST(MultiplexerVocabulary, RawValuesMatchExactly) {
  EXPECT_EQ(enumFromRaw<MultiplexerKind>("tmux"), MultiplexerKind::tmux);
  EXPECT_EQ(enumFromRaw<MultiplexerKind>("herdr"), MultiplexerKind::herdr);
  // The raw name is case-sensitive, unlike the match on process names in discovery.
  EXPECT_EQ(enumFromRaw<MultiplexerKind>("Tmux"), std::nullopt);
  EXPECT_EQ(enumFromRaw<MultiplexerKind>("TMUX"), std::nullopt);
  EXPECT_EQ(executableName(MultiplexerKind::tmux), "tmux");
  EXPECT_EQ(executableName(MultiplexerKind::herdr), "herdr");
  const auto kinds = allCases<MultiplexerKind>();
  // The order of the cases is part of the check: herdr comes before tmux.
  EXPECT_EQ(std::vector<MultiplexerKind>(kinds.begin(), kinds.end()),
            (std::vector<MultiplexerKind>{MultiplexerKind::herdr, MultiplexerKind::tmux}));
  EXPECT_EQ(enumFromRaw<HostedAgentState>("idle"), HostedAgentState::idle);
  EXPECT_EQ(enumFromRaw<HostedAgentState>("blocked"), HostedAgentState::blocked);
  EXPECT_EQ(enumFromRaw<HostedAgentState>("Idle"), std::nullopt);
  // A state name that is not known gives no value. It is not turned into the unknown state, which
  // has a raw name of its own.
  EXPECT_EQ(enumFromRaw<HostedAgentState>("done"), std::nullopt);
  EXPECT_EQ(rawValue(HostedAgentState::unknown), "unknown");
}

TEST(MultiplexerVocabulary, ErrorsCompareByCaseAndPayload) {
  // Leaving out the code is the same as passing none, while the status and a code that is present
  // both take part in equality.
  EXPECT_EQ(MultiplexerError::failed(3), MultiplexerError::failed(3, std::nullopt));
  EXPECT_EQ(MultiplexerError::failed(1, "gone"), MultiplexerError::failed(1, "gone"));
  EXPECT_NE(MultiplexerError::failed(1, "gone"), MultiplexerError::failed(1));
  EXPECT_NE(MultiplexerError::failed(1), MultiplexerError::failed(2));
  EXPECT_NE(MultiplexerError::unavailable(), MultiplexerError::unreadable());
  EXPECT_EQ(MultiplexerError::unsafeIdentifier(), MultiplexerError::unsafeIdentifier());
  // A missing code is printed as nil and a present one in quotes, so the two cannot be confused in
  // a log.
  EXPECT_EQ(debugDescription(MultiplexerError::failed(3)), "failed(status: 3, code: nil)");
  EXPECT_EQ(debugDescription(MultiplexerError::failed(1, "pane_not_found")),
            "failed(status: 1, code: \"pane_not_found\")");
  EXPECT_EQ(debugDescription(MultiplexerError::unsupportedKey()), "unsupportedKey");
  EXPECT_EQ(debugDescription(MultiplexerError::unsafeText()), "unsafeText");
  EXPECT_NE(MultiplexerError::unsafeText(), MultiplexerError::unsafeIdentifier());
}

TEST(MultiplexerVocabulary, PanesCompareEveryField) {
  HostedPane pane{.host = "tmux", .kind = MultiplexerKind::tmux, .paneID = "%1"};
  // Fields that are not set stay empty optionals, meaning that the host did not report them.
  EXPECT_EQ(pane.stableID, std::nullopt);
  EXPECT_EQ(pane.foregroundPIDs, std::nullopt);
  HostedPane other = pane;
  EXPECT_EQ(pane, other);
  other.reportedSessionPath = "/x";
  EXPECT_NE(pane, other);
  // Start again from an equal copy, so that the next difference comes from the foreground pids
  // alone.
  other = pane;
  // An empty list says that no process is in front, which must not equal a list that was not
  // reported.
  other.foregroundPIDs = std::vector<int32_t>{};
  EXPECT_NE(pane, other);
}

}  // namespace multiplexerVocabularyTests
}  // namespace
}  // namespace vessamire
