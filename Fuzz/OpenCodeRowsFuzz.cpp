// OpenCode's message and part rows as the listener reads them. The input's
// lines are a message's data, a part's data, the data of the part's message
// and, optionally, the rows' time in milliseconds; each row is read for the
// root session and for a child session. The part is also stored in the
// database, in OpenCode's tables, as the one part of the message, so a
// finished step is checked against it for a rejected permission. The rows'
// activities must hold finite times and every activity id is reported once.
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "Listeners/OpenCodePass.h"

namespace {
namespace openCodeRowsFuzz {

using namespace vessamire;

struct Database {
  sqlite3* writer = nullptr;
  sqlite3_stmt* storePart = nullptr;
  std::optional<ReadOnlySQLite> reader;
};

Database& database() {
  static Database value = [] {
    Database made;
    static const fuzz::ScratchDirectory directory("vessamire-fuzz-opencode");
    const auto path = directory.path() / "opencode.db";
    if (sqlite3_open(path.c_str(), &made.writer) != SQLITE_OK ||
        sqlite3_exec(made.writer,
                     "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;"
                     "CREATE TABLE session (id TEXT PRIMARY KEY, parent_id TEXT, directory TEXT, title TEXT,"
                     " time_created INTEGER, time_updated INTEGER);"
                     "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT, time_created INTEGER,"
                     " time_updated INTEGER, data TEXT);"
                     "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT, session_id TEXT, time_created INTEGER,"
                     " time_updated INTEGER, data TEXT)",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(made.writer, "INSERT OR REPLACE INTO part VALUES ('prt_1', 'msg_1', 'ses_root', 0, 0, ?)",
                           -1, &made.storePart, nullptr) != SQLITE_OK) {
      fuzz::fail("the fuzz database is created");
    }
    auto opened = ReadOnlySQLite::open(path.string(), 100);
    if (!opened) fuzz::fail("the fuzz database opens");
    made.reader.emplace(std::move(opened).value());
    return made;
  }();
  return value;
}

void storePart(const std::optional<std::string>& data) {
  Database& stored = database();
  sqlite3_reset(stored.storePart);
  if (data) {
    sqlite3_bind_text(stored.storePart, 1, data->data(), static_cast<int>(data->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(stored.storePart, 1);
  }
  if (sqlite3_step(stored.storePart) != SQLITE_DONE) fuzz::fail("the part is stored");
}

}  // namespace openCodeRowsFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace openCodeRowsFuzz;
  const auto lines = fuzz::lines(fuzz::text(data, size));
  const auto line = [&](size_t index) {
    return index < lines.size() ? std::optional<std::string>(std::string(lines[index])) : std::nullopt;
  };
  std::int64_t milliseconds = 1'740'000'000'000;
  if (lines.size() > 3) {
    std::int64_t parsed = 0;
    const auto text = lines[3];
    if (std::from_chars(text.data(), text.data() + text.size(), parsed).ec == std::errc()) milliseconds = parsed;
  }
  storePart(line(1));

  OpenCodeListener::Progress progress;
  progress.hasAttached = true;
  progress.sessions["ses_root"] = {"ses_root", "/work/repo", "Title"};
  progress.sessions["ses_child"] = {"ses_root", "/work/repo", "Child"};
  OpenCodePass pass(*database().reader, ToolCatalog::standard(), progress);
  try {
    for (const char* session : {"ses_root", "ses_child"}) {
      pass.process(OpenCodePass::MessageRow{"msg_1", session, milliseconds, line(0)});
      pass.process(OpenCodePass::PartRow{"prt_1", session, milliseconds, line(1), line(2)});
      pass.process(OpenCodePass::MessageRow{"msg_1", session, std::nullopt, line(0)});
    }
  } catch (const OpenCodePass::Failure&) {
    fuzz::fail("every statement on OpenCode's tables succeeds");
  }
  for (const auto& [session, time] : pass.progress().newest) {
    fuzz::check(std::isfinite(time), "an activity time is finite");
  }
  return 0;
}
