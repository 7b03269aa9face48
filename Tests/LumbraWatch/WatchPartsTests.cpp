// The pieces of lumbra-watch that need no terminal: keys read from raw
// bytes, the choices a permission prompt offers, the lines a prompt shows,
// the table's wrapped sentences and the demo's caption, and the JSON lines
// written as sessions come and go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Keys.h"
#include "PromptDesk.h"
#include "SessionEvents.h"
#include "TableView.h"
#include "SelfCommand.h"
#include "WrappedText.h"
#include "Demo/DemoCaption.h"
#include "Foundation/TerminalText.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchPartsTests {

// The whole byte string goes to `keys` in one call and the whole vector is compared, so a key too
// many fails as surely as a missing one. Two cases mark a boundary: a lone ESC byte is the Escape
// key, while ESC followed by "[" and nothing more yields no key at all, not an Escape and a "[".
TEST(WatchKeys, ReadsKeysFromRawBytes) {
  using Kind = Key::Kind;
  // A hex escape in a C++ literal swallows every hex digit that follows it. "\x1b[A" is fine
  // because "[" ends the escape, but a letter from a to f or a digit put straight after `\x1b`
  // would become part of the number; split the literal in two there.
  const struct {
    // Built from a plain literal, so a zero byte would end the string early; a case for one needs
    // an explicit length.
    std::string bytes;
    std::vector<Key> expected;
  } cases[] = {
      {"y", {{Kind::character, "y"}}},
      {"\x1b", {{Kind::escape, ""}}},
      {"\x1b[A\x1b[B", {{Kind::up, ""}, {Kind::down, ""}}},
      {"\x1bOA", {{Kind::up, ""}}},
      {"\x1b[15~q", {{Kind::character, "q"}}},  // a function key is skipped whole
      {"\r\n", {{Kind::enter, ""}, {Kind::enter, ""}}},
      {"a\x7f\x08", {{Kind::character, "a"}, {Kind::backspace, ""}, {Kind::backspace, ""}}},
      {"\x01\x02z", {{Kind::character, "z"}}},
      {"é", {{Kind::character, "é"}}},
      {"\xff", {{Kind::character, "\xEF\xBF\xBD"}}},
      {"\x1b[", {}},
  };
  // PrintToString escapes control bytes, so a failure names its case without sending raw sequences
  // to the terminal the tests run in.
  for (const auto& c : cases) EXPECT_EQ(keys(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
}

// Pastes its arguments into the JSON as they are, with no escaping: `input` must be a complete
// JSON value, and `rest` is either empty or starts with a comma, because it lands right after that
// value and before the closing brace. With `bash` and `suggestions` the end reads
// `"tool_input":{...},"permission_suggestions":[...]}`.
std::string request(const std::string& tool, const std::string& input, const std::string& rest = "") {
  return R"({"session_id":"s1","transcript_path":"/nowhere/s1.jsonl","cwd":"/home/u/shop","hook_event_name":"PermissionRequest","tool_name":")" +
         tool + R"(","tool_input":)" + input + rest + "}";
}
// The leading comma is needed, since `request` appends this straight after the tool's input. The
// rule inside is what the key line later words as "always allow Bash(touch:*) in this project".
const std::string suggestions =
    R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"touch:*"}],"behavior":"allow","destination":"localSettings"}])";
const std::string bash = R"({"command":"touch x","description":"Touch x"})";

// The numbers are places in the prompt's own list of options, not fixed codes for the choices.
// With suggestions the three stand at 0, 1 and 2; without them "always" drops out and "deny" moves
// up from 2 to 1. Code that answers a prompt therefore has to ask `option` for the place and can't
// assume one.
TEST(WatchPrompts, OffersTheChoicesTheRequestHas) {
  using Choice = PromptDesk::Choice;
  const struct {
    const char* name;
    std::string line;
    // An empty value means the prompt doesn't offer that choice, which differs from 0, the first
    // option.
    std::optional<long> once, always, deny;
  } cases[] = {
      {"a tool with Claude Code's suggestions", request("Bash", bash, suggestions), 0, 1, 2},
      {"a tool without them", request("Bash", bash), 0, std::nullopt, 1},
      {"a plan", request("ExitPlanMode", R"({"plan":"1. Do it"})"), 0, std::nullopt, 1},
      {"a question is answered by its options",
       request("AskUserQuestion",
               R"({"questions":[{"question":"Which?","header":"Pick","options":[{"label":"A","description":"a"},{"label":"B","description":"b"}],"multiSelect":false}]})"),
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto prompt = PermissionPrompt::make(c.line, 0);
    // The optional is dereferenced below, so an empty one has to stop here. ASSERT leaves the
    // whole test, not just this round of the loop, so later cases don't run after such a failure.
    ASSERT_TRUE(prompt.has_value()) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::allowOnce), c.once) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::allowAlways), c.always) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::deny), c.deny) << c.name;
  }
}

TEST(WatchPrompts, ShowsWhoAsksWhatAndTheKeys) {
  const auto tool = PermissionPrompt::make(request("Bash", R"({"command":"rm -rf build\u001b]0;pwned\u0007","description":"Clean"})", suggestions), 0);
  ASSERT_TRUE(tool.has_value());
  // The 2 is the number of further prompts, shown in the first line, and 80 the width. The key
  // line expected below is 98 columns long and still one entry: `promptLines` doesn't wrap it to
  // the width.
  const auto lines = TableView::promptLines(*tool, "Claude Code in shop", 2, 80);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Claude Code in shop asks (2 more waiting)");
  // Only the absence of ESC and the presence of the command are checked, which leaves the rest of
  // the middle line's wording free to change.
  EXPECT_EQ(lines[1].find('\x1b'), std::string::npos);
  EXPECT_NE(lines[1].find("rm -rf build"), std::string::npos);
  EXPECT_EQ(lines[2], "[y] Yes  [a] Yes, and always allow Bash(touch:*) in this project  [n] No  [Esc] ask in Claude Code");

  // A plan has no "always" choice, so its key line has no [a], and its labels differ from a
  // tool's. The plan's own line breaks make the body longer than one line; the test asks for at
  // least four lines and pins just the last, where the keys stand.
  const auto plan = PermissionPrompt::make(request("ExitPlanMode", R"({"plan":"# Plan\n1. Read\n2. Write"})"), 0);
  ASSERT_TRUE(plan.has_value());
  const auto planLines = TableView::promptLines(*plan, "Claude Code", 0, 80);
  ASSERT_GE(planLines.size(), 4u);
  EXPECT_EQ(planLines.back(), "[y] Yes, start  [n] No, keep planning  [Esc] ask in Claude Code");
}

// The "a" key says what Claude Code's suggestions grant, made safe to show;
// suggestions it cannot tell keep the option's own label.
TEST(WatchPrompts, TheKeyLineTellsWhatAlwaysGrants) {
  // The three cases go from a mode change, to a rule whose text holds a terminal sequence, to a
  // type the wording code doesn't know. In the second, `ln -sf a b` keeps its spaces while the
  // sequence after it vanishes with its payload "x", so the closing bracket follows the "b"
  // directly.
  const struct {
    const char* name;
    std::string suggestions;
    std::string keys;
  } cases[] = {
      {"every edit of the session", R"(,"permission_suggestions":[{"type":"setMode","mode":"acceptEdits","destination":"session"}])",
       "[y] Yes  [a] Yes, and allow all edits during this session  [n] No  [Esc] ask in Claude Code"},
      {"an agent's text with a sequence",
       R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ln -sf a b\u001b]0;x\u0007"}],"behavior":"allow","destination":"localSettings"}])",
       "[y] Yes  [a] Yes, and always allow Bash(ln -sf a b) in this project  [n] No  [Esc] ask in Claude Code"},
      {"a suggestion it cannot tell", R"(,"permission_suggestions":[{"type":"grantEverything"}])",
       "[y] Yes  [a] Yes, and don't ask again  [n] No  [Esc] ask in Claude Code"},
  };
  for (const auto& c : cases) {
    // The tool and its input are the same in each case, so a difference in the key line can come
    // from the suggestions alone.
    const auto prompt = PermissionPrompt::make(request("Bash", bash, c.suggestions), 0);
    ASSERT_TRUE(prompt.has_value()) << c.name;
    EXPECT_EQ(TableView::promptLines(*prompt, "Claude Code", 0, 80).back(), c.keys) << c.name;
  }
}

