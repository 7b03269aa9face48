/*
 * Builds SQLite files for tests, and reads or re-dates files on disk. WritableDatabase owns one
 * connection and turns SQL errors into test failures, except through tryExec. AgentDatabase
 * applies a schema on top of it, and writeWarpConversation adds one conversation through a
 * connection that closes on return.
 */
#include "WritableDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vessamire::testing {

WritableDatabase::WritableDatabase(const std::string& path, JournalMode mode) {
  const int opened = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  EXPECT_EQ(opened, SQLITE_OK) << path;
  switch (mode) {
    case JournalMode::rollback:
      exec("PRAGMA journal_mode = DELETE");
      break;
    case JournalMode::writeAheadLog:
      // With automatic checkpoints off, commits stay in the -wal file instead of moving into the
      // main file as the log grows.
      exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
      break;
  }
}

WritableDatabase::~WritableDatabase() { close(); }

void WritableDatabase::close() {
  if (handle_ != nullptr) sqlite3_close(handle_);
  // Cleared so that the destructor does nothing after an explicit close.
  handle_ = nullptr;
}

int WritableDatabase::tryExec(const std::string& sql) const {
  return sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
}

void WritableDatabase::exec(const std::string& sql) const {
  char* message = nullptr;
  const int result = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(result, SQLITE_OK) << sql << ": " << (message ? message : "");
  // SQLite allocates the message, so its own free must release it; null is accepted when there was
  // no error.
  sqlite3_free(message);
}

AgentDatabase::AgentDatabase(const std::string& path, JournalMode mode, const std::string& schema)
    : path_(path), writer_(path, mode) {
  writer_.exec(schema);
}

std::map<std::string, std::string> AgentDatabase::files() const {
  auto all = filesIn(std::filesystem::path(path_).parent_path().string());
  // The -shm file is the log's shared index, which can change when a database is merely read; for
  // "a.db" this leaves "a.db" and any "a.db-wal".
  all.erase(std::filesystem::path(path_).filename().string() + "-shm");
  return all;
}

void writeWarpConversation(const std::string& path, const std::string& conversation, const std::string& stamp,
                           const std::string& title, const std::string& prompt, const std::string& status) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const nlohmann::json summary = {{"title", title}, {"initial_working_directory", "/work/warp"}};
  // dump() adds the quotes and escapes the prompt, so quotes or line breaks in it keep the array
  // valid JSON.
  const std::string input = R"([{"Query":{"text":)" + nlohmann::json(prompt).dump() + "}}]";
  WritableDatabase database(path, JournalMode::rollback);
  database.exec(
      "CREATE TABLE IF NOT EXISTS agent_conversations (id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " conversation_id TEXT NOT NULL UNIQUE, conversation_data TEXT NOT NULL, last_modified_at TEXT NOT NULL,"
      " summary TEXT);"
      "CREATE TABLE IF NOT EXISTS ai_queries (id INTEGER PRIMARY KEY AUTOINCREMENT, exchange_id TEXT NOT NULL,"
      " conversation_id TEXT NOT NULL, start_ts TEXT NOT NULL, input TEXT NOT NULL, working_directory TEXT,"
      " output_status TEXT NOT NULL, model_id TEXT)");
  // `status` goes in as SQL text, so the caller brings its quotes. sqlite3_exec stops at the first
  // error: a repeated conversation, refused by UNIQUE, adds no query row and fails the test.
  database.exec("INSERT INTO agent_conversations (conversation_id, conversation_data, last_modified_at, summary)"
                " VALUES (" + quoted(conversation) + ", '{}', " + quoted(stamp) + ", " + quoted(summary.dump()) + ");" +
                "INSERT INTO ai_queries (exchange_id, conversation_id, start_ts, input, working_directory,"
                " output_status) VALUES (" + quoted("e-" + conversation) + ", " + quoted(conversation) + ", " +
                quoted(stamp) + ", " + quoted(input) + ", '/work/warp', " + status + ")");
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    // A quote inside an SQL literal is written twice: it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::map<std::string, std::string> filesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

void keepingModificationTime(const std::string& path, const std::function<void()>& change) {
  const auto before = std::filesystem::last_write_time(path);
  change();
  // Put back last, since writes to the file in `change` set a new time.
  std::filesystem::last_write_time(path, before);
}

void settleFiles(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) {
    // Setting the time of a missing file would throw, so a path that does not exist is passed
    // over.
    if (std::filesystem::exists(path)) {
      std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
    }
  }
}

}  // namespace vessamire::testing
