// A connection to an agent's SQLite database that can never write to it.
// The file is opened through a "file:" URI with mode=ro; a database in
// write-ahead-log mode whose "-wal" file is absent is also opened with
// immutable=1, so reading it creates no "-wal" or "-shm" file beside it.
// Writers in other processes keep their locks: a statement waits at most
// the busy time-out and then fails with SQLite's code 5. Every failure is a
// `Failure` with the SQLite result code; nothing throws.
//
//   auto database = ReadOnlySQLite::open(path, 100);
//   if (database) auto rows = database->query("SELECT id FROM t WHERE x = ?", {Value::text("a")});
//
// One instance is one connection, used by one thread at a time and closed
// when the instance goes away. It knows no schema; the listeners own their SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"

struct sqlite3;

namespace vessamire {

class ReadOnlySQLite {
 public:
  // One bound parameter or one result column.
  struct Value {
    struct Null { bool operator==(const Null&) const = default; };
    // FLOAT and BLOB columns; bound as NULL when passed as a parameter.
    struct Other { bool operator==(const Other&) const = default; };
    std::variant<std::int64_t, std::string, Null, Other> storage;

    static Value integer(std::int64_t value) { return {value}; }
    static Value text(std::string value) { return {std::move(value)}; }
    static Value null() { return {Null{}}; }
    static Value other() { return {Other{}}; }

    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage); }
    const std::string* asText() const { return std::get_if<std::string>(&storage); }
    bool isNull() const { return std::holds_alternative<Null>(storage); }
    bool isOther() const { return std::holds_alternative<Other>(storage); }

    bool operator==(const Value&) const = default;
  };
  using Row = std::vector<Value>;

  // The SQLite result code of the step that failed (5 busy, 14 cannot open).
  struct Failure {
    int code = 0;
    bool operator==(const Failure&) const = default;
  };

  // Opens `path` read-only with `busyTimeoutMilliseconds`. A missing file,
  // or anything but a regular file (a named pipe would block the open),
  // fails with code 14 without calling SQLite (so nothing is created).
  [[nodiscard]] static Expected<ReadOnlySQLite, Failure> open(const std::string& path, int busyTimeoutMilliseconds);

  // Runs one statement, binding parameters 1, 2, ... in order; returns every
  // row in SQLite's order, each with one value per result column. A
  // statement that ends in anything but SQLITE_DONE fails and drops its rows.
  [[nodiscard]] Expected<std::vector<Row>, Failure> query(std::string_view statement,
                                                          const std::vector<Value>& bindings = {}) const;

  // The "file:" URI the connection is opened with, or none when it cannot be
  // formed (a path holding a NUL byte).
  static std::optional<std::string> uri(const std::string& path);
  // True when the file's first 20 bytes carry 2 at offsets 18 and 19.
  static bool isWriteAheadLogged(const std::string& path);

 private:
  struct Close { void operator()(sqlite3* handle) const; };
  explicit ReadOnlySQLite(std::unique_ptr<sqlite3, Close> handle) : handle_(std::move(handle)) {}
  std::unique_ptr<sqlite3, Close> handle_;
};

}  // namespace vessamire
