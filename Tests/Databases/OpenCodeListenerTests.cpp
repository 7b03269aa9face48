/*
 * Writes rows into a temporary OpenCode SQLite database, polls a listener on it, and compares the
 * returned activities and the listener's progress with expected values. Small helpers build the
 * JSON of messages and parts, the SQL that stores them and the activities expected back. The
 * listener keeps its position, open messages and unfinished parts between polls, so the order of
 * writes and polls within a test is part of what is tested. Most tests poll at second 7200 with a
 * window of 3600 seconds, which puts the limit for recent sessions at second 3600. The later tests
 * replay rows with real millisecond times, and the last one checks how the database path is
 * chosen.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ActivityPrinting.h"
#include "Listeners/OpenCodeListener.h"
#include "TemporaryDirectory.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace openCodeListenerTests {

using testing::JournalMode;
using testing::quoted;
using testing::TemporaryDirectory;
using testing::WritableDatabase;
using Activities = std::vector<AgentActivity>;

// 2025-01-15 10:00:00 UTC in milliseconds; the tests count seconds from it.
constexpr std::int64_t baseMilliseconds = 1736935200000;
// The product is cut to whole milliseconds before it is added, so ms(1000) is 1736935200000 +
// 1000000 = 1736936200000. Negative seconds count back from the base.
std::int64_t ms(double seconds) { return baseMilliseconds + static_cast<std::int64_t>(seconds * 1000); }
// Goes through ms, so an expected time and the integer stored in a row come from the same rounding
// and can be compared for equality.
Time at(double seconds) { return TimeBase::fromUnixMilliseconds(static_cast<double>(ms(seconds))); }

// The first argument is the session that owns the row plus the row's key, the second is the root
// of that session's tree. They differ for child sessions: a part of ses_a1 is expected as
// "opencode:ses_a1:prt_04" under "opencode:ses_a".
AgentActivity activity(const std::string& id, const std::string& root, double seconds, AgentEvent event) {
  return {"opencode:" + id, "opencode:" + root, at(seconds), std::move(event)};
}
// The same event serves for a new session and for a later change of title. The title is absent
// where the stored one is a placeholder such as "New session - 1".
events::SessionStarted started(std::optional<std::string> directory, std::optional<std::string> title) {
  return {AgentKind::openCode, std::move(directory), std::move(title)};
}

// OpenCode's three tables as the agent writes them.
class OpenCodeDatabase : public testing::AgentDatabase {
 public:
  // Some tests insert with bare VALUES lists, so the column order matters: eight columns in
  // session, five in message. Adding or moving a column here breaks those statements.
  OpenCodeDatabase(const std::string& path, JournalMode mode)
      : AgentDatabase(path, mode,
                      "CREATE TABLE session (id TEXT PRIMARY KEY, project_id TEXT, parent_id TEXT, directory TEXT NOT NULL,"
                      " title TEXT NOT NULL, version TEXT, time_created INTEGER NOT NULL, time_updated INTEGER NOT NULL);"
                      "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, time_created INTEGER,"
                      " time_updated INTEGER, data TEXT NOT NULL);"
                      "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, session_id TEXT NOT NULL,"
                      " time_created INTEGER, time_updated INTEGER, data TEXT NOT NULL)") {}

  // Insert or update in one call. A second call with the same id changes directory, title and
  // update time, but keeps the parent and the creation time of the first, so a retitled session
  // still has its original start.
  void session(const std::string& id, const std::optional<std::string>& parent, const std::string& directory,
               const std::string& title, double created, double updated) const {
    exec("INSERT INTO session (id, parent_id, directory, title, time_created, time_updated) VALUES (" +
         quoted(id) + ", " + (parent ? quoted(*parent) : "NULL") + ", " + quoted(directory) + ", " +
         quoted(title) + ", " + std::to_string(ms(created)) + ", " + std::to_string(ms(updated)) +
         ") ON CONFLICT(id) DO UPDATE SET directory = excluded.directory, title = excluded.title,"
         " time_updated = excluded.time_updated");
  }
  // The first write sets both times to the same value; a rewrite moves only the update time and
  // the data. That is how a test lets an open message finish in place.
  void message(const std::string& id, const std::string& session, double updated, const Json& data) const {
    exec("INSERT INTO message (id, session_id, time_created, time_updated, data) VALUES (" + quoted(id) + ", " +
         quoted(session) + ", " + std::to_string(ms(updated)) + ", " + std::to_string(ms(updated)) + ", " +
         quoted(data.dump()) + ") ON CONFLICT(id) DO UPDATE SET time_updated = excluded.time_updated,"
         " data = excluded.data");
  }
  // A rewrite replaces the data and leaves both time columns alone. A tool call that finishes
  // later therefore cannot be recognised by its row's update time, and the tests check that the
  // listener finds it through its set of unfinished parts.
  void part(const std::string& id, const std::string& message, const std::string& session, double created,
            const Json& data) const {
    exec("INSERT INTO part (id, message_id, session_id, time_created, time_updated, data) VALUES (" +
         quoted(id) + ", " + quoted(message) + ", " + quoted(session) + ", " + std::to_string(ms(created)) +
         ", " + std::to_string(ms(created)) + ", " + quoted(data.dump()) +
         ") ON CONFLICT(id) DO UPDATE SET data = excluded.data");
  }
};

// Without a finish the message is still open. Without a completion time the whole "time" object is
// left out, so the end of a turn has to be dated by the row's update time instead.
Json assistant(std::optional<std::string> finish, std::optional<double> completed = std::nullopt) {
  Json data = {{"role", "assistant"}};
  if (finish) data["finish"] = *finish;
  if (completed) data["time"] = {{"created", ms(0)}, {"completed", ms(*completed)}};
  return data;
}
Json text(const std::string& words) { return {{"type", "text"}, {"text", words}}; }
// Start and end lie inside the state, apart from the row's own times, so a test can tell which one
// dates an activity. A null metadata argument adds no key at all, which differs from an exit code
// of 0 or 1.
Json tool(const std::string& name, const std::string& status, const Json& input, double start,
          std::optional<double> end = std::nullopt, Json metadata = nullptr) {
  Json state = {{"status", status}, {"input", input}, {"time", {{"start", ms(start)}}}};
  if (end) state["time"]["end"] = ms(*end);
  if (!metadata.is_null()) state["metadata"] = metadata;
  return {{"type", "tool"}, {"tool", name}, {"state", state}};
}

// nlohmann reads a list of pairs that begin with a string as an object and other lists as an
// array. The two option entries are objects themselves, so "options" becomes an array of two;
// dropping a pair of braces there would change the shape.
const Json question = {{"questions", {{{"question", "Which way?"}, {"header", "Way"}, {"options", {{{"label", "Left"}}, {{"label", "Right"}}}}}}}};

// Each test built on this fixture runs once per journal mode, because SQLite locks and keeps its
// side files differently in the two.
class OpenCodeListening : public ::testing::TestWithParam<JournalMode> {
 protected:
  // Members are built in this order and destroyed in reverse: the path needs the directory, the
  // database and the listener need the path, and both are gone before the directory object goes.
  // Reordering the declarations would break this.
  TemporaryDirectory directory;
  std::string path = directory / "opencode.db";
  OpenCodeDatabase database{path, GetParam()};
  OpenCodeListener listener{path, 3600, ToolCatalog::standard()};
};

TEST_P(OpenCodeListening, AttachesToRecentTreesAndFollowsNewRowsWithoutChangingTheFile) {
  // Updated at 7000, which is inside the window starting at 3600. The child below was last updated
  // at 1200 and still counts, because its root is recent; ses_old, updated at 100, is left out
  // with its message.
  database.session("ses_a", std::nullopt, "/w/a", "New session - 2025-01-15T10:00:00", 1000, 7000);
  database.session("ses_a1", "ses_a", "/w/a", "Child session - x", 1100, 1200);
  database.session("ses_old", std::nullopt, "/w/old", "Old", 10, 100);
  database.message("msg_01", "ses_a", 1000, {{"role", "user"}});
  // A finish of "tool-calls" means the model goes on, so this message ends no turn. The next one
  // has "stop" and completed at 5000 while its row was updated at 5100; the turn is expected at
  // 5000.
  database.message("msg_02", "ses_a", 2000, assistant("tool-calls"));
  database.message("msg_03", "ses_a", 5100, assistant("stop", 5000));
  database.message("msg_00", "ses_old", 50, assistant("stop", 50));
  database.part("prt_01", "msg_01", "ses_a", 1000, text("Fix   the\nbug"));
  // One finished call can give two activities: its use, dated by the start at 2000, and the push
  // read from the command, dated by the end at 2100 and marked with a suffix on the same id.
  database.part("prt_02", "msg_02", "ses_a", 2000,
                tool("bash", "completed", {{"description", "push"}, {"command", "git push origin main"}}, 2000, 2100,
                     {{"exit", 0}}));
  // Synthetic text in a user message was not typed by the user, so no prompt is expected from it.
  database.part("prt_03", "msg_01", "ses_a", 1000, {{"type", "text"}, {"text", "injected"}, {"synthetic", true}});
  // No message row msg_x exists, and the tool call must be reported all the same. As it belongs to
  // a child session, the running question is expected as a plain tool use and not as waiting for
  // the user.
  database.part("prt_04", "msg_x", "ses_a1", 1150, tool("question", "running", question, 1150));
  // OpenCode keeps writing while the listener reads.
  database.exec("BEGIN; INSERT INTO message VALUES ('msg_zz', 'ses_a', 0, 0, '{}')");

  // Taken after the open transaction has begun, so a difference later can come only from the poll
  // in between.
  auto before = database.files();
  // Sorted by time across the whole tree, so the child's question at 1150 stands between the
  // root's prompt at 1000 and its command at 2000. Runs of blanks and line breaks in the prompt
  // are folded to single spaces.
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("ses_a:start", "ses_a", 1000, started("/w/a", std::nullopt)),
                        activity("ses_a:prt_01", "ses_a", 1000, events::PromptSubmitted{"Fix the bug"}),
                        activity("ses_a1:prt_04", "ses_a", 1150, events::ToolUsed{"question", ""}),
                        activity("ses_a:prt_02", "ses_a", 2000, events::ToolUsed{"bash", "git push origin main"}),
                        activity("ses_a:prt_02#codePushed", "ses_a", 2100, events::CodePushed{}),
                        activity("ses_a:msg_03", "ses_a", 5000, events::TurnCompleted{})}));
  EXPECT_EQ(database.files(), before);
  database.exec("ROLLBACK");
  // The uncommitted msg_zz would sort after msg_03. Had it been read, the position would stand
  // past the messages that follow and they would be missed.
  EXPECT_EQ(listener.progress().lastMessageID, "msg_03");
  EXPECT_EQ(listener.progress().lastPartID, "prt_04");
  // The question was already reported while running. It stays in this set so that its row is read
  // again, although the position in the part table has moved up to it.
  EXPECT_EQ(listener.progress().unfinishedParts, std::set<std::string>{"prt_04"});
  // The child keeps its root and directory, and its "Child session - x" title is held as absent,
  // like the placeholder title of a new root session.
  EXPECT_EQ(listener.progress().sessions.at("ses_a1"), (OpenCodeListener::Known{"ses_a", "/w/a", std::nullopt}));

  // Later: an open assistant message, a question waiting for the user, a
  // new title, a new session tree and the child's question finishing.
  database.message("msg_04", "ses_a", 6000, assistant(std::nullopt));
  database.part("prt_05", "msg_04", "ses_a", 6000, tool("question", "running", question, 6000));
  database.session("ses_a", std::nullopt, "/w/a", "Fix bug", 1000, 6500);
  database.session("ses_b", std::nullopt, "/w/b", "Hello", 6100, 6150);
  database.message("msg_05", "ses_b", 6100, {{"role", "user"}});
  database.part("prt_06", "msg_05", "ses_b", 6100, text("hello"));
  // This question finishes at 6200 but adds nothing to the next result, since its use was reported
  // by the first poll. It only leaves the set of unfinished parts.
  database.part("prt_04", "msg_x", "ses_a1", 1150, tool("question", "completed", question, 1150, 6200));
  before = database.files();
  // The start of ses_b at 6100 comes before the question at 6000: the new session has to be
  // announced ahead of the rest. The title change carries its update time in its id, here
  // 1736935200000 + 6500000 = 1736941700000, so a further change would get an id of its own.
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("ses_b:start", "ses_b", 6100, started("/w/b", "Hello")),
                        activity("ses_a:prt_05#waiting", "ses_a", 6000,
                                 events::WaitingForUser{"Question for you", AgentQuestion::openCode(question)}),
                        activity("ses_b:prt_06", "ses_b", 6100, events::PromptSubmitted{"hello"}),
                        activity("ses_a:title@" + std::to_string(ms(6500)), "ses_a", 6500, started("/w/a", "Fix bug"))}));
  EXPECT_EQ(database.files(), before);
  EXPECT_TRUE(AgentQuestion::openCode(question).has_value());
  // Keyed by session, with the id of the message that has neither finished nor failed. The
  // listener reads such a message again although its position has already passed it.
  EXPECT_EQ(listener.progress().openMessages, (std::map<std::string, std::string>{{"ses_a", "msg_04"}}));
  EXPECT_EQ(listener.progress().unfinishedParts, std::set<std::string>{"prt_05"});

  // The open message ends with an error, the question is answered.
  database.message("msg_04", "ses_a", 6700, {{"role", "assistant"}, {"error", {{"name", "Aborted"}}}});
  database.part("prt_05", "msg_04", "ses_a", 6000, tool("question", "completed", question, 6000, 6600));
  // The answered question of a root session appears as a tool use at its end, 6600, and not at its
  // start, 6000. While it ran, only the waiting was reported, under the id with the "#waiting"
  // suffix.
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("ses_a:prt_05", "ses_a", 6600, events::ToolUsed{"question", ""}),
                        activity("ses_a:msg_04", "ses_a", 6700, events::TurnCompleted{})}));
  EXPECT_TRUE(listener.progress().openMessages.empty());
  EXPECT_TRUE(listener.progress().unfinishedParts.empty());
  // Read again (just written), nothing is repeated.
  EXPECT_EQ(listener.poll(at(7200)), Activities{});
  // Every lock is released after a poll: Warp can take the file exclusively at once.
  EXPECT_EQ(database.tryExec("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK);
}

// A poll must take effect as a whole or not at all. If progress from sessions or messages were
// kept after the parts could not be read, the activities found before the failure would be lost
// for good.
TEST_P(OpenCodeListening, FailedPassLeavesTheListenerAsItWas) {
  database.session("ses_a", std::nullopt, "/w", "T", 1000, 7000);
  EXPECT_EQ(listener.poll(at(7200)).size(), 1u);
  // auto without a reference makes a copy. A reference could follow the listener's own state, and
  // the comparison after the failed poll would then compare it with itself.
  const auto progress = listener.progress();
  database.message("msg_01", "ses_a", 7100, assistant("stop", 7100));
  database.session("ses_b", std::nullopt, "/w/b", "B", 7100, 7100);
  database.message("msg_02", "ses_b", 7100, assistant("stop", 7100));
  // Makes the listener's read of part data fail while the session and message tables stay readable
  // with new rows in them. Renaming the column back afterwards restores the data untouched.
  database.exec("ALTER TABLE part RENAME COLUMN data TO body");
  EXPECT_EQ(listener.poll(at(7200)), Activities{});
  EXPECT_EQ(listener.progress(), progress);
  // With no file status remembered, the next poll cannot take the files for unchanged and skip
  // them.
  EXPECT_FALSE(listener.lastRead());
  database.exec("ALTER TABLE part RENAME COLUMN body TO data");
  // Everything written before the failure arrives now, once. The session start comes first, and
  // the two turns, both at 7100, follow in the order ses_a, ses_b.
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("ses_b:start", "ses_b", 7100, started("/w/b", "B")),
                        activity("ses_a:msg_01", "ses_a", 7100, events::TurnCompleted{}),
                        activity("ses_b:msg_02", "ses_b", 7100, events::TurnCompleted{})}));
}

// The last argument turns the mode into a readable test name. GoogleTest requires such names to be
// unique and made of letters, digits and underscores, so a new journal mode needs a branch of its
// own here.
INSTANTIATE_TEST_SUITE_P(Modes, OpenCodeListening,
                         ::testing::Values(JournalMode::rollback, JournalMode::writeAheadLog),
                         [](const auto& info) {
                           return info.param == JournalMode::rollback ? std::string("rollbackJournal")
                                                                      : std::string("writeAheadLog");
                         });

TEST(OpenCodeListener, WithoutADatabaseFileEveryPollIsEmpty) {
  TemporaryDirectory directory;
  OpenCodeListener listener(directory / "opencode.db", 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(0)), Activities{});
  EXPECT_EQ(listener.poll(at(1)), Activities{});
  EXPECT_FALSE(listener.progress().hasAttached);
  // SQLite can create a missing file when it opens one. The listener must not do so, or OpenCode's
  // directory would gain an empty database.
  EXPECT_TRUE(testing::filesIn(directory.path()).empty());
}

TEST(OpenCodeListener, EmptyDatabaseAttachesAndThenSkipsUnchangedFiles) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::writeAheadLog);
  // When its last connection closes, SQLite writes the log of a write-ahead database back into the
  // main file and removes the side files. The test needs that state, with the database file
  // standing alone.
  database.close();
  // After this the file no longer counts as just written. Only then does the listener remember its
  // status, as checked below through lastRead; for a fresh file it remembers none and reads again.
  testing::settleFiles({path});
  const auto before = testing::filesIn(directory.path());
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(7200)), Activities{});
  EXPECT_TRUE(listener.progress().hasAttached);
  EXPECT_EQ(listener.progress().lastMessageID, "");
  EXPECT_TRUE(listener.lastRead());
  // The log is absent: read as immutable, no "-wal" or "-shm" appears.
  EXPECT_EQ(testing::filesIn(directory.path()), before);

  // A change the file's status does not show is not read...
  testing::keepingModificationTime(path, [&] {
    // The writer lives only inside the lambda, so its connection is closed before the helper
    // regains control. The rows are inserted by column position, with NULL for project, parent and
    // version.
    WritableDatabase writer(path, JournalMode::writeAheadLog);
    writer.exec("INSERT INTO session VALUES ('ses_a', NULL, NULL, '/w', 'T', NULL, " + std::to_string(ms(7100)) + ", " +
                std::to_string(ms(7100)) + ");"
                "INSERT INTO message VALUES ('msg_01', 'ses_a', 0, " + std::to_string(ms(7100)) +
                ", '{\"role\":\"assistant\",\"finish\":\"stop\"}')");
  });
  // These two conditions make the empty poll below meaningful: the status equals the remembered
  // one, yet the files really differ. They are assertions that stop the test, since without either
  // of them an empty result would prove nothing.
  ASSERT_EQ(FileStatus::of(path, false), listener.lastRead()->at(0));
  ASSERT_NE(testing::filesIn(directory.path()), before);
  EXPECT_EQ(listener.poll(at(7200)), Activities{});
  // ...until the status moves.
  testing::settleFiles({path});
  // The listener had attached to an empty database, so ses_a counts as new. The message was
  // created at 0 and updated at 7100, and the turn is dated by the update.
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("ses_a:start", "ses_a", 7100, started("/w", "T")),
                                                 activity("ses_a:msg_01", "ses_a", 7100, events::TurnCompleted{})}));
}

// Counterpart of the skipping test above: two writes in quick succession can leave the same file
// status, so a database written moments ago has to be read again even when its status looks
// unchanged.
TEST(OpenCodeListener, JustWrittenDatabaseIsReadAgainWithTheSameStatus) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::rollback);
  database.session("ses_a", std::nullopt, "/w", "T", 7000, 7000);
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(7200)).size(), 1u);
  // Nothing is remembered for a file this fresh. The write below restores the modification time,
  // and the new message is still found because there is no status to compare with.
  EXPECT_FALSE(listener.lastRead());
  testing::keepingModificationTime(path, [&] { database.message("msg_01", "ses_a", 7100, assistant("stop", 7100)); });
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("ses_a:msg_01", "ses_a", 7100, events::TurnCompleted{})}));
}

TEST(OpenCodeListener, DeepParentChainStopsAtTheSixteenthAncestor) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::rollback);
  // ses_00 is the real root; ses_20 the session updated in the window.
  for (int level = 0; level <= 20; ++level) {
    // Pads to two digits, so that ids sort as text in the same order as their levels: ses_09
    // before ses_10.
    const auto name = [](int n) { return std::string("ses_") + (n < 10 ? "0" : "") + std::to_string(n); };
    // Only level 20 is updated inside the window; the others stop at 1000, before the limit of
    // 3600. They can be found only by walking up from ses_20.
    database.session(name(level), level == 0 ? std::nullopt : std::optional<std::string>(name(level - 1)), "/w",
                     "L" + std::to_string(level), 1000 + level, level == 20 ? 7000 : 1000);
  }
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  // Sixteen steps up from ses_20 end at level 20 - 16 = 4, so ses_04 is treated as the root
  // although it has a parent. Its creation time is 1000 + 4 = 1004 and its title L4.
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("ses_04:start", "ses_04", 1004, started("/w", "L4"))}));
  // Levels 4 to 20 make 17 sessions: the updated one and its sixteen ancestors. Levels 0 to 3 stay
  // unknown to the listener.
  EXPECT_EQ(listener.progress().sessions.size(), 17u);
  EXPECT_EQ(listener.progress().sessions.at("ses_20").rootID, "ses_04");
  EXPECT_EQ(listener.progress().sessions.count("ses_03"), 0u);
}

TEST(OpenCodeListener, ChildTreesAreWalkedSmallestIdFirst) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::rollback);
  database.session("r", std::nullopt, "/w", "R", 1000, 1000);
  // Inserted first and created before r_a, so neither row order nor creation time would give the
  // expected order; only the comparison of ids does.
  database.session("r_b", "r", "/w", "B", 1001, 1001);
  // The only session updated inside the window. One recent child is enough to bring in the root
  // and its whole tree, including the older sibling.
  database.session("r_a", "r", "/w", "A", 1002, 7000);
  database.session("r_a_x", "r_a", "/w", "AX", 1003, 1003);
  // Equal times keep the order of the walk: r_a, r_a_x, then r_b.
  for (const auto* id : {"r_b", "r_a", "r_a_x"}) {
    // Same start time for the three parts, so sorting by time cannot separate them and must be
    // stable to keep the order of the walk. The file path repeats the session id and shows which
    // part each activity came from.
    database.part(std::string("prt_") + id, "m", id, 2000, tool("read", "completed", {{"filePath", id}}, 2000, 2000));
  }
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("r:start", "r", 1000, started("/w", "R")),
                        activity("r_a:prt_r_a", "r", 2000, events::ToolUsed{"read", "r_a"}),
                        activity("r_a_x:prt_r_a_x", "r", 2000, events::ToolUsed{"read", "r_a_x"}),
                        activity("r_b:prt_r_b", "r", 2000, events::ToolUsed{"read", "r_b"})}));
}

TEST(OpenCodeListener, TitleRefreshIsNeverEarlierThanWhatWasReported) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::rollback);
  database.session("s", std::nullopt, "/w", "New session - 1", 7000, 7000);
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("s:start", "s", 7000, started("/w", std::nullopt))}));
  database.message("m1", "s", 7150, assistant("stop", 7150));
  database.session("s", std::nullopt, "/w", "Real title", 7000, 7120);
  // The title changed at 7120, but a turn at 7150 is reported in the same poll. The refresh is
  // moved up to 7150 so that the session's times never run backwards, while its id keeps the real
  // update time, 1736935200000 + 7120000 = 1736942320000.
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{activity("s:m1", "s", 7150, events::TurnCompleted{}),
                        activity("s:title@" + std::to_string(ms(7120)), "s", 7150, started("/w", "Real title"))}));
  // Unchanged title and directory: a new message refreshes nothing.
  database.message("m2", "s", 7160, assistant("stop", 7160));
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("s:m2", "s", 7160, events::TurnCompleted{})}));
}

TEST(OpenCodeListener, WindowBeyondEveryTimeTakesEverySession) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::rollback);
  // About 58 days before the base, far outside an ordinary window. The stored value is still
  // positive: 1736935200000 - 5000000000 = 1731935200000.
  database.session("s", std::nullopt, "/w", "T", -5000000, -5000000);
  // For these windows the limit lies outside the range of a 64-bit integer or is no number at all.
  // Converting such a double to an integer is undefined in C++, so the listener has to handle them
  // before it builds the limit, and all three must mean no limit.
  for (const double window : {std::numeric_limits<double>::infinity(), 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    // Each window needs a fresh listener. One that had already reported the session would return
    // nothing on the next poll.
    OpenCodeListener listener(path, window, ToolCatalog::standard());
    const auto result = listener.poll(at(7200));
    EXPECT_EQ(result.size(), 1u) << window;
    EXPECT_TRUE(listener.progress().hasAttached) << window;
  }
}

// One part with the role of the message it belongs to; without a role no message row is written.
// The expected activities leave out the session start, which the loop removes.
struct PartCase {
  const char* name;
  Json data;
  std::optional<std::string> messageRole;
  Activities expected;
};

TEST(OpenCodeListener, InterpretsPartsOfARootSession) {
  // The 300 letters are cut to 119 plus an ellipsis, 120 characters in 122 bytes of UTF-8. For
  // commands, a use is reported whatever the outcome, but a push or pull request only if the call
  // completed and its exit code is 0 or absent. A "command" input is preferred to "query" as the
  // detail. Pending calls and calls without a status give nothing yet, and a call without a start
  // time takes the time of its row.
  const std::vector<PartCase> cases{
      {"userText", text(std::string(300, 'x')), "user",
       {activity("s:p", "s", 1, events::PromptSubmitted{std::string(119, 'x') + "\xE2\x80\xA6"})}},
      {"blankText", text("  \n\t "), "user", {}},
      {"assistantText", text("hi"), "assistant", {}},
      {"ignoredText", {{"type", "text"}, {"text", "hi"}, {"ignored", true}}, "user", {}},
      {"failedCommand",
       tool("bash", "completed", {{"command", "git push"}}, 1, 2, {{"exit", 1}}), "assistant",
       {activity("s:p", "s", 1, events::ToolUsed{"bash", "git push"})}},
      {"commandWithoutExit", tool("bash", "completed", {{"command", "gh pr create"}}, 1, 2), "assistant",
       {activity("s:p", "s", 1, events::ToolUsed{"bash", "gh pr create"}),
        activity("s:p#pullRequestOpened", "s", 2, events::PullRequestOpened{})}},
      {"erroredCommand", tool("bash", "error", {{"command", "git push"}}, 1, 2), "assistant",
       {activity("s:p", "s", 1, events::ToolUsed{"bash", "git push"})}},
      {"research", tool("websearch", "completed", {{"query", "q"}, {"command", "c"}}, 1, 2), "assistant",
       {activity("s:p", "s", 1, events::ToolUsed{"websearch", "c"}),
        activity("s:p#researchPerformed", "s", 2, events::ResearchPerformed{})}},
      {"pendingTool", tool("bash", "pending", {{"command", "ls"}}, 1), "assistant", {}},
      {"noStatus", {{"type", "tool"}, {"tool", "bash"}, {"state", Json::object()}}, "assistant", {}},
      {"noStartTime", {{"type", "tool"}, {"tool", "grep"}, {"state", {{"status", "running"}, {"input", {{"pattern", "a  b"}}}}}},
       "assistant", {activity("s:p", "s", 1, events::ToolUsed{"grep", "a b"})}},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    const std::string path = directory / "opencode.db";
    OpenCodeDatabase database(path, JournalMode::rollback);
    // The session is updated at 7000 while its rows date from second 1. The window is applied to
    // sessions, so old parts of a recent session are still reported.
    database.session("s", std::nullopt, "/w", "T", 1, 7000);
    if (c.messageRole) database.message("m", "s", 1, {{"role", *c.messageRole}});
    database.part("p", "m", "s", 1, c.data);
    OpenCodeListener listener(path, 3600, ToolCatalog::standard());
    auto result = listener.poll(at(7200));
    // Must stop the test on an empty result: erasing the first element of an empty vector is
    // undefined.
    ASSERT_FALSE(result.empty()) << c.name;
    result.erase(result.begin());  // the session start
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

// A tool call as OpenCode 1.19 leaves it when it ends in an error.
Json failedTool(const std::string& name, const Json& input, const std::string& error, double start, double end) {
  // The error text sits in the state beside the status. Status "error" alone covers failed
  // commands as well, so the text is what tells a rejection apart.
  Json part = tool(name, "error", input, start, end);
  part["callID"] = "call_1";
  part["state"]["error"] = error;
  return part;
}
// The closing full stop matters. A rejection with feedback begins with the same words but goes on
// with "with the following feedback", and there the model continues, so a match on the shared
// beginning would end turns too early.
const std::string rejected = "The user rejected permission to use this specific tool call.";

// When the user rejects a permission, OpenCode ends the step with
// "tool-calls" and writes nothing more: that step ends the turn. Any other
// finished step is followed by the model's next message.
TEST(OpenCodeListener, RejectedPermissionEndsTheTurn) {
  const Json push = {{"command", "git push origin main"}, {"description", "Push"}};
  const Json stepFinish = {{"type", "step-finish"}, {"reason", "tool-calls"}, {"cost", 0}};
  // "newerMessage" adds a message after the step, and "ends" says whether the step is expected to
  // complete the turn.
  struct Case {
    const char* name;
    Json message;
    Json part;
    bool newerMessage;
    bool ends;
  };
  Json finished = assistant("tool-calls", 20);
  finished["path"] = {{"cwd", "/w"}, {"root", "/w"}};
  finished["mode"] = "build";
  // The first case meets all the conditions and each other one breaks a single condition: no newer
  // message, the exact rejection text, a completion time on the step, and a call that ended in an
  // error.
  const std::vector<Case> cases{
      {"rejected permission", finished, failedTool("bash", push, rejected, 11, 12), false, true},
      {"a newer message follows", finished, failedTool("bash", push, rejected, 11, 12), true, false},
      {"another tool error", finished, failedTool("bash", push, "Command failed with exit code 1", 11, 12), false,
       false},
      {"rejected with feedback for the model", finished,
       failedTool("bash", push, "The user rejected permission to use this specific tool call with the following "
                                "feedback: push to dev instead", 11, 12),
       false, false},
      {"step still being written", assistant("tool-calls"), failedTool("bash", push, rejected, 11, 12), false, false},
      {"completed call", finished, tool("bash", "completed", push, 11, 12, {{"exit", 0}}), false, false},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    const std::string path = directory / "opencode.db";
    OpenCodeDatabase database(path, JournalMode::rollback);
    database.session("s", std::nullopt, "/w", "T", 1, 7000);
    database.message("msg_1", "s", 10, {{"role", "user"}});
    database.part("prt_1", "msg_1", "s", 10, text("push it"));
    database.message("msg_2", "s", 20, c.message);
    database.part("prt_2", "msg_2", "s", 11, c.part);
    // Written in every case, also in the one where the message has no completion time. The
    // step-finish part is therefore not enough to end the turn; the message itself has to be
    // complete.
    database.part("prt_3", "msg_2", "s", 20, stepFinish);
    if (c.newerMessage) database.message("msg_3", "s", 30, {{"role", "user"}});
    OpenCodeListener listener(path, 3600, ToolCatalog::standard());
    const auto result = listener.poll(at(7200));
    // On a const Json, operator[] requires the key to exist, so each case's part must have a state
    // with a status.
    const bool pushed = c.part["state"]["status"] == "completed";
    Activities expected{activity("s:start", "s", 1, started("/w", "T")),
                        activity("s:prt_1", "s", 10, events::PromptSubmitted{"push it"}),
                        activity("s:prt_2", "s", 11, events::ToolUsed{"bash", "git push origin main"})};
    // Order matters in this list: the push at 12, the end of the call, precedes a turn ending at
    // 20.
    if (pushed) expected.push_back(activity("s:prt_2#codePushed", "s", 12, events::CodePushed{}));
    if (c.ends) expected.push_back(activity("s:msg_2", "s", 20, events::TurnCompleted{}));
    EXPECT_EQ(result, expected) << c.name;
  }
}

// The rejection is usually seen on a later read than the step it ends: the
// open message is read again and ends the turn once it is finished.
TEST(OpenCodeListener, RejectedPermissionEndsTheTurnOfAMessageReadBefore) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  OpenCodeDatabase database(path, JournalMode::writeAheadLog);
  const Json input = {{"filePath", "/w/a.txt"}};
  database.session("s", std::nullopt, "/w", "T", 1, 7000);
  database.message("msg_1", "s", 10, {{"role", "user"}});
  database.message("msg_2", "s", 11, assistant(std::nullopt));
  // Reported as soon as it runs. When the same row later turns into a refused call, no second use
  // may follow.
  database.part("prt_2", "msg_2", "s", 11, tool("edit", "running", input, 11));
  OpenCodeListener listener(path, 3600, ToolCatalog::standard());
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("s:start", "s", 1, started("/w", "T")),
                                                 activity("s:prt_2", "s", 11, events::ToolUsed{"edit", "/w/a.txt"})}));
  EXPECT_EQ(listener.progress().openMessages, (std::map<std::string, std::string>{{"s", "msg_2"}}));

  // The part keeps its id and is rewritten in place, the step gets its finish and completion time,
  // and only then does the listener poll. It must return to both rows, although its position is
  // already past msg_2 and prt_2.
  database.part("prt_2", "msg_2", "s", 11, failedTool("edit", input, rejected, 11, 15));
  database.part("prt_3", "msg_2", "s", 16, {{"type", "step-finish"}, {"reason", "tool-calls"}});
  database.message("msg_2", "s", 16, assistant("tool-calls", 16));
  // Just the end of the turn, dated by the completion at 16. Both sets are then empty, so neither
  // row is followed any further.
  EXPECT_EQ(listener.poll(at(7200)), (Activities{activity("s:msg_2", "s", 16, events::TurnCompleted{})}));
  EXPECT_TRUE(listener.progress().openMessages.empty());
  EXPECT_TRUE(listener.progress().unfinishedParts.empty());
}

// OpenCode 1.19.5's own tables and the rows of an `opencode run` whose bash
// call the user refused permission for; the assistant step and its bash call
// are written by each case below.
constexpr const char* refusedRunSchema = R"sql(
CREATE TABLE `session` (
          `id` text PRIMARY KEY,
          `project_id` text NOT NULL,
          `workspace_id` text,
          `parent_id` text,
          `slug` text NOT NULL,
          `directory` text NOT NULL,
          `path` text,
          `title` text NOT NULL,
          `version` text NOT NULL,
          `share_url` text,
          `summary_additions` integer,
          `summary_deletions` integer,
          `summary_files` integer,
          `summary_diffs` text,
          `metadata` text,
          `cost` real DEFAULT 0 NOT NULL,
          `tokens_input` integer DEFAULT 0 NOT NULL,
          `tokens_output` integer DEFAULT 0 NOT NULL,
          `tokens_reasoning` integer DEFAULT 0 NOT NULL,
          `tokens_cache_read` integer DEFAULT 0 NOT NULL,
          `tokens_cache_write` integer DEFAULT 0 NOT NULL,
          `revert` text,
          `permission` text,
          `agent` text,
          `model` text,
          `time_created` integer NOT NULL,
          `time_updated` integer NOT NULL,
          `time_compacting` integer,
          `time_archived` integer,
          CONSTRAINT `fk_session_project_id_project_id_fk` FOREIGN KEY (`project_id`) REFERENCES `project`(`id`) ON DELETE CASCADE
        );
CREATE TABLE `message` (
          `id` text PRIMARY KEY,
          `session_id` text NOT NULL,
          `time_created` integer NOT NULL,
          `time_updated` integer NOT NULL,
          `data` text NOT NULL,
          CONSTRAINT `fk_message_session_id_session_id_fk` FOREIGN KEY (`session_id`) REFERENCES `session`(`id`) ON DELETE CASCADE
        );
CREATE TABLE `part` (
          `id` text PRIMARY KEY,
          `message_id` text NOT NULL,
          `session_id` text NOT NULL,
          `time_created` integer NOT NULL,
          `time_updated` integer NOT NULL,
          `data` text NOT NULL,
          CONSTRAINT `fk_part_message_id_message_id_fk` FOREIGN KEY (`message_id`) REFERENCES `message`(`id`) ON DELETE CASCADE
        );
)sql";
// The last three parts name a message that is not inserted here, and the session table refers to a
// project table that is not created. SQLite checks foreign keys only on connections that switch
// this on; with it on, these inserts would fail. The prompt's quotation marks belong to its text
// and are expected back in the activity.
constexpr const char* refusedRunRows = R"sql(
INSERT INTO session (id,project_id,workspace_id,parent_id,slug,directory,path,title,version,share_url,summary_additions,summary_deletions,summary_files,summary_diffs,metadata,cost,tokens_input,tokens_output,tokens_reasoning,tokens_cache_read,tokens_cache_write,revert,permission,agent,model,time_created,time_updated,time_compacting,time_archived) VALUES ('ses_d93a750dbffedj7CiZI53GgWDt','68cbde088daa07fcaba1072238d3cf7accc4d4ec',NULL,NULL,'eager-sailor','/home/u/project','','Fake session title','1.19.5',NULL,0,0,0,NULL,NULL,0.0,100,20,0,0,0,NULL,'[{"permission":"question","pattern":"*","action":"deny"},{"permission":"plan_enter","pattern":"*","action":"deny"},{"permission":"plan_exit","pattern":"*","action":"deny"}]','build','{"id":"fake-model","providerID":"fake","variant":"default"}',1797114081061,1797114088397,NULL,NULL);
INSERT INTO message (id,session_id,time_created,time_updated,data) VALUES ('msg_26c58af77001gZK9uWuF4nQ20j','ses_d93a750dbffedj7CiZI53GgWDt',1797114081143,1797114084199,'{"role":"user","time":{"created":1797114081143},"agent":"build","model":{"providerID":"fake","modelID":"fake-model"},"summary":{"diffs":[]}}');
INSERT INTO part (id,message_id,session_id,time_created,time_updated,data) VALUES ('prt_26c58af85001yex9MabEgbV7bU','msg_26c58af77001gZK9uWuF4nQ20j','ses_d93a750dbffedj7CiZI53GgWDt',1797114081166,1797114081167,'{"type":"text","text":"\"Add a notes file, commit it and push it to origin.\""}');
INSERT INTO part (id,message_id,session_id,time_created,time_updated,data) VALUES ('prt_26c58c109001n2SqwQeNKs8TcJ','msg_26c58b878001EXGlf2p5ios5c4','ses_d93a750dbffedj7CiZI53GgWDt',1797114085641,1797114085642,'{"snapshot":"8c8f23434aad3327b67129d68dca5e17d93829c5","type":"step-start"}');
INSERT INTO part (id,message_id,session_id,time_created,time_updated,data) VALUES ('prt_26c58c302001F2qRV6nS1APFfa','msg_26c58b878001EXGlf2p5ios5c4','ses_d93a750dbffedj7CiZI53GgWDt',1797114086151,1797114087700,'{"type":"text","text":"Pushing.","time":{"start":1797114086146,"end":1797114087697}}');
INSERT INTO part (id,message_id,session_id,time_created,time_updated,data) VALUES ('prt_26c58cb5e001G6JqDvvbNMD1vU','msg_26c58b878001EXGlf2p5ios5c4','ses_d93a750dbffedj7CiZI53GgWDt',1797114088287,1797114088295,'{"reason":"tool-calls","snapshot":"8c8f23434aad3327b67129d68dca5e17d93829c5","type":"step-finish","tokens":{"total":120,"input":100,"output":20,"reasoning":0,"cache":{"write":0,"read":0}},"cost":0}');
)sql";

// The step as OpenCode finally leaves it, with its finish and completion time.
const Json refusedStep = Json::parse(
    R"({"parentID":"msg_26c58af77001gZK9uWuF4nQ20j","role":"assistant","mode":"build","agent":"build","path":{"cwd":"/home/u/project","root":"/home/u/project"},"cost":0,"tokens":{"total":120,"input":100,"output":20,"reasoning":0,"cache":{"write":0,"read":0}},"modelID":"fake-model","providerID":"fake","time":{"created":1797114083449,"completed":1797114088385},"finish":"tool-calls"})");
// The bash call as OpenCode leaves it once the user refused it.
const Json refusedCall = Json::parse(
    R"({"type":"tool","tool":"bash","callID":"call_2_2","state":{"status":"error","input":{"command":"git push origin main","description":"Run a command"},"error":"The user rejected permission to use this specific tool call.","time":{"start":1797114087675,"end":1797114088149}}})");

// Live, OpenCode writes a step's "finish" before its completion time, each
// in its own update of the same row, and the listener reads in between.
TEST(OpenCodeListener, StepFinishedBeforeItsCompletionTimeEndsTheTurnOnce) {
  const std::string session = "ses_d93a750dbffedj7CiZI53GgWDt";
  // Must equal the message id used by the step's parts in the rows above, since the writes below
  // supply that message.
  const std::string step = "msg_26c58b878001EXGlf2p5ios5c4";
  const std::string call = "prt_26c58c8e8001lYKmcCYm1zSnqd";
  // An empty id gives the name of the session itself, which is also the root of every activity
  // here; otherwise the id is appended after a colon.
  const auto opencode = [&](const std::string& id) { return "opencode:" + session + (id.empty() ? "" : ":" + id); };
  const auto when = [](std::int64_t milliseconds) {
    return TimeBase::fromUnixMilliseconds(static_cast<double>(milliseconds));
  };

  // The state between the two updates: finish "tool-calls" is present, the completion time is not.
  // The variants are copied from one another in order, so "stopped" lacks the time too, while
  // "stoppedAndCompleted" starts again from the full step.
  Json unfinished = refusedStep;
  unfinished["time"].erase("completed");
  Json stopped = unfinished;
  stopped["finish"] = "stop";
  Json stoppedAndCompleted = refusedStep;
  stoppedAndCompleted["finish"] = "stop";
  Json running = refusedCall;
  // Replaces the whole state, which also removes the error and the end time of the refused call.
  running["state"] = {
      {"status", "running"}, {"input", refusedCall["state"]["input"]}, {"time", {{"start", 1797114087675}}}};
  Json pushed = refusedCall;
  pushed["state"].erase("error");
  pushed["state"]["status"] = "completed";
  pushed["state"]["output"] = "";
  pushed["state"]["metadata"] = {{"exit", 0}};

  // Only returns the SQL, so the cases can list their writes before any database exists. Unlike
  // the helpers of OpenCodeDatabase, it takes real milliseconds and keeps the creation time apart
  // from the update time.
  const auto writeStep = [&](std::int64_t updated, const Json& data) {
    return "INSERT INTO message (id,session_id,time_created,time_updated,data) VALUES (" + quoted(step) + ", " +
           quoted(session) + ", 1797114083449, " + std::to_string(updated) + ", " + quoted(data.dump()) +
           ") ON CONFLICT(id) DO UPDATE SET time_updated = excluded.time_updated, data = excluded.data";
  };
  const auto writeCall = [&](std::int64_t updated, const Json& data) {
    return "INSERT INTO part (id,message_id,session_id,time_created,time_updated,data) VALUES (" + quoted(call) + ", " +
           quoted(step) + ", " + quoted(session) + ", 1797114087657, " + std::to_string(updated) + ", " +
           quoted(data.dump()) +
           ") ON CONFLICT(id) DO UPDATE SET time_updated = excluded.time_updated, data = excluded.data";
  };
  const AgentActivity start{opencode("start"), opencode(""), when(1797114081061),
                            started("/home/u/project", "Fake session title")};
  const AgentActivity prompt{opencode("prt_26c58af85001yex9MabEgbV7bU"), opencode(""), when(1797114081166),
                             events::PromptSubmitted{"\"Add a notes file, commit it and push it to origin.\""}};
  // Dated by the start inside the call's state, 1797114087675, and not by the creation time of its
  // row, 1797114087657. The two differ only in their last digits and are easily confused.
  const AgentActivity bash{opencode(call), opencode(""), when(1797114087675),
                           events::ToolUsed{"bash", "git push origin main"}};
  const AgentActivity codePushed{opencode(call) + "#codePushed", opencode(""), when(1797114088149),
                                 events::CodePushed{}};
  // Takes the time as an argument because its source differs: the refused step ends at its
  // completion time, ...088385, although the row was updated at ...088387, and the ordinary stop,
  // read before it has one, at the update time ...088295.
  const auto turnEnd = [&](std::int64_t at) {
    return AgentActivity{opencode(step), opencode(""), when(at), events::TurnCompleted{}};
  };

  // The writes are run first, then a single poll must return exactly the expected activities. A
  // step with no writes checks that reading the same rows again reports nothing.
  struct Step {
    std::vector<std::string> writes;
    Activities expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A refused step is held back until its completion time is there, whether the refusal or the
  // finish was seen first. A "stop" ends the turn at once, and the completion time that arrives
  // later must not end it a second time.
  const std::vector<Case> cases{
      {"refused, then the step finished, then completed",
       {{{writeCall(1797114088150, refusedCall), writeStep(1797114088295, unfinished)}, {start, prompt, bash}},
        {{writeStep(1797114088387, refusedStep)}, {turnEnd(1797114088385)}},
        {{}, {}}}},
      {"the step finished, then the call refused, then completed",
       {{{writeCall(1797114087700, running), writeStep(1797114088295, unfinished)}, {start, prompt, bash}},
        {{writeCall(1797114088150, refusedCall)}, {}},
        {{writeStep(1797114088387, refusedStep)}, {turnEnd(1797114088385)}},
        {{}, {}}}},
      {"an ordinary end of the turn before its completion time",
       {{{writeCall(1797114088150, pushed), writeStep(1797114088295, stopped)},
         {start, prompt, bash, codePushed, turnEnd(1797114088295)}},
        {{writeStep(1797114088387, stoppedAndCompleted)}, {}},
        {{}, {}}}},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    const std::string path = directory / "opencode.db";
    testing::AgentDatabase database(path, JournalMode::writeAheadLog, refusedRunSchema);
    database.exec(refusedRunRows);
    OpenCodeListener listener(path, 3600, ToolCatalog::standard());
    // One listener serves all steps of a case, so what it remembers from one read shapes the next.
    // The poll times rise by a second per step and stay close to the session's last update, well
    // inside the window.
    for (size_t index = 0; index < c.steps.size(); ++index) {
      for (const auto& write : c.steps[index].writes) database.exec(write);
      // The files were written moments ago, so every poll reads them again.
      EXPECT_EQ(listener.poll(when(1797114090000 + static_cast<std::int64_t>(index) * 1000)), c.steps[index].expected)
          << c.name << ", read " << index;
    }
    // A message or part left in these sets would be read again on later polls although nothing
    // more is to come from it.
    EXPECT_TRUE(listener.progress().openMessages.empty()) << c.name;
    EXPECT_TRUE(listener.progress().unfinishedParts.empty()) << c.name;
  }
}

// The environment is passed in as a value, so the cases do not depend on the variables of the
// machine running the tests.
struct LocationCase {
  Environment environment;
  std::string expected;
};

TEST(OpenCodeListener, FindsItsDatabase) {
  // OPENCODE_DB wins over XDG_DATA_HOME. A relative value is resolved against the opencode data
  // directory and normalized: /data/opencode/../other/./x.db becomes /data/other/x.db. An empty
  // variable counts as unset, and ":memory:" names no file another process could read, so both
  // fall back to the default location under the home directory.
  const std::vector<LocationCase> cases{
      {{}, "/home/u/.local/share/opencode/opencode.db"},
      {{{"XDG_DATA_HOME", ""}}, "/home/u/.local/share/opencode/opencode.db"},
      {{{"XDG_DATA_HOME", "/data"}}, "/data/opencode/opencode.db"},
      {{{"XDG_DATA_HOME", "/data"}, {"OPENCODE_DB", "/db/x.db"}}, "/db/x.db"},
      {{{"XDG_DATA_HOME", "/data"}, {"OPENCODE_DB", "../other/./x.db"}}, "/data/other/x.db"},
      {{{"OPENCODE_DB", ":memory:"}}, "/home/u/.local/share/opencode/opencode.db"},
      {{{"OPENCODE_DB", ""}}, "/home/u/.local/share/opencode/opencode.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenCodeListener::defaultDatabase(c.environment, "/home/u"), c.expected);
}

}  // namespace openCodeListenerTests
}  // namespace
}  // namespace vessamire
