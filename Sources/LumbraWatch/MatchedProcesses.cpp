#include "MatchedProcesses.h"

#include <nlohmann/json.hpp>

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
    if (auto reference = json::decode<ProcessReference>(process)) known.emplace(id, *reference);
  }
  return known;
}

std::string encode(const Known& known) {
  Json sessions = Json::object();
  for (const auto& [id, process] : known) sessions[id] = JsonCoding<ProcessReference>::encode(process);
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