// The kind is Codex whatever the id says, so a test that needs another agent has to set it
// afterwards. Both times are 100, the same number the tests give the panel and the frame as their
// time, so no age comes into play.
AgentSession session(const std::string& id, SessionStatus status) {
  AgentSession value;
  value.id = id;
  value.kind = AgentKind::codex;
  value.status = status;
  value.startedAt = 100;
  value.lastActivityAt = 100;
  return value;
}

// The visible text of a frame, its lines joined.
std::string frameText(TableView& view, const std::vector<AgentSession>& sessions) {
  // Takes the view by reference because drawing is more than reading: an alert that a frame finds
  // outdated is dropped from the view itself. Calls on one view therefore depend on their order.
  std::string text;
  for (const auto& line : view.lines(AgentPanelModel(sessions, 100), {}, 100, {100, 20})) text += line + "\n";
  return text;
}

// An alert stays while its session shows what it announced, then leaves;
// a plain line (a refusal) stays until later lines push it out.
TEST(WatchTable, AnAlertLeavesOnceItsSessionNoLongerShowsWhatItAnnounced) {
  // `announced` has to be the status that fits the reason: waiting for a question, idle for a
  // finished turn. Otherwise the alert would already be gone in the first frame and the later
  // checks would show nothing. `after` is a status that no longer fits.
  const struct {
    const char* name;
    AttentionNotice::Reason reason;
    SessionStatus announced, after;
  } cases[] = {
      {"a question answered", attentionReason::Question{"Ship it?"}, SessionStatus::waitingForUser,
       SessionStatus::working},
      {"a question the session stopped asking", attentionReason::Question{"Ship it?"}, SessionStatus::waitingForUser,
       SessionStatus::idle},
      {"a finished turn followed by the next prompt", attentionReason::TurnFinished{}, SessionStatus::idle,
       SessionStatus::working},
  };
  for (const auto& c : cases) {
    TableView view;
    const AttentionNotice notice{"codex:a:1", "codex:a", AgentKind::codex, "shop", c.reason, 100};
    // Put together as the table shows it, title and body with a colon between, such as "Codex
    // needs you: shop: Ship it?".
    const std::string alert = notice.title() + ": " + notice.body();
    view.notice(notice);
    // A plain string takes the other overload and belongs to no session, so it has to outlive the
    // alert in the second frame.
    view.notice("Something else is in front of the agent in its terminal. Answer there.");
    // This session waits in every frame. It shows that the alert of codex:a goes by the status of
    // its own session and not by whether somebody is waiting.
    const auto other = session("codex:b", SessionStatus::waitingForUser);
    // The three frames must come in this order. The first proves that the alert was there, the
    // second that the changed status removes it; the third goes back to the announced status and
    // would show the alert again if the second frame had only hidden it.
    EXPECT_NE(frameText(view, {session("codex:a", c.announced), other}).find(alert), std::string::npos) << c.name;
    const std::string after = frameText(view, {session("codex:a", c.after), other});
    EXPECT_EQ(after.find(alert), std::string::npos) << c.name;
    EXPECT_NE(after.find("Something else is in front"), std::string::npos) << c.name;
    // Gone for good, even when the session shows the same status again.
    EXPECT_EQ(frameText(view, {session("codex:a", c.announced), other}).find(alert), std::string::npos) << c.name;
  }
  // A session no longer shown takes its alert along.
  TableView view;
  // The very first frame already lacks the session, so the alert goes without having been drawn
  // once.
  view.notice(AttentionNotice{"codex:a:1", "codex:a", AgentKind::codex, "shop", attentionReason::Question{}, 100});
  EXPECT_EQ(frameText(view, {}).find("Codex needs you"), std::string::npos);
}

// Moves the selection down to the row of `id`, as the user does with ↓.
void selectRow(TableView& view, const AgentPanelModel& panel, const std::string& id) {
  // Bounded by the number of rows, so an id the panel doesn't have ends the loop instead of
  // hanging the test; the selection then stays wherever the last step left it. Inside the loop
  // there is at least one row, which is why the selected row is dereferenced without a check.
  for (size_t i = 0; i < panel.rows.size(); ++i) {
    view.select(+1, panel);
    if (view.selected(panel)->id == id) return;
  }
}

// Keys that need a session act on the selected row, else on the only
// waiting one, which becomes the selection.
TEST(WatchTable, TheTargetIsTheSelectionElseTheOnlyWaitingSession) {
  const auto waiting = [](const std::string& id) { return session(id, SessionStatus::waitingForUser); };
  const auto working = [](const std::string& id) { return session(id, SessionStatus::working); };
  // The cases separate three situations: exactly one session waits, so it is taken unasked;
  // several or none wait, so there is no target; a row is selected, so it wins, even a working one
  // next to a session that waits.
  const struct {
    const char* name;
    std::vector<AgentSession> sessions;
    std::optional<std::string> selected;  // before the key
    std::optional<std::string> target;
  } cases[] = {
      {"one waiting among working ones", {working("codex:a"), waiting("codex:b"), working("codex:c")}, std::nullopt,
       "codex:b"},
      {"two waiting", {waiting("codex:a"), waiting("codex:b")}, std::nullopt, std::nullopt},
      {"none waiting", {working("codex:a"), working("codex:b")}, std::nullopt, std::nullopt},
      {"no rows", {}, std::nullopt, std::nullopt},
      {"a working row selected beside the waiting one", {working("codex:a"), waiting("codex:b")}, "codex:a",
       "codex:a"},
      {"one of two waiting selected", {waiting("codex:a"), waiting("codex:b")}, "codex:b", "codex:b"},
  };
  for (const auto& c : cases) {
    const AgentPanelModel panel(c.sessions, 100);
    TableView view;
    if (c.selected) selectRow(view, panel, *c.selected);
    // Read before `choose`, which changes the selection; asked afterwards, `target` would merely
    // report the row just chosen.
    const auto* target = view.target(panel);
    EXPECT_EQ(target ? std::optional(target->id) : std::nullopt, c.target) << c.name;
    // Compares addresses, so `choose` has to return the very row `target` found, or null when
    // there is none. The panel must stay alive and unchanged while these pointers are in use.
    EXPECT_EQ(view.choose(panel), target) << c.name;
    const auto* selected = view.selected(panel);
    // After `choose` the selection equals the target in each case. Where there was no target,
    // nothing gets selected, so a key pressed in vain doesn't move the user to some row.
    EXPECT_EQ(selected ? std::optional(selected->id) : std::nullopt, c.target) << c.name;
  }
}

