// The agents' side in the database tests: a read-write SQLite connection
// that creates and changes a database the way OpenCode or Warp would, plus
// snapshots of the files beside it to prove a reader left them untouched.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

namespace vessamire::testing {

enum class JournalMode { rollback, writeAheadLog };

class WritableDatabase {
 public:
  // Opens (creating) `path`; in write-ahead-log mode automatic checkpoints
  // are off, so committed rows stay in the "-wal" file while it is open.
  WritableDatabase(const std::string& path, JournalMode mode);
  ~WritableDatabase();
  WritableDatabase(const WritableDatabase&) = delete;
  WritableDatabase& operator=(const WritableDatabase&) = delete;

  // Runs statements; fails the current test on an error.
  void exec(const std::string& sql) const;
  // Runs statements; the SQLite result code.
  int tryExec(const std::string& sql) const;
  // Closes the connection now (the last close of a write-ahead-logged
  // database checkpoints it and removes its "-wal" file).
  void close();

  sqlite3* handle() const { return handle_; }

 private:
  sqlite3* handle_ = nullptr;
};

// An agent's database file as the tests build it: created with the agent's
// tables, written through a WritableDatabase, and the files beside it for
// comparing before and after a read. Agents' fixtures derive from it and add
// their row writers.
class AgentDatabase {
 public:
  AgentDatabase(const std::string& path, JournalMode mode, const std::string& schema);

  void exec(const std::string& sql) const { writer_.exec(sql); }
  int tryExec(const std::string& sql) const { return writer_.tryExec(sql); }
  WritableDatabase& writer() { return writer_; }
  void close() { writer_.close(); }

  // The database and its log, to prove a poll left them as they were (the
  // shared-memory index a write-ahead-logged reader may touch left out).
  std::map<std::string, std::string> files() const;

 private:
  std::string path_;
  WritableDatabase writer_;
};

// SQL text quoting for test rows.
std::string quoted(const std::string& text);

// One Warp conversation of one query, as Warp writes it, into its database
// at `path` (made, with its folder and tables, when missing): the
// conversation's summary titled `title` in /work/warp, the query `prompt`
// sent `stamp` (Warp's own text of a time) with the output status `status`
// (SQL text, e.g. "'Success'").
void writeWarpConversation(const std::string& path, const std::string& conversation, const std::string& stamp,
                           const std::string& title, const std::string& prompt, const std::string& status);

// Every file in `directory` with its bytes, to compare before and after a read.
std::map<std::string, std::string> filesIn(const std::string& directory);

// Runs `change` and then gives `path` back the modification time it had
// before, to the nanosecond: a change a status comparison cannot see.
void keepingModificationTime(const std::string& path, const std::function<void()>& change);

// Moves the modification time of each existing file 10 seconds into the
// past, so a reader no longer counts it as just written.
void settleFiles(std::initializer_list<std::string> paths);

}  // namespace vessamire::testing
