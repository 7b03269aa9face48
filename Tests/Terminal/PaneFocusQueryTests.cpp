// Pane focus listings read from tmux's and Herdr's answers, and the command
// lines that ask for them.
#include "Terminal/PaneFocusQuery.h"

#include <gtest/gtest.h>

#include "FakeHerdr.h"
#include "RecordingCommandRunner.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace paneFocusQueryTests {

using Entry = PaneFocusListing::Entry;
using Panes = std::map<std::string, Entry>;
using testing::RecordedCommand;
using testing::RecordingCommandRunner;

// Without a second argument the clients are unknown. An empty list written as {{}} means instead
// that the clients were listed and none shows the pane's session.
Entry entry(PaneFocus focus, std::optional<std::vector<int32_t>> clients = std::nullopt) { return {focus, clients}; }

// One pair of tmux answers and the panes expected from it. Absent clients stand for a listing that
// failed, an empty text for one that succeeded with no lines.
struct TmuxCase {
  std::string name;
  std::string panes;
  std::optional<std::string> clients;
  Panes expected;
};

TEST(PaneFocusQuery, TmuxFocusFromFlagsAndClients) {
  using enum PaneFocus;
  // The columns of a pane line are pane id, pane active, window active, window zoomed, session id
  // and number of attached clients. A pane is active if both active flags are 1 and visible if
  // only its window is active, unless the window is zoomed, which hides the others. When clients
  // were listed they decide whether the session is shown: %6 claims one attached client, but no
  // client line names $1, so it is hidden. Among the client lines, 99999999999 is dropped because
  // it does not fit 32 bits, while +13 is read as 13.
  const std::vector<TmuxCase> cases{
      {"two panes of the shown window, one in another window",
       "%1\t1\t1\t0\t$0\t1\n%2\t0\t1\t0\t$0\t1\n%3\t1\t0\t0\t$0\t1\n",
       "4242\t$0\n",
       {{"%1", entry(active, {{4242}})}, {"%2", entry(visible, {{4242}})}, {"%3", entry(hidden, {{4242}})}}},
      {"zoomed to the active pane",
       "%1\t1\t1\t1\t$0\t1\n%2\t0\t1\t1\t$0\t1\n",
       "4242\t$0\n",
       {{"%1", entry(active, {{4242}})}, {"%2", entry(hidden, {{4242}})}}},
      {"detached session, whatever its flags",
       "%5\t1\t1\t0\t$1\t0\n%6\t0\t1\t0\t$1\t1\n",
       "4242\t$0\n",
       {{"%5", entry(hidden, {{}})}, {"%6", entry(hidden, {{}})}}},
      {"two clients on one session, odd client lines ignored",
       "%1\t1\t1\t0\t$0\t2\n",
       "11\t$0\nabc\t$0\n12\t$0\textra\n\t$0\n99999999999\t$0\n+13\t$0\n-1\t$0\n",
       {{"%1", entry(active, {{11, 13, -1}})}}},
      {"no client listing: session_attached decides",
       "%1\t1\t1\t0\t$0\t0\n%2\t1\t1\t0\t$1\t1\n%3\t0\t1\t0\t$2\t3\n%4\t1\t1\t0\t$3\t\n%5\t1\t1\t0\t$4\tx\n%6\t0\t0\t0\t$1\t1\n",
       std::nullopt,
       {{"%1", entry(hidden)}, {"%2", entry(active)}, {"%3", entry(visible)}, {"%4", entry(hidden)},
        {"%5", entry(hidden)}, {"%6", entry(hidden)}}},
      {"malformed lines skipped",
       "%1\t1\t1\t0\t$0\n1\t1\t1\t0\t$0\t1\n%2\t1\t1\t0\t$0\t1\textra\n\n%3\t1\t1\t0\t$0\t1",
       "7\t$0",
       {{"%3", entry(active, {{7}})}}},
      {"flags compare as the exact text 1",
       "%1\t01\t1\t0\t$0\t1\n%2\t1\t 1\t0\t$0\t1\n%3\t0\t1\ttrue\t$0\t1\n",
       "7\t$0\n",
       {{"%1", entry(visible, {{7}})}, {"%2", entry(hidden, {{7}})}, {"%3", entry(visible, {{7}})}}},
      {"empty listings", "", "", {}},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> clients = c.clients ? std::optional<std::string_view>(*c.clients) : std::nullopt;
    // The whole map is compared, so a malformed line that slipped in as an extra pane would fail
    // the case too.
    EXPECT_EQ(PaneFocusQuery::tmuxListing(c.panes, clients).panes, c.expected) << c.name;
  }
}

