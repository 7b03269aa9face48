#include "WritableDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vessamire::testing {

WritableDatabase::WritableDatabase(const std::string& path, JournalMode mode) {
  const int opened = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  EXPECT_EQ(opened, SQLITE_OK) << path;
  switch (mode) {
    case JournalMode::rollback:
      exec("PRAGMA journal_mode = DELETE");
      break;
    case JournalMode::writeAheadLog:
      exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
      break;
  }
}

WritableDatabase::~WritableDatabase() { close(); }

void WritableDatabase::close() {
  if (handle_ != nullptr) sqlite3_close(handle_);
  handle_ = nullptr;
}

int WritableDatabase::tryExec(const std::string& sql) const {
  return sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
}

void WritableDatabase::exec(const std::string& sql) const {
  char* message = nullptr;
  const int result = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(result, SQLITE_OK) << sql << ": " << (message ? message : "");
  sqlite3_free(message);
}

AgentDatabase::AgentDatabase(const std::string& path, JournalMode mode, const std::string& schema)
    : path_(path), writer_(path, mode) {
  writer_.exec(schema);
}

std::map<std::string, std::string> AgentDatabase::files() const {
  auto all = filesIn(std::filesystem::path(path_).parent_path().string());
  all.erase(std::filesystem::path(path_).filename().string() + "-shm");
  return all;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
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
  std::filesystem::last_write_time(path, before);
}

void settleFiles(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) {
    if (std::filesystem::exists(path)) {
      std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
    }
  }
}

}  // namespace vessamire::testing