// The detail is derived from the title, so expected lines can be worked out by eye: "Busy Hands"
// gives "Busy Hands detail". Only the size decides below whether moments are folded together.
AchievementMoment earnedMoment(const std::string& id, const std::string& title, AchievementMoment::Size size) {
  return AchievementMoment{id, title, title + " detail", size, {"lantern"}, 100, false};
}

// What the game earned: a line each under the table, small ones folded as
// the moments' queue folds them; the offerings placed share one line.
TEST(WatchTable, ShowsWhatTheGameEarned) {
  // The two small moments are spread over two steps, as are the two offerings. That makes the test
  // cover folding across steps: folded step by step, they would come out as separate lines.
  HostPass::GameStep first{"a1", {}, {}};
  first.unlocked.moments = {earnedMoment("first-light", "First Light", AchievementMoment::Size::big),
                            earnedMoment("busy-hands", "Busy Hands", AchievementMoment::Size::small)};
  HostPass::GameStep second{"a2", {}, {}};
  second.unlocked.moments = {earnedMoment("warming-up", "Warming Up", AchievementMoment::Size::small)};
  first.offerings = {Offering{"offering-1", Offering::Kind::paper, "Paper Offering", 100, 30, 0}};
  second.offerings = {Offering{"offering-2", Offering::Kind::wooden, "Wooden Offering", 100, 30, 0}};
  TableView view;
  view.earned({first, second});
  // No sessions and no prompts, so what the game earned shows even under an empty table.
  const auto lines = view.lines(AgentPanelModel({}, 100), {}, 100, {100, 20});
  std::vector<std::string> shown;
  for (const auto& line : lines) {
    // Frame lines are padded with spaces up to the width; cutting after the last other character
    // lets them be compared with short strings. The filter keeps the lines about moments and
    // offerings and ignores the header and key help.
    const auto end = line.find_last_not_of(' ');
    if (line.starts_with("Earned ") || line.find("placed") != std::string::npos) shown.push_back(line.substr(0, end + 1));
  }
  // The order is pinned too: the big moment on its own, then the two small ones joined by "and"
  // with their details split by a semicolon, and the offerings last, although the first of them
  // came with the first step.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Earned First Light · First Light detail",
                       "Earned Busy Hands and Warming Up · Busy Hands detail; Warming Up detail",
                       "Paper Offering and Wooden Offering placed in the room",
                   }));
}

TEST(WatchEvents, MomentLinesNameWhatWasEarned) {
  AchievementMoment moment = earnedMoment("ship-it", "Ship It", AchievementMoment::Size::big);
  // The title is plain and the detail carries a clear-screen sequence, since the detail is where
  // text from outside, here a project's name, ends up.
  moment.detail = "Your first push, to shop\x1b[2J from Claude Code";
  // `json::parse` returns an optional and is checked before use; `Json::parse` below gives the
  // value itself. Comparing parsed values shows that the sequence survives as data, while the
  // later search of the raw line shows that it is written there only in escaped form.
  const auto achievement = json::parse(SessionEvents::momentLine(moment));
  ASSERT_TRUE(achievement.has_value());
  EXPECT_EQ(*achievement, Json::parse(R"({"kind":"moment","achievement":"ship-it","title":"Ship It",)"
                                      R"("detail":"Your first push, to shop\u001b[2J from Claude Code",)"
                                      R"("pieceIDs":["lantern"],"earnedAt":100,"whileYouWereAway":false})"));
  EXPECT_EQ(SessionEvents::momentLine(moment).find('\x1b'), std::string::npos);
  // Compared as text, which also fixes the order of the fields and the way 50.5 is written. The
  // kind of the offering appears as "grade", and its last two values stay out of the line.
  EXPECT_EQ(SessionEvents::offeringLine(Offering{"offering-2", Offering::Kind::jade, "Jade Offering", 50.5, 30, 0}),
            R"({"kind":"moment","offering":"offering-2","title":"Jade Offering","grade":"jade","earnedAt":50.5})");
}

// One `SessionEvents` serves the whole test because it remembers what it last reported: each
// `update` takes the complete list of sessions and returns only the lines for what differs from
// the list before. The calls can't be reordered or moved to separate objects.
TEST(WatchEvents, WritesASessionWhenItAppearsOrChangesAndSaysWhenItIsGone) {
  SessionEvents events;
  const auto appeared = events.update({session("codex:a", SessionStatus::working)});
  ASSERT_EQ(appeared.size(), 1u);
  // `rfind` with position 0 can match only at the start, so this is a test for a prefix. It pins
  // the outer shape of the line and leaves the session's other fields open.
  EXPECT_EQ(appeared[0].rfind(R"({"kind":"session","session":{)", 0), 0u);
  const auto parsed = json::parse(appeared[0]);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["session"]["status"], "working");

  // The session is built anew with equal values, so staying silent requires a comparison by
  // content, not by identity.
  EXPECT_TRUE(events.update({session("codex:a", SessionStatus::working)}).empty());
  const auto changed = events.update({session("codex:a", SessionStatus::waitingForUser)});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ((*json::parse(changed[0]))["session"]["status"], "waitingForUser");

  // An empty list is a real report, that no session is left, and not a missing one. The session is
  // named once as gone; the same empty list again gives nothing, as it has been forgotten by then.
  EXPECT_EQ(events.update({}), std::vector<std::string>{R"({"kind":"gone","id":"codex:a"})"});
  EXPECT_TRUE(events.update({}).empty());
}

TEST(WatchEvents, NoticeLineEscapesWhatAnAgentWrote) {
  // The question holds both an ESC sequence and a bare BEL byte. Either one written raw would act
  // on a terminal that shows the output, so both are searched for in the line.
  AttentionNotice notice{"codex:a:1", "codex:a", AgentKind::codex, "shop",
                         attentionReason::Question{"Push?\x1b[2J\x07"}, 0};
  const std::string line = SessionEvents::noticeLine(notice);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\x07'), std::string::npos);
  const auto parsed = json::parse(line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["kind"], "notice");
  EXPECT_EQ((*parsed)["sessionID"], "codex:a");
  EXPECT_EQ((*parsed)["title"], "Codex needs you");
  // Fixes the order of the leading fields, which the parsed checks above can't see.
  EXPECT_EQ(line.rfind(R"({"kind":"notice","sessionID":"codex:a","title":"Codex needs you","body":)", 0), 0u);
}

