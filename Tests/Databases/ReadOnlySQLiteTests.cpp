#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Listeners/ReadOnlySQLite.h"
#include "TemporaryDirectory.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace readOnlySQLiteTests {

using testing::JournalMode;
using testing::TemporaryDirectory;
using testing::WritableDatabase;
using Value = ReadOnlySQLite::Value;

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : testing::filesIn(directory)) names.insert(name);
  return names;
}

TEST(ReadOnlySQLite, MissingFileFailsWithCannotOpenAndCreatesNothing) {
  TemporaryDirectory directory;
  const auto opened = ReadOnlySQLite::open(directory / "absent.db", 100);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), ReadOnlySQLite::Failure{14});
  EXPECT_TRUE(namesIn(directory.path()).empty());
}

TEST(ReadOnlySQLite, FileThatIsNotADatabaseFailsAtTheFirstStatement) {
  TemporaryDirectory directory;
  const auto path = directory.write("junk.db", std::string(4096, 'x'));
  const auto opened = ReadOnlySQLite::open(path, 100);
  if (opened) {
    const auto rows = opened->query("SELECT 1 FROM sqlite_master");
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().code, 26);  // SQLITE_NOTADB
  } else {
    EXPECT_EQ(opened.error().code, 26);
  }
  EXPECT_EQ(testing::filesIn(directory.path()), (std::map<std::string, std::string>{{"junk.db", std::string(4096, 'x')}}));
}

struct LayoutCase {
  const char* name;
  JournalMode mode;
  bool keepsWriterOpen;    // a live writer keeps the "-wal" file
  bool expectsImmutable;
};

class ReadOnlySQLiteLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReadOnlySQLiteLayouts, ReadsEveryColumnKindAndLeavesTheFilesAlone) {
  const auto& layout = GetParam();
  TemporaryDirectory directory;
  const std::string path = directory / "agent.db";
  WritableDatabase writer(path, layout.mode);
  writer.exec(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB);"
      "INSERT INTO t VALUES (1, 'één', 1.5, x'00ff');"
      "INSERT INTO t VALUES (2, NULL, NULL, NULL);"
      "INSERT INTO t VALUES (-9223372036854775808, CAST(x'61ff62' AS TEXT), NULL, NULL);");
  if (!layout.keepsWriterOpen) writer.close();
  EXPECT_EQ(std::filesystem::exists(path + "-wal"), layout.keepsWriterOpen && layout.mode == JournalMode::writeAheadLog);

  const auto uri = ReadOnlySQLite::uri(path);
  ASSERT_TRUE(uri);
  EXPECT_EQ(*uri, "file:" + path + (layout.expectsImmutable ? "?mode=ro&immutable=1" : "?mode=ro"));

  const auto before = testing::filesIn(directory.path());
  {
    auto database = ReadOnlySQLite::open(path, 100);
    ASSERT_TRUE(database) << database.error().code;
    const auto rows = database->query("SELECT id, name, score, data FROM t ORDER BY id");
    ASSERT_TRUE(rows) << rows.error().code;
    const std::vector<ReadOnlySQLite::Row> expected{
        {Value::integer(INT64_MIN), Value::text("a\xEF\xBF\xBD" "b"), Value::null(), Value::null()},
        {Value::integer(1), Value::text("één"), Value::other(), Value::other()},
        {Value::integer(2), Value::null(), Value::null(), Value::null()},
    };
    EXPECT_EQ(*rows, expected);
  }
  const auto after = testing::filesIn(directory.path());
  // The reader creates no file and changes neither the database nor its log
  // (the shared-memory index belongs to the live writer and is left out).
  EXPECT_EQ(namesIn(directory.path()), [&] {
    std::set<std::string> names;
    for (const auto& [name, bytes] : before) names.insert(name);
    return names;
  }());
  for (const char* name : {"agent.db", "agent.db-wal"}) {
    ASSERT_EQ(before.count(name), after.count(name)) << name;
    if (before.count(name)) {
      EXPECT_TRUE(before.at(name) == after.at(name)) << name << " changed";
    }
  }
  // The writer is not locked out afterwards.
  if (layout.keepsWriterOpen) writer.exec("INSERT INTO t VALUES (3, 'later', NULL, NULL)");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadOnlySQLiteLayouts,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        LayoutCase{"rollbackJournal", JournalMode::rollback, true, false},
        LayoutCase{"rollbackJournalClosed", JournalMode::rollback, false, false},
        LayoutCase{"writeAheadLogWithLog", JournalMode::writeAheadLog, true, false},
        LayoutCase{"writeAheadLogWithoutLog", JournalMode::writeAheadLog, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadOnlySQLite, HeaderDecidesWriteAheadLogging) {
  TemporaryDirectory directory;
  std::string header(20, '\0');
  header[18] = 2;
  header[19] = 2;
  EXPECT_TRUE(ReadOnlySQLite::isWriteAheadLogged(directory.write("wal", header)));
  EXPECT_FALSE(ReadOnlySQLite::isWriteAheadLogged(directory.write("short", header.substr(0, 19))));
  header[19] = 1;
  EXPECT_FALSE(ReadOnlySQLite::isWriteAheadLogged(directory.write("rollback", header)));
  EXPECT_FALSE(ReadOnlySQLite::isWriteAheadLogged(directory / "absent"));
  EXPECT_EQ(ReadOnlySQLite::uri(directory / "short"), "file:" + (directory / "short") + "?mode=ro");
}

