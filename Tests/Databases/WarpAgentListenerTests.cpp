#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "ActivityPrinting.h"
#include "Listeners/WarpAgentListener.h"
#include "TemporaryDirectory.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace warpAgentListenerTests {

using testing::JournalMode;
using testing::quoted;
using testing::TemporaryDirectory;
using Activities = std::vector<AgentActivity>;
using Value = ReadOnlySQLite::Value;

// 2025-01-15 10:00:00 UTC; the tests count seconds from it.
constexpr double base = 1736935200.0;
Time at(double seconds) { return TimeBase::fromUnixSeconds(base + seconds); }
std::string stored(double seconds) { return WarpAgentListener::text(at(seconds)) + ".250000"; }

AgentActivity started(const std::string& conversation, const std::string& suffix, double seconds,
                      std::optional<std::string> directory, std::optional<std::string> title) {
  const std::string session = "warp:" + conversation;
  return {session + ":" + suffix, session, at(seconds) + 0.25,
          events::SessionStarted{AgentKind::warp, std::move(directory), std::move(title)}};
}
AgentActivity prompt(const std::string& conversation, const std::string& exchange, double seconds, std::string text) {
  const std::string session = "warp:" + conversation;
  return {session + ":" + exchange, session, at(seconds) + 0.25, events::PromptSubmitted{std::move(text)}};
}
AgentActivity turn(const std::string& conversation, const std::string& key, double seconds) {
  const std::string session = "warp:" + conversation;
  return {session + ":" + key + ":turn", session, at(seconds) + 0.25, events::TurnCompleted{}};
}
AgentActivity ended(const std::string& conversation, int revision, double seconds) {
  const std::string session = "warp:" + conversation;
  return {session + ":update-" + std::to_string(revision), session, at(seconds) + 0.25, events::SessionEnded{}};
}

// Warp's two tables as the agent writes them.
class WarpDatabase : public testing::AgentDatabase {
 public:
  WarpDatabase(const std::string& path, JournalMode mode)
      : AgentDatabase(path, mode,
                      "CREATE TABLE agent_conversations (id INTEGER PRIMARY KEY AUTOINCREMENT, conversation_id TEXT NOT NULL UNIQUE,"
                      " conversation_data TEXT NOT NULL, last_modified_at TEXT NOT NULL, summary TEXT);"
                      "CREATE TABLE ai_queries (id INTEGER PRIMARY KEY AUTOINCREMENT, exchange_id TEXT NOT NULL,"
                      " conversation_id TEXT NOT NULL, start_ts TEXT NOT NULL, input TEXT NOT NULL, working_directory TEXT,"
                      " output_status TEXT NOT NULL, model_id TEXT)") {}

  void conversation(const std::string& id, double modified, const std::string& summary = "{}",
                    const std::string& data = "{}") const {
    exec("INSERT INTO agent_conversations (conversation_id, conversation_data, last_modified_at, summary) VALUES (" +
         quoted(id) + ", " + quoted(data) + ", " + quoted(stored(modified)) + ", " + quoted(summary) +
         ") ON CONFLICT(conversation_id) DO UPDATE SET conversation_data = excluded.conversation_data,"
         " last_modified_at = excluded.last_modified_at, summary = excluded.summary");
  }
  void query(int id, const std::string& exchange, const std::string& conversation, double start,
             const std::string& status, const std::string& directory, const std::string& text) const {
    exec("INSERT INTO ai_queries (id, exchange_id, conversation_id, start_ts, input, working_directory, output_status)"
         " VALUES (" + std::to_string(id) + ", " + quoted(exchange) + ", " + quoted(conversation) + ", " +
         quoted(stored(start)) + ", " + quoted(R"([{"Query":{"text":)" + Json(text).dump() + "}}]") + ", " +
         (directory.empty() ? "NULL" : quoted(directory)) + ", " + quoted(status) + ")");
  }
};

std::string summary(const std::string& title, const std::string& directory) {
  return Json{{"title", title}, {"initial_working_directory", directory}}.dump();
}

class WarpListening : public ::testing::TestWithParam<JournalMode> {
 protected:
  TemporaryDirectory directory;
  std::string path = directory / "warp.sqlite";
  WarpDatabase database{path, GetParam()};
};