// Works on its own copy, so the caller's lines keep their padding for width checks. For a line of
// spaces only, `find_last_not_of` returns npos, and adding 1 wraps it round to 0, so the line
// becomes empty as intended.
std::vector<std::string> trimmed(std::vector<std::string> lines) {
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// The alert of session "codex:<name>" in project <name>: a question, or a
// finished turn.
AttentionNotice alertOf(const std::string& name, bool question = true) {
  // One name feeds every part that varies: `alertOf("a")` belongs to session "codex:a" and shows
  // as "Codex needs you: a: Ship a?". Two alerts made from one name share their session, which the
  // case about replacing an alert relies on.
  AttentionNotice::Reason reason = attentionReason::TurnFinished{};
  if (question) reason = attentionReason::Question{"Ship " + name + "?"};
  return AttentionNotice{"codex:" + name + ":1", "codex:" + name, AgentKind::codex, name, reason, 100};
}

// The alerts stay under the table while their sessions wait, whatever other
// lines come; those share the room left, the oldest leaving first, and a
// line said again is counted rather than repeated. A screen too short for
// every alert says how many more sessions wait.
TEST(WatchTable, AlertsStayWhileOtherLinesShareTheRoomLeft) {
  // Each of these is a plain line to the view; what it says about Codex or a session gives it no
  // tie to one.
  const std::string sent = "Sent to Codex in a (tmux).";
  const std::string select(TableView::selectFirst);
  const std::string refused = "Codex in b: The agent is not waiting for an answer";
  const std::string earned = "Earned Ship It · Your first push";
  // On 24 rows the limit isn't the screen: a header, six rows, two alerts, four other lines and
  // the key help would take 14. Still only three other lines remain, and `earned`, the oldest,
  // goes. Counting joins neighbours alone: sent, sent, refused, sent gives "(×2)", the refusal and
  // a new single line.
  const struct {
    const char* name;
    std::function<void(TableView&)> said;  // in this order
    // The short heights can be worked out from the end. With 7, three notices and the key help
    // leave 3 lines for the table. With 6, two alerts, the count and the key help leave 2, and the
    // count says 3 because five alerts less the two shown remain. With 4, no alert fits beside the
    // count, so it covers all three.
    int rows;                              // of a terminal 100 columns wide
    std::vector<std::string> notices;      // the lines between the table's rows and the key help
  } cases[] = {
      {"two alerts and three refusals",
       [&](TableView& view) {
         view.notice(alertOf("a"));
         view.notice(alertOf("b"));
         for (const auto& line : {select, refused, select}) view.notice(line);
       },
       24,
       {"Codex needs you: a: Ship a?", "Codex needs you: b: Ship b?", select, refused, select}},
      {"other lines after and between the alerts",
       [&](TableView& view) {
         view.notice(earned);
         view.notice(alertOf("a"));
         view.notice(sent);
         view.notice(alertOf("b"));
         view.notice(refused);
         view.notice(select);
       },
       24,
       {"Codex needs you: a: Ship a?", "Codex needs you: b: Ship b?", sent, refused, select}},
      {"a confirmation repeated",
       [&](TableView& view) {
         view.notice(alertOf("a"));
         for (int digit = 0; digit < 3; ++digit) view.notice(sent);
         view.notice(alertOf("b"));
       },
       24,
       {"Codex needs you: a: Ship a?", "Codex needs you: b: Ship b?", sent + " (×3)"}},
      {"a line again after another",
       [&](TableView& view) {
         for (const auto& line : {sent, sent, refused, sent}) view.notice(line);
       },
       24,
       {sent + " (×2)", refused, sent}},
      {"a refusal shown once however often",
       [&](TableView& view) {
         for (int pressed = 0; pressed < 3; ++pressed) view.noticeOnce(refused);
       },
       24,
       {refused}},
      {"a short screen: a row keeps its line, the other lines give way, oldest first",
       [&](TableView& view) {
         view.notice(alertOf("a"));
         view.notice(alertOf("b"));
         for (const auto& line : {earned, sent, refused}) view.notice(line);
       },
       7,
       {"Codex needs you: a: Ship a?", "Codex needs you: b: Ship b?", refused}},
      {"more alerts than the screen holds",
       [&](TableView& view) {
         for (const char* name : {"a", "b", "c", "d", "e"}) view.notice(alertOf(name));
         view.notice(sent);
       },
       6,
       {"Codex needs you: a: Ship a?", "Codex needs you: b: Ship b?", "3 more sessions wait for you."}},
      {"room for the count alone",
       [&](TableView& view) {
         for (const char* name : {"a", "b", "c"}) view.notice(alertOf(name));
       },
       4,
       {"3 more sessions wait for you."}},
      {"a question's alert stands above a finished turn's",
       [&](TableView& view) {
         view.notice(alertOf("f", false));
         view.notice(alertOf("a"));
         view.notice(sent);
       },
       24,
       {"Codex needs you: a: Ship a?", "Codex finished: f: Ready for your next prompt", sent}},
      {"a session's new alert in place of its earlier one",
       [&](TableView& view) {
         view.notice(alertOf("a"));
         view.notice(alertOf("b"));
         auto again = alertOf("a");
         again.reason = attentionReason::Question{"Ship a now?"};
         view.notice(again);
       },
       24,
       {"Codex needs you: b: Ship b?", "Codex needs you: a: Ship a now?"}},
  };
  // The statuses keep the alerts alive: a to e wait, as a question's alert requires, and f is
  // idle, as a finished turn's does. A session with another status, or missing here, would lose
  // its alert in the frame before it could be compared.
  std::vector<AgentSession> sessions;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    sessions.push_back(session("codex:" + std::string(name), SessionStatus::waitingForUser));
  }
  sessions.push_back(session("codex:f", SessionStatus::idle));
  // With several waiting and none selected, the key help is one line.
  const std::string keys = "[q] quit  [↑↓] select  [Enter] go to the session";
  for (const auto& c : cases) {
    TableView view;
    // The lines are given to the view before its only frame, so the expected result is what one
    // drawing makes of the whole sequence.
    c.said(view);
    const auto lines = trimmed(view.lines(AgentPanelModel(sessions, 100), {}, 100, {100, c.rows}));
    ASSERT_LE(lines.size(), static_cast<size_t>(c.rows)) << c.name;
    // Guards the arithmetic below: with at least two lines more than the notices, both the start
    // of the tail and the line above it lie inside the vector.
    ASSERT_GT(lines.size(), c.notices.size() + 1) << c.name << ": " << ::testing::PrintToString(lines);
    // The notices and the one line of key help, counted from the end, so the test needn't know how
    // many table rows the height left.
    std::vector<std::string> tail(lines.end() - static_cast<long>(c.notices.size()) - 1, lines.end());
    std::vector<std::string> expected = c.notices;
    expected.push_back(keys);
    EXPECT_EQ(tail, expected) << c.name << ": " << ::testing::PrintToString(lines);
    // Above them the table: its last row, "+N more" or its header.
    const std::string& above = lines[lines.size() - c.notices.size() - 2];
    // The line directly above must belong to the table. Otherwise a surplus notice could stand
    // there unseen, since the tail alone wouldn't show it.
    EXPECT_TRUE(above.starts_with("+") || above.find("waiting for you") != std::string::npos ||
                above.find("idle") != std::string::npos || above.starts_with("AGENT"))
        << c.name << ": " << ::testing::PrintToString(lines);
  }
}