// A window linked into two sessions is listed under each. The pane keeps
// the best focus it has in any of them, whichever tmux lists last.
TEST(PaneFocusQuery, ALinkedWindowKeepsItsBestFocus) {
  using enum PaneFocus;
  // The same pane as three sessions see it: shown by an attached one, in a session nobody is
  // attached to, and in a window that is not the current one of an attached session.
  const std::string shown = "%7\t1\t1\t0\t$0\t1\n";
  const std::string unshown = "%7\t1\t1\t0\t$1\t0\n";
  const std::string elsewhere = "%7\t1\t0\t0\t$2\t1\n";
  const std::string clients = "10\t$0\n20\t$2\n";
  EXPECT_EQ(PaneFocusQuery::tmuxListing(shown + unshown, std::string_view(clients)).panes,
            (Panes{{"%7", entry(active, {{10}})}}));
  // The best line comes last here. Client 20 belongs to the session that hides the pane, so it
  // must not be carried over into the active entry.
  EXPECT_EQ(PaneFocusQuery::tmuxListing(unshown + elsewhere + shown, std::string_view(clients)).panes,
            (Panes{{"%7", entry(active, {{10}})}}));
  // Both lines are hidden, so neither outranks the other and the one client known for them, 20, is
  // kept.
  EXPECT_EQ(PaneFocusQuery::tmuxListing(elsewhere + unshown, std::string_view(clients)).panes,
            (Panes{{"%7", entry(hidden, {{20}})}}));
  EXPECT_EQ(PaneFocusQuery::tmuxListing(shown + unshown, std::nullopt).panes, (Panes{{"%7", entry(active)}}));
  // Shown active in two sessions: the clients of both, each once.
  const std::string both = "%7\t1\t1\t0\t$0\t1\n%7\t1\t1\t0\t$3\t1\n";
  // Client 10 is listed on both sessions and 30 on the second, so joining the lists gives 10 and
  // 30 without a repeat.
  EXPECT_EQ(PaneFocusQuery::tmuxListing(both, std::string_view("10\t$0\n30\t$3\n10\t$3\n")).panes,
            (Panes{{"%7", entry(active, {{10, 30}})}}));
}

TEST(PaneFocusQuery, TmuxRunsPanesThenClientsOnTheServer) {
  auto runner = std::make_shared<RecordingCommandRunner>();
  // The recorded answers are used in order: the first goes to the pane listing, the second to the
  // client listing.
  runner->answers = {CommandOutput{0, "%1\t1\t1\t0\t$0\t1\n"}, CommandOutput{0, "77\t$0\n"}};
  const auto listing = PaneFocusQuery::tmux("/usr/bin/tmux", {"-L", "work"}, *runner);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->panes, (Panes{{"%1", entry(PaneFocus::active, {{77}})}}));
  const std::string paneFormat =
      "#{pane_id}\t#{pane_active}\t#{window_active}\t#{window_zoomed_flag}\t#{session_id}\t#{session_attached}";
  EXPECT_EQ(PaneFocusQuery::tmuxPaneFormat, paneFormat);
  EXPECT_EQ(PaneFocusQuery::tmuxClientFormat, "#{client_pid}\t#{session_id}");
  // The socket arguments must come before the subcommand in both calls, because tmux reads them as
  // options of the program; after it they would belong to the subcommand.
  EXPECT_EQ(runner->calls(),
            (std::vector<RecordedCommand>{
                {"/usr/bin/tmux", {"-L", "work", "list-panes", "-a", "-F", paneFormat}},
                {"/usr/bin/tmux", {"-L", "work", "list-clients", "-F", "#{client_pid}\t#{session_id}"}}}));
}