TEST_P(WarpListening, FollowsConversationsWhileWarpWritesAndNeverChangesTheFile) {
  database.conversation("a", 7000, summary("Fix login", "/w/a"));
  database.query(1, "e1", "a", 6000, "Success", "/w/a", "first");
  database.query(2, "e2", "a", 6900, "Success", "/w/a2", "second");
  database.conversation("b", 100);
  database.query(3, "e3", "b", 50, "Success", "", "old");
  database.conversation("c", 100, "not json");
  database.query(4, "e4", "c", 6800, "\"Pending\"", "/w/c", "pending   one\n");
  database.conversation("d", 7000, "{}", R"({"parent_conversation_id":"a"})");
  database.query(5, "e5", "d", 7000, "Success", "", "child");
  database.conversation("e", 7000, "{}", R"({"is_remote_child":true})");
  // Warp holds a write open while the listener reads.
  database.exec("BEGIN; INSERT INTO ai_queries (exchange_id, conversation_id, start_ts, input, output_status)"
                " VALUES ('x', 'a', '2025-01-15 11:00:00', '[]', 'Success')");

  WarpAgentListener listener(path, 3600);
  auto before = database.files();
  EXPECT_EQ(listener.poll(at(7010)),
            (Activities{started("a", "start", 6000, "/w/a", "Fix login"),
                        started("a", "update-1", 6900, "/w/a2", "Fix login"), prompt("a", "e2", 6900, "second"),
                        started("c", "start", 100, std::nullopt, std::nullopt),
                        started("c", "update-1", 6800, "/w/c", std::nullopt), prompt("c", "e4", 6800, "pending one")}));
  EXPECT_EQ(database.files(), before);
  EXPECT_EQ(listener.progress().lastQueryID, 5);
  EXPECT_EQ(listener.progress().children, (std::set<std::string>{"d", "e"}));
  EXPECT_EQ(listener.progress().sessions.size(), 2u);
  database.exec("ROLLBACK");

  database.conversation("a", 7100, summary("Fix login v2", "/w/ignored"));
  database.query(6, "e6", "a", 7100, "Success", "/w/a2", "third");
  database.query(7, "e7", "b", 7150, "Success", "", "back again");
  database.exec("DELETE FROM agent_conversations WHERE conversation_id = 'c'");
  before = database.files();
  EXPECT_EQ(listener.poll(at(7200)),
            (Activities{started("a", "update-2", 7100, "/w/a2", "Fix login v2"), turn("a", "e2", 7100),
                        prompt("a", "e6", 7100, "third"), started("b", "start", 50, std::nullopt, std::nullopt),
                        prompt("b", "e7", 7150, "back again"), ended("c", 2, 6800), turn("a", "e6", 7100)}));
  EXPECT_EQ(database.files(), before);
  EXPECT_EQ(listener.progress().lastQueryID, 7);

  // Just written: read again although nothing changed; nothing is repeated,
  // and the pending turn of the ended conversation never settles.
  EXPECT_FALSE(listener.lastRead());
  EXPECT_EQ(listener.poll(at(7300)), (Activities{turn("b", "e7", 7150)}));
  EXPECT_EQ(listener.poll(at(9999)), Activities{});
  EXPECT_EQ(database.files(), before);
  // The writer is not locked out.
  database.query(8, "e8", "a", 9000, "Success", "", "fourth");
  // Every lock is released after a poll: Warp can take the file exclusively at once.
  EXPECT_EQ(database.tryExec("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK);
}

TEST_P(WarpListening, AttachesAgainAfterAFailedFirstRead) {
  database.exec("DROP TABLE ai_queries");
  database.conversation("a", 7000, summary("T", "/w"));
  WarpAgentListener listener(path, 3600);
  EXPECT_EQ(listener.poll(at(7010)), Activities{});
  EXPECT_FALSE(listener.progress().hasAttached);
  EXPECT_EQ(listener.progress(), WarpAgentListener::Progress{});
  database.exec("CREATE TABLE ai_queries (id INTEGER PRIMARY KEY, exchange_id TEXT, conversation_id TEXT, start_ts TEXT,"
                " input TEXT, working_directory TEXT, output_status TEXT)");
  EXPECT_EQ(listener.poll(at(7010)), (Activities{started("a", "start", 7000, "/w", "T")}));
  EXPECT_EQ(listener.progress().lastQueryID, 0);
  database.query(1, "e1", "a", 7005, "Success", "", "go");
  EXPECT_EQ(listener.poll(at(7010)), (Activities{prompt("a", "e1", 7005, "go")}));
}

TEST_P(WarpListening, FailedReadInTheMiddleLeavesTheListenerAsItWas) {
  database.conversation("a", 7000, summary("T", "/w"));
  database.query(1, "e1", "a", 6990, "Success", "", "go");
  WarpAgentListener listener(path, 3600);
  EXPECT_EQ(listener.poll(at(7000)).size(), 2u);
  const auto progress = listener.progress();

  // The conversation is read first; the query statement then fails.
  database.conversation("a", 7050, summary("T2", "/w"));
  database.query(2, "e2", "a", 7050, "Success", "", "next");
  database.exec("ALTER TABLE ai_queries RENAME COLUMN working_directory TO cwd");
  EXPECT_EQ(listener.poll(at(7060)), Activities{});
  EXPECT_EQ(listener.progress(), progress);
  EXPECT_FALSE(listener.lastRead());

  database.exec("ALTER TABLE ai_queries RENAME COLUMN cwd TO working_directory");
  EXPECT_EQ(listener.poll(at(7060)), (Activities{started("a", "update-1", 7050, "/w", "T2"),
                                                 turn("a", "e1", 7050), prompt("a", "e2", 7050, "next")}));
}

INSTANTIATE_TEST_SUITE_P(Modes, WarpListening,
                         ::testing::Values(JournalMode::rollback, JournalMode::writeAheadLog),
                         [](const auto& info) {
                           return info.param == JournalMode::rollback ? std::string("rollbackJournal")
                                                                      : std::string("writeAheadLog");
                         });

TEST(WarpListener, WithoutADatabaseEveryPollIsEmpty) {
  TemporaryDirectory directory;
  WarpAgentListener none(std::nullopt, 3600);
  EXPECT_EQ(none.poll(at(0)), Activities{});
  WarpAgentListener missing(directory / "warp.sqlite", 3600);
  EXPECT_EQ(missing.poll(at(0)), Activities{});
  EXPECT_FALSE(missing.progress().hasAttached);
  EXPECT_TRUE(testing::filesIn(directory.path()).empty());
}

TEST(WarpListener, ReadsAWriteAheadLoggedDatabaseWithoutItsLogAndCreatesNone) {
  TemporaryDirectory directory;
  const std::string path = directory / "warp.sqlite";
  WarpDatabase database(path, JournalMode::writeAheadLog);
  database.conversation("a", 7000, summary("T", "/w"));
  database.close();
  const auto before = testing::filesIn(directory.path());
  ASSERT_EQ(before.size(), 1u);
  WarpAgentListener listener(path, 3600);
  EXPECT_EQ(listener.poll(at(7010)), (Activities{started("a", "start", 7000, "/w", "T")}));
  EXPECT_EQ(testing::filesIn(directory.path()), before);
}

TEST(WarpListener, UnchangedFilesAreNotReadButTurnsStillSettle) {
  TemporaryDirectory directory;
  const std::string path = directory / "warp.sqlite";
  WarpDatabase database(path, JournalMode::rollback);
  database.conversation("a", 7000, summary("T", "/w"));
  database.query(1, "e1", "a", 7000, "Success", "", "go");
  testing::settleFiles({path});
  WarpAgentListener listener(path, 3600);
  EXPECT_EQ(listener.poll(at(7010)).size(), 2u);
  ASSERT_TRUE(listener.lastRead());

  // A change the file's status does not show is not seen...
  testing::keepingModificationTime(path, [&] {
    database.exec("UPDATE agent_conversations SET summary = '{\"title\":\"U\"}', last_modified_at = " +
                  quoted(stored(7020)));
  });
  EXPECT_EQ(listener.poll(at(7050)), Activities{});
  // ...yet the open turn closes once the settle period has passed.
  EXPECT_EQ(listener.poll(at(7091)), (Activities{turn("a", "e1", 7000)}));
  // Once the status changes, the change is read.
  testing::settleFiles({path});
  EXPECT_EQ(listener.poll(at(7100)), (Activities{started("a", "update-1", 7020, "/w", "U")}));
}

// A rollback-journal database holding one conversation, which the listener
// has already reported at its first poll.
class WarpAfterFirstPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    database.conversation("a", 7000, summary("T", "/w"));
    EXPECT_EQ(listener.poll(at(7010)).size(), 1u);
  }

  TemporaryDirectory directory;
  std::string path = directory / "warp.sqlite";
  WarpDatabase database{path, JournalMode::rollback};
  WarpAgentListener listener{path, 3600};  // reads nothing until polled
};