// Sentences break between words; a command between backticks is one piece
// that goes whole to a line of its own; only a piece wider than a line is
// cut; continuation lines are indented under the lead.
TEST(WrappedText, BreaksBetweenWordsAndNeverInsideACommand) {
  // The comma right after the closing backtick stays with the command, so no line can start with
  // it; the backticks themselves go, and two spaces separate like one. A backtick that is never
  // closed, as below, takes the rest of the text as one piece.
  EXPECT_EQ(WrappedText::pieces("Run `lumbra-watch hooks install claude`, then `claude`.  Done"),
            (std::vector<std::string>{"Run", "lumbra-watch hooks install claude,", "then", "claude.", "Done"}));
  EXPECT_EQ(WrappedText::pieces("an `unclosed command"), (std::vector<std::string>{"an", "unclosed command"}));
  EXPECT_TRUE(WrappedText::pieces("   ").empty());

  const struct {
    std::string lead;
    std::string text;
    // The width includes the lead. At 9, "one two" takes 7 and fits, but "three four" would take
    // 10 and is split. At 50, the lead of 9 and the sentence take 42, so the command of 32 moves
    // down, indented by 9. At 16, a command of 19 is cut to 15 characters and "…".
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", "Short enough.", 20, {"Short enough."}},
      {"", "one two three four", 9, {"one two", "three", "four"}},
      {"  Codex  ", "Not installed. Install them with: `lumbra-watch hooks install codex`", 50,
       {"  Codex  Not installed. Install them with:", "         lumbra-watch hooks install codex"}},
      {"", "Try `lumbra-watch --demo` now", 16, {"Try", "lumbra-watch --…", "now"}},
      {"", "", 10, {""}},
  };
  for (const auto& c : cases) {
    const auto lines = WrappedText::lines(c.lead, c.text, c.width);
    // Checked before trimming: each line is padded to exactly the width, so drawing it covers
    // whatever stood in that place before.
    for (const auto& line : lines) EXPECT_EQ(TerminalText::columns(line), c.width) << line;
    EXPECT_EQ(trimmed(lines), c.lines) << c.text;
  }
  // The last argument replaces the indent of continuation lines. With 0, "b c" takes 3 of the 4
  // columns; indented under the lead of 2 it would need 5 and break once more.
  EXPECT_EQ(trimmed(WrappedText::lines("> ", "a b c", 4, 0)), (std::vector<std::string>{"> a", "b c"}));
  EXPECT_EQ(trimmed(WrappedText::lines("", "a \x1b[2Jb", 10)), (std::vector<std::string>{"a b"}));
  // A width of 0 has no room for even one character, so the result is no lines at all rather than
  // a loop that can't advance.
  EXPECT_TRUE(WrappedText::lines("", "text", 0).empty());
}

// An agent's text is never cut: its own line breaks stay, blank lines
// go, backticks are plain characters, and a word wider than a line is
// broken across lines.
TEST(WrappedText, ShowsAnAgentsTextWholeBetweenItsWords) {
  // Two of the 12 columns go to the lead or its indent, leaving 10. The path is longer than that
  // and is broken into "/home/u/a-", "very-long/" and "path.txt", with no character lost; "first"
  // would make the last piece 14 wide and moves on. A tab counts as a space and `\r\n` as one
  // break. Text of blanks alone gives no line, unlike `lines`, which gives one blank line for an
  // empty text.
  const struct {
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"Run `npm test` now?", 12, {"> Run `npm", "  test` now?"}},
      {"First line\n\nsecond  line", 40, {"> First line", "  second line"}},
      {"See /home/u/a-very-long/path.txt first",
       12,
       {"> See", "  /home/u/a-", "  very-long/", "  path.txt", "  first"}},
      {"Go\x1b]0;x\x07 on?\tYes\r\nor no", 40, {"> Go on? Yes", "  or no"}},
      {" \n ", 40, {}},
  };
  for (const auto& c : cases) {
    const auto lines = WrappedText::whole("> ", c.text, c.width);
    for (const auto& line : lines) EXPECT_EQ(TerminalText::columns(line), c.width) << line;
    EXPECT_EQ(trimmed(lines), c.lines) << c.text;
  }
  EXPECT_TRUE(WrappedText::whole("", "text", 0).empty());
}

// The labels arrive by value and are moved into the options, which get nothing beside their label.
// An empty list of labels makes a part that can be answered only by typing.
AgentQuestion::Part questionPart(std::string header, std::string text, std::vector<std::string> labels) {
  AgentQuestion::Part part{std::move(header), std::move(text), {}, false, true};
  for (auto& label : labels) part.options.push_back({std::move(label), std::nullopt});
  return part;
}

// Sets the waiting status together with the question, because the table takes an unselected
// session as its target only while it waits.
AgentSession asking(const std::string& id, std::vector<AgentQuestion::Part> parts) {
  AgentSession value = session(id, SessionStatus::waitingForUser);
  value.question = AgentQuestion::make(AgentQuestion::Kind::question, std::move(parts));
  return value;
}

// Long enough to need three lines at 80 columns and six at 40. It has to stay above `unitPart`:
// objects at this level are built in the order of their definition, and `unitPart` copies this
// text.
const std::string longQuestion =
    "The forecast shows Fahrenheit while the README and the test say Celsius, so one of them is wrong: which unit "
    "should the forecast show by default when nobody has picked one yet?";
const AgentQuestion::Part unitPart = questionPart("Unit", longQuestion, {"Celsius", "Fahrenheit"});

