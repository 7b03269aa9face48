#include "MatchedProcesses.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "Foundation/Json.h"
#include "Platform/Files.h"

namespace vessamire::watch::MatchedProcesses {

namespace {

constexpr int schemaVersion = 1;
// Far more than a watch ever shows at once: a larger file is no file of ours.
constexpr size_t sizeLimit = 4 * 1024 * 1024;

std::string path(const std::string& dataDirectory) { return platform::joinPath(dataDirectory, fileName); }

}  // namespace

Known parse(std::string_view text) {
  Known known;
  const auto value = json::parse(text);
  if (!value || !value->is_object()) return known;
  const auto version = value->find("schemaVersion");
  if (version == value->end() || !version->is_number_integer() || *version != schemaVersion) return known;
  const auto sessions = value->find("sessions");
  if (sessions == value->end() || !sessions->is_object()) return known;
  for (const auto& [id, process] : sessions->items()) {
    auto reference = json::decode<ProcessReference>(process);
    if (!reference) continue;
    // Marks a file written before them lacks read as unset.
    const auto mark = [&](const char* name) -> std::optional<bool> {
      const auto found = process.find(name);
      if (found == process.end()) return false;
      if (!found->is_boolean()) return std::nullopt;
      return found->get<bool>();
    };
    const auto guess = mark("guess");
    const auto gone = mark("gone");
    if (!guess || !gone) continue;
    known.emplace(id, Kept{*reference, *guess, *gone});
  }
  return known;
}

std::string encode(const Known& known) {
  Json sessions = Json::object();
  for (const auto& [id, kept] : known) {
    Json entry = JsonCoding<ProcessReference>::encode(kept.process);
    if (kept.guess) entry["guess"] = true;
    if (kept.gone) entry["gone"] = true;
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