TEST_F(WarpAfterFirstPoll, JustWrittenFileIsReadAgainEvenWithTheSameStatus) {
  EXPECT_FALSE(listener.lastRead());
  testing::keepingModificationTime(path, [&] { database.query(1, "e1", "a", 7005, "Success", "", "go"); });
  EXPECT_EQ(listener.poll(at(7010)), (Activities{prompt("a", "e1", 7005, "go")}));
}

TEST_F(WarpAfterFirstPoll, BusyDatabaseIsReadAtALaterPoll) {
  database.exec("BEGIN EXCLUSIVE");
  database.query(1, "e1", "a", 7005, "Success", "", "go");
  const auto progress = listener.progress();
  EXPECT_EQ(listener.poll(at(7010)), Activities{});
  EXPECT_EQ(listener.progress(), progress);
  database.exec("COMMIT");
  EXPECT_EQ(listener.poll(at(7010)), (Activities{prompt("a", "e1", 7005, "go")}));
}

TEST_F(WarpAfterFirstPoll, ConversationFoundToBeAChildDisappearsWithoutAnEnd) {
  database.conversation("a", 7020, summary("T", "/w"), R"({"parent_conversation_id":""})");
  EXPECT_EQ(listener.poll(at(7030)), Activities{});
  EXPECT_EQ(listener.progress().sessions.count("a"), 0u);
  database.exec("DELETE FROM agent_conversations");
  database.query(1, "e1", "a", 7040, "Success", "", "ignored");
  EXPECT_EQ(listener.poll(at(7050)), Activities{});
}

