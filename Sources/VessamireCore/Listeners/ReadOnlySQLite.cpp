#include "Listeners/ReadOnlySQLite.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "Foundation/Text.h"
#include "Platform/FileProbe.h"
#include "Platform/FileStatus.h"

namespace vessamire {

namespace {

constexpr int cannotOpen = SQLITE_CANTOPEN;  // 14

bool exists(const std::string& path) { return FileStatus::of(path, true).has_value(); }

// Only a regular file is handed to SQLite: opening a named pipe would wait
// for a writer forever and stall every listener of the loop.
bool isRegularFile(const std::string& path) {
  const auto status = FileStatus::of(path, true);
  return status && status->kind == FileStatus::Kind::file;
}

// Characters a URI path may carry unescaped; everything else, "?", "#" and
// "%" in particular, is percent-encoded so SQLite reads the path back intact.
bool isPathCharacter(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(':
    case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/':
      return true;
    default:
      return false;
  }
}

// Binds every value; the first non-zero result code, or 0.
int bindAll(sqlite3_stmt* statement, const std::vector<ReadOnlySQLite::Value>& bindings) {
  int index = 1;
  for (const auto& binding : bindings) {
    int result = SQLITE_OK;
    if (const auto* integer = binding.asInteger()) {
      result = sqlite3_bind_int64(statement, index, *integer);
    } else if (const auto* text = binding.asText()) {
      // SQLITE_TRANSIENT: SQLite keeps its own copy of the text.
      result = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      result = sqlite3_bind_null(statement, index);
    }
    if (result != SQLITE_OK) return result;
    ++index;
  }
  return SQLITE_OK;
}

ReadOnlySQLite::Value column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return ReadOnlySQLite::Value::integer(sqlite3_column_int64(statement, index));
    case SQLITE_TEXT: {
      const auto* bytes = sqlite3_column_text(statement, index);
      if (bytes == nullptr) return ReadOnlySQLite::Value::null();
      const int length = sqlite3_column_bytes(statement, index);
      return ReadOnlySQLite::Value::text(
          text::repairUTF8({reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)}));
    }
    case SQLITE_NULL:
      return ReadOnlySQLite::Value::null();
    default:
      return ReadOnlySQLite::Value::other();
  }
}

}  // namespace

void ReadOnlySQLite::Close::operator()(sqlite3* handle) const { sqlite3_close(handle); }

std::optional<std::string> ReadOnlySQLite::uri(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::error_code error;
  const std::string absolute = path.front() == '/' ? path : std::filesystem::absolute(path, error).string();
  if (error || absolute.empty() || absolute.front() != '/') return std::nullopt;
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text = "file:";
  for (const unsigned char c : absolute) {
    if (isPathCharacter(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back('%');
      text.push_back(hex[c >> 4]);
      text.push_back(hex[c & 0xF]);
    }
  }
  text += "?mode=ro";
  if (isWriteAheadLogged(path) && !exists(path + "-wal")) {
    // Without its log a write-ahead-logged database would make SQLite create
    // "-wal" and "-shm" files beside it; immutable reads the file as it is.
    text += "&immutable=1";
  }
  return text;
}

bool ReadOnlySQLite::isWriteAheadLogged(const std::string& path) {
  const auto header = platform::readPrefix(path, 20);
  return header && header->size() == 20 && (*header)[18] == 2 && (*header)[19] == 2;
}

Expected<ReadOnlySQLite, ReadOnlySQLite::Failure> ReadOnlySQLite::open(const std::string& path,
                                                                     int busyTimeoutMilliseconds) {
  if (!isRegularFile(path)) return Failure{cannotOpen};
  const auto text = uri(path);
  if (!text) return Failure{cannotOpen};
  sqlite3* raw = nullptr;
  const int result = sqlite3_open_v2(text->c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::unique_ptr<sqlite3, Close> handle(raw);
  if (result != SQLITE_OK || !handle) return Failure{result != SQLITE_OK ? result : cannotOpen};
  sqlite3_busy_timeout(handle.get(), busyTimeoutMilliseconds);
  ReadOnlySQLite database(std::move(handle));
  // A second guard against writes; a connection that refuses it still reads.
  (void)database.query("PRAGMA query_only = ON");
  return database;
}

Expected<std::vector<ReadOnlySQLite::Row>, ReadOnlySQLite::Failure> ReadOnlySQLite::query(
    std::string_view text, const std::vector<Value>& bindings) const {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(handle_.get(), text.data(), static_cast<int>(text.size()), &raw, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  if (prepared != SQLITE_OK) return Failure{prepared};
  if (raw == nullptr) return std::vector<Row>{};  // only white space or comments: nothing to run
  if (const int bound = bindAll(raw, bindings); bound != SQLITE_OK) return Failure{bound};
  std::vector<Row> rows;
  int stepped = SQLITE_ROW;
  while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) {
    const int count = sqlite3_column_count(raw);
    Row row;
    row.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) row.push_back(column(raw, index));
    rows.push_back(std::move(row));
  }
  if (stepped != SQLITE_DONE) return Failure{stepped};
  return rows;
}

}  // namespace vessamire
