// OpenCode's message and part rows as the listener reads them. The input's
// lines are a message's data, a part's data, the data of the part's message
// and, optionally, the rows' time in milliseconds; each row is read for the
// root session and for a child session. The rows' activities must hold
// finite times and every activity id is reported once.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "Listeners/OpenCodePass.h"

using namespace vessamire;

namespace {

const ReadOnlySQLite& database() {
  static const ReadOnlySQLite value = [] {
    const auto path = std::filesystem::temp_directory_path() / ("vessamire-fuzz-opencode-" + std::to_string(getpid()) + ".db");
    std::ofstream{path};  // an empty file is an empty database
    auto opened = ReadOnlySQLite::open(path.string(), 100);
    if (!opened) fuzz::fail("the empty database opens");
    return std::move(opened).value();
  }();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

  OpenCodeListener::Progress progress;
  progress.hasAttached = true;
  progress.sessions["ses_root"] = {"ses_root", "/work/repo", "Title"};
  progress.sessions["ses_child"] = {"ses_root", "/work/repo", "Child"};
  OpenCodePass pass(database(), ToolCatalog::standard(), progress);
  for (const char* session : {"ses_root", "ses_child"}) {
    pass.process(OpenCodePass::MessageRow{"msg_1", session, milliseconds, line(0)});
    pass.process(OpenCodePass::PartRow{"prt_1", session, milliseconds, line(1), line(2)});
    pass.process(OpenCodePass::MessageRow{"msg_1", session, std::nullopt, line(0)});
  }
  for (const auto& [session, time] : pass.progress().newest) {
    fuzz::check(std::isfinite(time), "an activity time is finite");
  }
  return 0;
}