TEST(WarpListener, FirstQueryOfANewConversationIsReportedAfterAnEmptyStart) {
  TemporaryDirectory directory;
  const std::string path = directory / "warp.sqlite";
  WarpDatabase database(path, JournalMode::writeAheadLog);
  WarpAgentListener listener(path, 3600);
  EXPECT_EQ(listener.poll(at(7000)), Activities{});
  EXPECT_TRUE(listener.progress().hasAttached);
  EXPECT_EQ(listener.progress().lastQueryID, 0);
  // A query whose conversation row is not written yet still announces it;
  // the long prompt is shortened to 120 characters.
  const std::string longPrompt(130, 'p');
  database.query(1, "e1", "n", 7005, "Success", "/w/n", longPrompt);
  EXPECT_EQ(listener.poll(at(7010)),
            (Activities{started("n", "start", 7005, "/w/n", std::nullopt),
                        prompt("n", "e1", 7005, std::string(119, 'p') + "\xE2\x80\xA6")}));
}

TEST(WarpListener, WindowBeyondEveryTimeTakesEveryConversation) {
  TemporaryDirectory directory;
  const std::string path = directory / "warp.sqlite";
  WarpDatabase database(path, JournalMode::rollback);
  database.conversation("a", 10, summary("T", "/w"));
  WarpAgentListener listener(path, std::numeric_limits<double>::infinity());
  EXPECT_EQ(listener.poll(at(7200)), (Activities{started("a", "start", 10, "/w", "T")}));
}

struct RowCase {
  const char* name;
  ReadOnlySQLite::Row row;
  std::optional<WarpQueryRow> expected;
};

TEST(WarpListener, ConvertsQueryRows) {
  const auto row = [](Value id, Value exchange, Value start, Value status, Value directory, Value prompt) {
    return ReadOnlySQLite::Row{id, exchange, Value::text("c"), start, status, directory, prompt};
  };
  const Value start = Value::text("2025-01-15 10:00:05");
  const std::vector<RowCase> cases{
      {"complete", row(Value::integer(3), Value::text("x"), start, Value::text("\"\"Done\""), Value::text("/w"), Value::text(" a \n b ")),
       WarpQueryRow{3, "x", "c", at(5), "Done", "/w", "a b"}},
      {"loose", row(Value::integer(3), Value::text("x"), start, Value::integer(1), Value::text(""), Value::null()),
       WarpQueryRow{3, "x", "c", at(5), "", std::nullopt, ""}},
      {"onlyQuotes", row(Value::integer(3), Value::text("x"), start, Value::text("\"\""), Value::null(), Value::other()),
       WarpQueryRow{3, "x", "c", at(5), "", std::nullopt, ""}},
      {"textID", row(Value::text("3"), Value::text("x"), start, Value::null(), Value::null(), Value::null()), std::nullopt},
      {"nullExchange", row(Value::integer(3), Value::null(), start, Value::null(), Value::null(), Value::null()), std::nullopt},
      {"badStart", row(Value::integer(3), Value::text("x"), Value::text("2025-13-01 00:00:00"), Value::null(), Value::null(), Value::null()), std::nullopt},
      {"short", ReadOnlySQLite::Row{Value::integer(3), Value::text("x"), Value::text("c"), start}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WarpAgentListener::queryRow(c.row), c.expected) << c.name;
}

TEST(WarpListener, NamesItsDatabaseAndSessions) {
  EXPECT_EQ(WarpAgentListener::defaultDatabase("/Users/u"),
            "/Users/u/Library/Group Containers/2BBY89MBSN.dev.warp/Library/Application Support/"
            "dev.warp.Warp-Stable/warp.sqlite");
  EXPECT_TRUE(WarpAgentListener::isSessionID("warp:abc"));
  EXPECT_FALSE(WarpAgentListener::isSessionID("war"));
  EXPECT_FALSE(WarpAgentListener::isSessionID("opencode:warp:"));
}

}  // namespace warpAgentListenerTests
}  // namespace
}  // namespace vessamire