TEST(ReadOnlySQLite, UriEscapesCharactersThatEndAPath) {
  TemporaryDirectory directory;
  const std::string path = directory / "we?ird #name%.db";
  {
    WritableDatabase writer(path, JournalMode::rollback);
    writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (7)");
  }
  EXPECT_EQ(ReadOnlySQLite::uri(path), "file:" + directory.path() + "/we%3Fird%20%23name%25.db?mode=ro");
  auto database = ReadOnlySQLite::open(path, 100);
  ASSERT_TRUE(database);
  const auto rows = database->query("SELECT x FROM t");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, std::vector<ReadOnlySQLite::Row>{{Value::integer(7)}});
  EXPECT_EQ(ReadOnlySQLite::uri(std::string("a\0b", 3)), std::nullopt);
}

TEST(ReadOnlySQLite, BindsIntegersTextsAndNulls) {
  TemporaryDirectory directory;
  const std::string path = directory / "b.db";
  {
    WritableDatabase writer(path, JournalMode::rollback);
    writer.exec("CREATE TABLE t (k TEXT, v INTEGER); INSERT INTO t VALUES ('a''b', 1), ('c', 2), (NULL, 3)");
  }
  auto database = ReadOnlySQLite::open(path, 100);
  ASSERT_TRUE(database);
  const auto echoed = database->query("SELECT ?, ?, ?, ?, typeof(?4)",
                                      {Value::integer(-5), Value::text(std::string("x\0y", 3)), Value::null(), Value::other()});
  ASSERT_TRUE(echoed);
  EXPECT_EQ(*echoed, (std::vector<ReadOnlySQLite::Row>{
                         {Value::integer(-5), Value::text(std::string("x\0y", 3)), Value::null(), Value::null(), Value::text("null")}}));
  const auto matched = database->query("SELECT v FROM t WHERE k = ? OR v = ? ORDER BY v",
                                       {Value::text("a'b"), Value::integer(3)});
  ASSERT_TRUE(matched);
  EXPECT_EQ(*matched, (std::vector<ReadOnlySQLite::Row>{{Value::integer(1)}, {Value::integer(3)}}));
  const auto none = database->query("SELECT v FROM t WHERE k = ?", {Value::text("zzz")});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

struct FailureCase {
  const char* statement;
  std::vector<Value> bindings;
  int code;
};

TEST(ReadOnlySQLite, ReportsTheResultCodeOfTheFailingStep) {
  TemporaryDirectory directory;
  const std::string path = directory / "f.db";
  {
    WritableDatabase writer(path, JournalMode::writeAheadLog);
    writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  }
  const auto before = testing::filesIn(directory.path());
  auto database = ReadOnlySQLite::open(path, 100);
  ASSERT_TRUE(database);
  const std::vector<FailureCase> cases{
      {"SELEC 1", {}, 1},                                    // syntax: SQLITE_ERROR
      {"SELECT * FROM missing", {}, 1},                      // no such table
      {"SELECT ?", {Value::integer(1), Value::integer(2)}, 25},  // SQLITE_RANGE
      {"INSERT INTO t VALUES (2)", {}, 8},                   // SQLITE_READONLY
      {"DELETE FROM t", {}, 8},
      {"CREATE TABLE u (y)", {}, 8},
      {"PRAGMA user_version = 5", {}, 8},
  };
  for (const auto& c : cases) {
    const auto result = database->query(c.statement, c.bindings);
    ASSERT_FALSE(result) << c.statement;
    EXPECT_EQ(result.error().code, c.code) << c.statement;
  }
  const auto rows = database->query("SELECT count(*) FROM t");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, std::vector<ReadOnlySQLite::Row>{{Value::integer(1)}});
  EXPECT_EQ(testing::filesIn(directory.path()), before);
}

TEST(ReadOnlySQLite, BusyWriterMakesAStatementFailWithBusy) {
  TemporaryDirectory directory;
  const std::string path = directory / "busy.db";
  WritableDatabase writer(path, JournalMode::rollback);
  writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  writer.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2)");
  auto database = ReadOnlySQLite::open(path, 10);
  ASSERT_TRUE(database);
  const auto blocked = database->query("SELECT count(*) FROM t");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, 5);
  writer.exec("COMMIT");
  const auto rows = database->query("SELECT count(*) FROM t");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, std::vector<ReadOnlySQLite::Row>{{Value::integer(2)}});
}

TEST(ReadOnlySQLite, ReadTransactionSeesOneSnapshotWhileTheWriterGoesOn) {
  TemporaryDirectory directory;
  const std::string path = directory / "snap.db";
  WritableDatabase writer(path, JournalMode::writeAheadLog);
  writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  auto database = ReadOnlySQLite::open(path, 100);
  ASSERT_TRUE(database);
  ASSERT_TRUE(database->query("BEGIN"));
  ASSERT_TRUE(database->query("SELECT count(*) FROM t"));
  writer.exec("INSERT INTO t VALUES (2)");  // not locked out by the open read
  const auto during = database->query("SELECT count(*) FROM t");
  ASSERT_TRUE(during);
  EXPECT_EQ(*during, std::vector<ReadOnlySQLite::Row>{{Value::integer(1)}});
  ASSERT_TRUE(database->query("COMMIT"));
  const auto after = database->query("SELECT count(*) FROM t");
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, std::vector<ReadOnlySQLite::Row>{{Value::integer(2)}});
}

}  // namespace readOnlySQLiteTests
}  // namespace
}  // namespace vessamire