// Under the table stands the question the keys would answer (that of the
// selected row, else of the one waiting session), whole and wrapped between
// words, each part above its options and all above the key help. A question
// too long for what the table's rows leave is cut at its end with "…",
// the options and the key help staying; nothing an agent wrote reaches the
// lines with its control characters.
TEST(WatchTable, ShowsTheQuestionTheKeysAnswerWholeAboveItsOptions) {
  // Numbers appear only on the options a digit can pick, so the second of two parts has dashes,
  // and a first part without options takes the [1-9] hint away altogether. With two sessions
  // waiting and none selected there is no target: neither a question nor the keys that would
  // answer it are shown.
  const struct {
    const char* name;
    std::vector<AgentSession> sessions;
    std::optional<std::string> selected;
    // The width decides where the key help breaks. With both [1-9] and [t] it needs 82 columns,
    // two more than 80, so [t] moves to a second line; without [1-9] it needs 68 and stays on one.
    // At a height of 10, the header, one row, one line of options and two of keys leave 5 for the
    // question.
    platform::TerminalSize size;
    std::vector<std::string> below;  // every line under the table's rows, trimmed on the right
  } cases[] = {
      {"a long question at 80 columns",
       {asking("codex:a", {unitPart})},
       std::nullopt,
       {80, 24},
       {"  Unit: The forecast shows Fahrenheit while the README and the test say Celsius,",
        "  so one of them is wrong: which unit should the forecast show by default when",
        "  nobody has picked one yet?",
        "  1. Celsius   2. Fahrenheit",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      {"a long question at 40 columns",
       {asking("codex:a", {unitPart})},
       std::nullopt,
       {40, 24},
       {"  Unit: The forecast shows Fahrenheit",
        "  while the README and the test say",
        "  Celsius, so one of them is wrong:",
        "  which unit should the forecast show by",
        "  default when nobody has picked one",
        "  yet?",
        "  1. Celsius   2. Fahrenheit",
        "[q] quit  [↑↓] select",
        "[Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      {"a question of two parts",
       {asking("codex:a",
               {questionPart("Unit", "Which unit should the forecast show by default?", {"Celsius", "Fahrenheit"}),
                questionPart("Days", "How many days should the forecast cover?", {"Three", "Seven"})})},
       std::nullopt,
       {80, 24},
       {"  Unit: Which unit should the forecast show by default?",
        "  1. Celsius   2. Fahrenheit",
        "  Days: How many days should the forecast cover?",
        "  - Three   - Seven",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      {"a question too long for the screen",
       {asking("codex:a", {questionPart("Unit", longQuestion + " " + longQuestion + " " + longQuestion,
                                        {"Celsius", "Fahrenheit"})})},
       std::nullopt,
       {80, 10},
       {"  Unit: The forecast shows Fahrenheit while the README and the test say Celsius,",
        "  so one of them is wrong: which unit should the forecast show by default when",
        "  nobody has picked one yet? The forecast shows Fahrenheit while the README and",
        "  the test say Celsius, so one of them is wrong: which unit should the forecast",
        "  show by default when nobody has picked one yet? The forecast shows Fahrenheit…",
        "  1. Celsius   2. Fahrenheit",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      // Digits only where the part the dialog shows has options to pick.
      {"a question without options",
       {asking("codex:a", {questionPart("", "What should the tagline say?", {})})},
       std::nullopt,
       {80, 24},
       {"  What should the tagline say?",
        "[q] quit  [↑↓] select  [Enter] go to the session  [t] type an answer"}},
      {"a question whose first part has no options",
       {asking("codex:a", {questionPart("Name", "What should the service be called?", {}),
                           questionPart("Unit", "Which unit should it show?", {"Celsius", "Fahrenheit"})})},
       std::nullopt,
       {80, 24},
       {"  Name: What should the service be called?",
        "  Unit: Which unit should it show?",
        "  - Celsius   - Fahrenheit",
        "[q] quit  [↑↓] select  [Enter] go to the session  [t] type an answer"}},
      {"two waiting and none selected",
       {asking("codex:a", {unitPart}), asking("codex:b", {questionPart("", "Ship it?", {"Yes", "No"})})},
       std::nullopt,
       {80, 24},
       {"[q] quit  [↑↓] select  [Enter] go to the session"}},
      {"two waiting and the second selected",
       {asking("codex:a", {unitPart}), asking("codex:b", {questionPart("", "Ship it?", {"Yes", "No"})})},
       "codex:b",
       {80, 24},
       {"  Ship it?",
        "  1. Yes   2. No",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      // Made safe on its own, a header's unfinished sequence ends with it
      // rather than swallowing the question joined to it.
      {"an unfinished sequence in the header",
       {asking("codex:a", {questionPart("Unit\x1b]0;x", "Which unit should the forecast show?",
                                        {"Celsius", "Fahrenheit"})})},
       std::nullopt,
       {80, 24},
       {"  Unit: Which unit should the forecast show?",
        "  1. Celsius   2. Fahrenheit",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      {"a header that is only a sequence",
       {asking("codex:a", {questionPart("\x1b[2J", "Ship it?", {"Yes", "No"})})},
       std::nullopt,
       {80, 24},
       {"  Ship it?",
        "  1. Yes   2. No",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
      {"control characters in the question",
       {asking("codex:a", {questionPart("Go\x1b[31m", "Ship \x1b]0;pwned\x07it\x1b[2J now?\tOr\r\nwait?\x07",
                                        {"Yes\x1b[2J", "N\x01o"})})},
       std::nullopt,
       {80, 24},
       {"  Go: Ship it now? Or",
        "  wait?",
        "  1. Yes   2. No",
        "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
        "[t] type an answer"}},
  };
  for (const auto& c : cases) {
    const AgentPanelModel panel(c.sessions, 100);
    TableView view;
    if (c.selected) selectRow(view, panel, *c.selected);
    const auto lines = view.lines(panel, {}, 100, c.size);
    // The table's header and its rows, then the lines under it and nothing else.
    if (lines.size() != 1 + c.sessions.size() + c.below.size()) {
      // Goes on to the next case instead of leaving the test, and keeps the iterator arithmetic
      // below from running on too few lines.
      ADD_FAILURE() << c.name << ": " << ::testing::PrintToString(lines);
      continue;
    }
    EXPECT_EQ(trimmed({lines.end() - static_cast<long>(c.below.size()), lines.end()}), c.below) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Holds for the table's rows too: their colour sequences take up no columns, so the padding
      // has to be worked out from what is visible and not from the byte length.
      EXPECT_EQ(TerminalText::columns(lines[i]), c.size.columns) << c.name << ": " << lines[i];
      // "pwned" is the payload of a title sequence. Removing the ESC byte alone would leave that
      // payload behind as ordinary text, so the sequence has to go as a whole.
      EXPECT_EQ(lines[i].find("pwned"), std::string::npos) << c.name;
      EXPECT_EQ(lines[i].find('\x07'), std::string::npos) << c.name;
      // Under the table nothing but text; the table's rows colour their status alone.
      if (i > c.sessions.size()) {
        // Where `char` is signed, the bytes of "…" and other UTF-8 text are negative and would
        // count as less than 0x20; the cast keeps them out of the control range.
        const auto control = [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; };
        EXPECT_FALSE(std::ranges::any_of(lines[i], control)) << c.name << ": " << lines[i];
      }
    }
  }
}

// Of a question of several parts, the parts answered from here show their
// answer and the digits number the options of the part Claude Code's dialog
// shows; once every part is answered, or where the watch cannot tell which
// part the dialog shows, no digit is offered and a line says what to do.
TEST(WatchTable, NumbersThePartTheDialogShowsAndShowsThePartsAnsweredHere) {
  // Two parts with different numbers of options, so an index applied to the wrong part would show.
  // The sequence in "Memcached" checks that a label is cleaned both as an option and when it is
  // repeated as the answer.
  AgentSession cacheAndLevel = asking("claude-code:a", {questionPart("Cache", "Which cache?", {"Redis", "Memcached\x1b[2J"}),
                                                        questionPart("Level", "Which level?", {"Debug", "Info", "Warning"})});
  // `asking` makes a Codex session whatever the id; the kind has to be changed before the panel is
  // built from it.
  cacheAndLevel.kind = AgentKind::claudeCode;
  const std::string keys = "[q] quit  [↑↓] select  [Enter] go to the session";
  const struct {
    const char* name;
    // The numbers after the row count from 0: first the part, then the option. `chose(row, 0, 1)`
    // is thus Memcached, and `chose(row, 1, 2)` Warning. Once the first part is answered, the
    // digits pass to the second, whose options change from dashes to 1, 2 and 3.
    std::function<void(AnsweredParts&, const AgentPanelModel::Row&)> happened;
    std::vector<std::string> below;
  } cases[] = {
      {"nothing answered yet",
       [](auto&, const auto&) {},
       {"  Cache: Which cache?", "  1. Redis   2. Memcached", "  Level: Which level?", "  - Debug   - Info   - Warning",
        keys + "  [1-9] choose  [t] type an answer"}},
      {"the first part answered",
       [](auto& parts, const auto& row) { parts.chose(row, 0, 1); },
       {"  Cache: Which cache?", "  Answered: Memcached", "  Level: Which level?", "  1. Debug   2. Info   3. Warning",
        keys + "  [1-9] choose  [t] type an answer"}},
      {"every part answered",
       [](auto& parts, const auto& row) {
         parts.chose(row, 0, 1);
         parts.chose(row, 1, 2);
       },
       {"  Cache: Which cache?", "  Answered: Memcached", "  Level: Which level?", "  Answered: Warning",
        "  " + AnsweredParts::finishInDialog("Claude Code"), keys + "  [t] type an answer"}},
      {"the dialog's part unknown",
       [](auto& parts, const auto& row) {
         // An answer is recorded first so that `lose` has something to discard: afterwards the
         // first part shows its options again, with dashes, and no longer Memcached.
         parts.chose(row, 0, 1);
         parts.lose(row);
       },
       {"  Cache: Which cache?", "  - Redis   - Memcached", "  Level: Which level?", "  - Debug   - Info   - Warning",
        "  " + AnsweredParts::unknownInDialog("Claude Code"), keys + "  [t] type an answer"}},
  };
  for (const auto& c : cases) {
    const AgentPanelModel panel({cacheAndLevel}, 100);
    TableView view;
    // The answers are recorded against a row of the same panel that is then drawn, and before the
    // frame, which reads them.
    c.happened(view.answeredParts, panel.rows.front());
    const auto lines = view.lines(panel, {}, 100, {100, 24});
    // The two extra lines are the table's header and its one row. This is a lower limit, where the
    // lines that matter are compared from the end.
    ASSERT_GE(lines.size(), 2 + c.below.size()) << c.name;
    EXPECT_EQ(trimmed({lines.end() - static_cast<long>(c.below.size()), lines.end()}), c.below) << c.name;
    // Searches for this one sequence and not for any ESC, because the row above colours its status
    // with sequences of its own.
    for (const std::string& line : lines) EXPECT_EQ(line.find("\x1b[2J"), std::string::npos) << c.name;
  }
}

// A relayed question shows every part whole, wrapped, above its options:
// the first part's numbered as the digits pick them, a later part's with a
// dash, since no digit picks those.
TEST(WatchPrompts, ShowsEveryPartOfAQuestionWholeAboveItsOptions) {
  // In this prompt the options of both parts carry a dash, and the keys offered are [t] and [Esc]
  // alone. That agrees with `PromptDesk::option`, which gives no place for any of the three
  // choices when the tool asks a question.
  const auto prompt = PermissionPrompt::make(
      request("AskUserQuestion",
              R"({"questions":[{"question":"Which unit should the forecast show by default when nobody has picked one?","header":"Unit","options":[{"label":"Celsius","description":"c"},{"label":"Fahrenheit","description":"f"}],"multiSelect":false},)"
              R"({"question":"How many days\u001b[2J should it cover?","header":"Days","options":[{"label":"Three","description":"3"},{"label":"Seven\u0007","description":"7"}],"multiSelect":false}]})"),
      0);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(TableView::promptLines(*prompt, "Claude Code in shop", 1, 40),
            (std::vector<std::string>{"Claude Code in shop asks (1 more waiting)",
                                      "  Unit: Which unit should the forecast",
                                      "  show by default when nobody has picked",
                                      "  one?",
                                      "  - Celsius",
                                      "  - Fahrenheit",
                                      "  Days: How many days should it cover?",
                                      "  - Three",
                                      "  - Seven",
                                      "[t] type an answer  [Esc] answer in Claude Code"}));

  // On a short screen the question gives way from its end; who asks, the
  // options and the keys stay.
  TableView view;
  // The 8 lines are spent on the header, who asks, four options and the keys, which leaves one for
  // the questions. The first part's text is cut to that line with "…" and the second part's goes
  // entirely, yet its options stay. The panel has no sessions, so the asker is named without a
  // project.
  const auto lines = view.lines(AgentPanelModel({}, 100), {*prompt}, 100, {80, 8});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(trimmed({lines.begin() + 1, lines.end()}),
            (std::vector<std::string>{
                "Claude Code asks",
                "  Unit: Which unit should the forecast show by default when nobody has picked…",
                "  - Celsius",
                "  - Fahrenheit",
                "  - Three",
                "  - Seven",
                "[t] type an answer  [Esc] answer in Claude Code",
            }));
}

// With more sessions than the screen holds, the rows below the one whose
// question shows give way behind "+N more" before the question does; and
// while its answer is typed, the question stays above it.
TEST(WatchTable, TheQuestionTheKeysAnswerComesBeforeOtherRowsAndStaysWhileTyping) {
  // Thirteen sessions for 12 lines. The question and its keys take 6, the header 1 and "+9 more"
  // 1, which leaves 4 rows, and 4 and 9 make 13.
  std::vector<AgentSession> sessions = {asking("codex:a", {unitPart})};
  for (int i = 0; i < 12; ++i) sessions.push_back(session("codex:w" + std::to_string(i), SessionStatus::working));
  const AgentPanelModel panel(sessions, 100);
  // The checks by index below rely on this: the waiting session stands first, and its row is the
  // one that must not give way.
  ASSERT_EQ(panel.rows.front().id, "codex:a");
  TableView view;
  const auto lines = trimmed(view.lines(panel, {}, 100, {80, 12}));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_NE(lines[1].find("waiting for you"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[5].starts_with("+9 more")) << lines[5];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
            (std::vector<std::string>{
                "  Unit: The forecast shows Fahrenheit while the README and the test say Celsius,",
                "  so one of them is wrong: which unit should the forecast show by default when",
                "  nobody has picked one yet?",
                "  1. Celsius   2. Fahrenheit",
                "[q] quit  [↑↓] select  [Enter] go to the session  [1-9] choose",
                "[t] type an answer",
            }));

  // Makes the waiting session the selection, as the key that starts typing needs a row to answer.
  ASSERT_NE(view.choose(panel), nullptr);
  // Set directly on the view in place of key presses. The underscore after "Cel" in the expected
  // line is the cursor; the options leave the frame while typing, and the key help changes to
  // sending and cancelling.
  view.typing = "Cel";
  view.typingTo = "Codex in a";
  const auto typing = trimmed(view.lines(panel, {}, 100, {80, 12}));
  EXPECT_EQ(std::vector<std::string>(typing.end() - 5, typing.end()),
            (std::vector<std::string>{
                "  Unit: The forecast shows Fahrenheit while the README and the test say Celsius,",
                "  so one of them is wrong: which unit should the forecast show by default when",
                "  nobody has picked one yet?",
                "Answer to Codex in a: Cel_",
                "[Enter] send  [Esc] cancel",
            }));
}

// The demo's caption names it on every stage; it is over only once the
// recording is played and its session idle.
TEST(DemoCaption, SaysItIsTheDemoAndWhenItIsOver) {
  using Stage = DemoCaption::Stage;
  AgentSession working;
  working.status = SessionStatus::working;
  AgentSession idle;
  idle.status = SessionStatus::idle;
  // The stage follows from two facts, the sessions and whether the recording has been played to
  // its end. No session yet means starting; an idle one is over only together with `true`, since
  // an idle session also occurs in mid-recording.
  EXPECT_EQ(DemoCaption::stage({}, false), Stage::starting);
  EXPECT_EQ(DemoCaption::stage({working}, false), Stage::playing);
  EXPECT_EQ(DemoCaption::stage({idle}, false), Stage::playing);  // between its turns
  EXPECT_EQ(DemoCaption::stage({working}, true), Stage::playing);
  EXPECT_EQ(DemoCaption::stage({idle}, true), Stage::over);
  for (const Stage stage : {Stage::starting, Stage::playing, Stage::over}) {
    const auto lines = DemoCaption::lines(stage);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), DemoCaption::recorded);
  }
  // Without a second argument the caption names the program `lumbra-watch`. A given command takes
  // its place at both mentions, while `claude` stays as it is, so the sentence can be typed as
  // shown however the demo was started.
  EXPECT_EQ(DemoCaption::lines(Stage::over).back(),
            "The demo is over; q quits. With your own sessions: run `lumbra-watch hooks install claude`, then "
            "`lumbra-watch`, and start `claude` in another terminal.");
  EXPECT_EQ(DemoCaption::lines(Stage::over, "./scripts/run.sh").back(),
            "The demo is over; q quits. With your own sessions: run `./scripts/run.sh hooks install claude`, then "
            "`./scripts/run.sh`, and start `claude` in another terminal.");
  // Both keys that would act on a real session are declined in the demo. The reply must fit 80
  // columns and say that it comes from the demo.
  for (const auto key : {WatchOptions::SessionKey::goTo, WatchOptions::SessionKey::answer}) {
    EXPECT_LE(TerminalText::columns(DemoCaption::declined(key)), 80);
    EXPECT_TRUE(DemoCaption::declined(key).starts_with("Demo: "));
  }
}

struct SelfCase {
  // Becomes part of the test's name through the generator at the end, so it may hold only letters,
  // digits and underscores and has to be unique; a space or hyphen makes GoogleTest reject it.
  const char* name;
  SelfCommand::Facts facts;
  std::string command;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `SelfCase`. Without it a failure would print the struct's bytes.
void PrintTo(const SelfCase& c, std::ostream* out) { *out << c.name; }

class SelfCommandTest : public ::testing::TestWithParam<SelfCase> {};

// The result is meant to be typed into a shell, so it is compared with its quoting. A space calls
// for single quotes, but "~" stays outside them because a shell doesn't expand it inside. A quote
// in the path closes the quoting, is escaped by a backslash and opens it again.
TEST_P(SelfCommandTest, NamesLumbraWatchAsTheUserCanTypeIt) {
  EXPECT_EQ(SelfCommand::choose(GetParam().facts), GetParam().command);
}

const std::string exe = "/home/u/src/vessamire/build/release/lumbra-watch";

// The cases show the order of preference. A true first fact gives the bare name even when a script
// is known; then comes the script, with "./" before a bare name so that the shell doesn't search
// PATH for it. Next is the third value if it holds a slash, else the fourth, and the bare name
// when that is empty. A leading "/home/u" becomes "~". A terminal sequence in a path is removed
// and not quoted.
INSTANTIATE_TEST_SUITE_P(
    SelfCommand, SelfCommandTest,
    ::testing::ValuesIn(std::vector<SelfCase>{
        SelfCase{"OnPath", {true, "./scripts/run.sh", exe, exe, "/home/u"}, "lumbra-watch"},
        SelfCase{"TheRunScript", {false, "./scripts/run.sh", "build/release/lumbra-watch", exe, "/home/u"},
                 "./scripts/run.sh"},
        SelfCase{"TheRunScriptByItsBareName", {false, "run.sh", "build/release/lumbra-watch", exe, "/home/u"},
                 "./run.sh"},
        SelfCase{"TheRunScriptInAFolderWithASpace",
                 {false, "/home/u/my repo/scripts/run.sh", "build/release/lumbra-watch", exe, "/home/u"},
                 "~/'my repo/scripts/run.sh'"},
        SelfCase{"ARelativePath", {false, std::nullopt, "build/release/lumbra-watch", exe, "/home/u"},
                 "build/release/lumbra-watch"},
        SelfCase{"APathInTheHome", {false, std::nullopt, exe, exe, "/home/u"},
                 "~/src/vessamire/build/release/lumbra-watch"},
        SelfCase{"APathElsewhere", {false, std::nullopt, "/opt/lw/bin/lumbra-watch", "/opt/lw/bin/lumbra-watch", "/home/u"},
                 "/opt/lw/bin/lumbra-watch"},
        SelfCase{"ABareNameNotOnPath", {false, std::nullopt, "lumbra-watch", exe, "/home/u"},
                 "~/src/vessamire/build/release/lumbra-watch"},
        SelfCase{"NoPathKnown", {false, std::nullopt, "lumbra-watch", "", "/home/u"}, "lumbra-watch"},
        SelfCase{"AQuoteInThePath", {false, std::nullopt, "/tmp/it's/lumbra-watch", "", "/home/u"},
                 "'/tmp/it'\\''s/lumbra-watch'"},
        SelfCase{"ControlCharactersInThePath",
                 {false, std::nullopt, "/tmp/\x1b[2Jx/lumbra-watch", "", "/home/u"}, "/tmp/x/lumbra-watch"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace watchPartsTests
}  // namespace
}  // namespace vessamire::watch
