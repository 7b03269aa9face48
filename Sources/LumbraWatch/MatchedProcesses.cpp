#include "MatchedProcesses.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

#include "Foundation/Json.h"
#include "Platform/Files.h"

namespace vessamire::watch::MatchedProcesses {

namespace {

constexpr int schemaVersion = 1;
// Far more than a watch ever shows at once: a larger file is no file of ours.
constexpr size_t sizeLimit = 4 * 1024 * 1024;

std::string path(const std::string& dataDirectory) { return platform::joinPath(dataDirectory, fileName); }

// An entry's two times of its session's last line, and whether a watch
// read it: none where it has neither time, and nothing readable where it
// has one alone, one that is no finite number or a mark no boolean.
std::optional<std::optional<Written>> writtenIn(const Json& entry) {
  const auto by = entry.find("writtenBy");
  const auto lastLineAt = entry.find("lastLineAt");
  if (by == entry.end() && lastLineAt == entry.end()) return std::optional<Written>{};
  if (by == entry.end() || lastLineAt == entry.end() || !by->is_number() || !lastLineAt->is_number()) {
    return std::nullopt;
  }
  const auto heard = entry.find("heard");
  if (heard != entry.end() && !heard->is_boolean()) return std::nullopt;
  const Written written{by->get<double>(), lastLineAt->get<double>(), heard != entry.end() && heard->get<bool>()};
  if (!std::isfinite(written.by) || !std::isfinite(written.lastLineAt)) return std::nullopt;
  return std::optional<Written>{written};
}

// Whether an entry names a run: a gone one, even with none of its own
// (pid 0), or another with a process. Written and read by this one rule, so
// that what is read reads back the same once written.
bool namesRun(const ProcessReference& process, bool gone) { return gone || process.pid != 0; }

}  // namespace

Known parse(std::string_view text) {
  Known known;
  const auto value = json::parse(text);
  if (!value || !value->is_object()) return known;
  const auto version = value->find("schemaVersion");
  if (version == value->end() || !version->is_number_integer() || *version != schemaVersion) return known;
  const auto sessions = value->find("sessions");
  if (sessions == value->end() || !sessions->is_object()) return known;
  for (const auto& [id, entry] : sessions->items()) {
    if (!entry.is_object()) continue;
    // Marks a file written before them lacks read as unset.
    const auto mark = [&](const char* name) -> std::optional<bool> {
      const auto found = entry.find(name);
      if (found == entry.end()) return false;
      if (!found->is_boolean()) return std::nullopt;
      return found->get<bool>();
    };
    const auto guess = mark("guess");
    const auto gone = mark("gone");
    if (!guess || !gone) continue;
    const auto written = writtenIn(entry);
    if (!written) continue;
    const bool named = entry.contains("pid");
    ProcessReference reference;
    if (named) {
      auto decoded = json::decode<ProcessReference>(entry);
      if (!decoded) continue;
      reference = *decoded;
    }
    // No run: only when the session was written, with no run to mark; a
    // mark without a run is nothing a watch wrote.
    if (!named || !namesRun(reference, *gone)) {
      if (*written && !*guess && !*gone) known.emplace(id, Kept{ProcessReference{}, false, false, *written});
      continue;
    }
    known.emplace(id, Kept{reference, *guess, *gone, *written});
  }
  return known;
}

std::string encode(const Known& known) {
  Json sessions = Json::object();
  for (const auto& [id, kept] : known) {
    const bool runKnown = namesRun(kept.process, kept.gone);
    Json entry = runKnown ? JsonCoding<ProcessReference>::encode(kept.process) : Json::object();
    if (kept.guess) entry["guess"] = true;
    if (kept.gone) entry["gone"] = true;
    if (kept.written) {
      entry["writtenBy"] = kept.written->by;
      entry["lastLineAt"] = kept.written->lastLineAt;
      if (kept.written->heard) entry["heard"] = true;
    } else if (!runKnown) {
      continue;  // nothing known
    }
    sessions[id] = std::move(entry);
  }
  return json::write(Json{{"schemaVersion", schemaVersion}, {"sessions", std::move(sessions)}});
}

Known read(const std::string& dataDirectory) {
  const auto bytes = platform::readFile(path(dataDirectory), sizeLimit);
  return bytes ? parse(*bytes) : Known{};
}

bool write(const std::string& dataDirectory, const Known& known) {
  return platform::writeFileAtomically(path(dataDirectory), encode(known), 0600).hasValue();
}

}  // namespace vessamire::watch::MatchedProcesses