TEST(PaneFocusQuery, TmuxWithoutPanesGivesNoListingAndWithoutClientsReadsAttachment) {
  // The pane listing is essential and the client listing is not. If the first fails, there is no
  // result even when the clients could be read. If the second fails or times out, its output is
  // ignored and the attached count decides, so %1 with count 1 is active and %2 with count 0 is
  // hidden. Success with empty output is an empty listing, not a missing one.
  const std::vector<std::pair<std::vector<RecordingCommandRunner::Answer>, std::optional<PaneFocusListing>>> cases{
      {{CommandOutput{1, ""}, CommandOutput{0, "77\t$0\n"}}, std::nullopt},
      {{CommandFailure::couldNotStart}, std::nullopt},
      {{CommandOutput{0, "%1\t1\t1\t0\t$0\t1\n%2\t1\t1\t0\t$1\t0\n"}, CommandOutput{1, "no server\n"}},
       PaneFocusListing{{{"%1", entry(PaneFocus::active)}, {"%2", entry(PaneFocus::hidden)}}}},
      {{CommandOutput{0, "%1\t1\t1\t0\t$0\t1\n"}, CommandFailure::timedOut},
       PaneFocusListing{{{"%1", entry(PaneFocus::active)}}}},
      {{CommandOutput{0, ""}, CommandOutput{0, ""}}, PaneFocusListing{}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A new runner for each case, so that an answer left unused by a failed first command cannot
    // reach the next case.
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = cases[i].first;
    EXPECT_EQ(PaneFocusQuery::tmux("/usr/bin/tmux", {}, *runner), cases[i].second) << "case " << i;
  }
}

// Wraps pane objects in the envelope of a Herdr answer. An empty argument gives an empty panes
// array.
std::string paneList(const std::string& panes) { return R"({"id":"cli:pane:list","result":{"panes":[)" + panes + "]}}"; }

TEST(PaneFocusQuery, HerdrFocusFromFocusedPaneAndItsTab) {
  using enum PaneFocus;
  // The focused pane is active, and the others in its tab are visible. In the first case p2 and p5
  // share tab w1:t1 with p1, p3 is in another tab, and p4 names no tab and so cannot match. When
  // an id is repeated, the later object counts. At least one pane must carry the focus field,
  // otherwise the answer says nothing about focus and gives no listing, and neither does a field
  // of the wrong type or a pane without an id.
  const std::vector<std::pair<std::string, std::optional<Panes>>> cases{
      {paneList(R"({"pane_id":"w1:p1","tab_id":"w1:t1","focused":true},
                   {"pane_id":"w1:p2","tab_id":"w1:t1","focused":false},
                   {"pane_id":"w1:p3","tab_id":"w1:t2","focused":false},
                   {"pane_id":"w1:p4","focused":false},
                   {"pane_id":"w1:p5","tab_id":"w1:t1"})"),
       Panes{{"w1:p1", entry(active)}, {"w1:p2", entry(visible)}, {"w1:p3", entry(hidden)},
             {"w1:p4", entry(hidden)}, {"w1:p5", entry(visible)}}},
      {paneList(R"({"pane_id":"a","tab_id":"t","focused":false},{"pane_id":"b","tab_id":"t","focused":false})"),
       Panes{{"a", entry(hidden)}, {"b", entry(hidden)}}},
      {paneList(R"({"pane_id":"a","focused":true},{"pane_id":"b","tab_id":"t"})"),
       Panes{{"a", entry(active)}, {"b", entry(hidden)}}},
      {paneList(R"({"pane_id":"a","focused":true,"tab_id":"t"},{"pane_id":"a","focused":false,"tab_id":"u"})"),
       Panes{{"a", entry(hidden)}}},
      {paneList(R"({"pane_id":"a","focused":null,"tab_id":"t","extra":{}},{"pane_id":"b","focused":false})"),
       Panes{{"a", entry(hidden)}, {"b", entry(hidden)}}},
      {paneList(R"({"pane_id":"a","tab_id":"t"},{"pane_id":"b"})"), std::nullopt},
      {paneList(""), std::nullopt},
      {paneList(R"({"pane_id":"a","focused":"yes"})"), std::nullopt},
      {paneList(R"({"pane_id":"a","focused":true,"tab_id":3})"), std::nullopt},
      {paneList(R"({"focused":true})"), std::nullopt},
      {R"({"result":{"panes":{}}})", std::nullopt},
      {R"({"result":[]})", std::nullopt},
      {R"({"error":{"code":"server_not_running"}})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) {
    const auto listing = PaneFocusQuery::herdrListing(answer);
    // Both sides must agree on having a value before either is dereferenced.
    ASSERT_EQ(listing.has_value(), expected.has_value()) << answer;
    if (listing) {
      EXPECT_EQ(listing->panes, *expected) << answer;
    }
  }
}

TEST(PaneFocusQuery, HerdrAsksForThePaneList) {
  testing::FakeHerdr herdr;
  const ProcessCommandRunner runner(20);
  // One focused pane is enough here, as the reading of the answer is covered above. This test is
  // about the command that is run and its failures.
  herdr.answer("pane-list", paneList(R"({"pane_id":"w1:p1","tab_id":"w1:t1","focused":true})"));
  const auto listing = PaneFocusQuery::herdr(herdr.program(), runner);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->panes, (Panes{{"w1:p1", entry(PaneFocus::active)}}));
  // Checked before the failing answers below, which add more calls.
  EXPECT_EQ(herdr.calls(), (std::vector<std::vector<std::string>>{{"pane", "list"}}));

  herdr.answer("pane-list", R"({"error":{"code":"server_not_running"}})", 1);
  EXPECT_EQ(PaneFocusQuery::herdr(herdr.program(), runner), std::nullopt);
  // A program that does not exist gives the same empty result as a server that reports an error,
  // so a caller cannot tell the two apart.
  EXPECT_EQ(PaneFocusQuery::herdr(herdr.directory() / "missing", runner), std::nullopt);
}

}  // namespace paneFocusQueryTests
}  // namespace
}  // namespace vessamire
