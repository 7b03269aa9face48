#include "Prompts/PlanFile.h"

#include "Foundation/JsonCoding.h"
#include "Platform/RegularFileReader.h"

namespace vessamire::PlanFile {

const Limits Limits::standard{};

namespace {

using json::member;
using json::stringMember;

constexpr std::string_view pathKey = "planFilePath";

std::optional<std::string> pathOfLine(std::string_view line) {
  // Most lines of a long transcript are tool results: only the few that
  // can name a plan file are parsed.
  if (line.find(pathKey) == std::string_view::npos) return std::nullopt;
  const auto parsed = json::parse(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::string* type = stringMember(*parsed, "type");
  if (!type || *type != "attachment") return std::nullopt;
  if (const Json* sidechain = member(*parsed, "isSidechain"); sidechain && sidechain->is_boolean() && sidechain->get<bool>()) {
    return std::nullopt;
  }
  const Json* attachment = member(*parsed, "attachment");
  if (!attachment || !attachment->is_object()) return std::nullopt;
  const std::string* kind = stringMember(*attachment, "type");
  if (!kind || *kind != "plan_mode") return std::nullopt;
  const std::string* path = stringMember(*attachment, pathKey);
  // A relative path would be read against the app's own directory.
  if (!path || !path->starts_with('/')) return std::nullopt;
  return *path;
}

}  // namespace

std::optional<std::string> latestPath(std::string_view lines) {
  // From the end: the latest line that names a plan file wins.
  size_t end = lines.rfind('\n');
  while (end != std::string_view::npos) {
    const size_t previous = end == 0 ? std::string_view::npos : lines.rfind('\n', end - 1);
    const size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    if (auto path = pathOfLine(lines.substr(start, end - start))) return path;
    end = previous;
  }
  return std::nullopt;
}

std::optional<std::string> text(const std::string& transcriptPath, const Limits& limits) {
  const auto transcript = platform::RegularFileReader::open(transcriptPath);
  if (!transcript) return std::nullopt;
  const auto size = transcript->size();
  if (!size) return std::nullopt;
  const uint64_t start = *size > limits.transcriptTail ? *size - limits.transcriptTail : 0;
  // From one byte before the tail: the tail begins inside a line unless that
  // byte is a line feed, and everything up to the first line feed goes.
  const uint64_t from = start > 0 ? start - 1 : 0;
  const auto tail = transcript->read(from, static_cast<size_t>(*size - from));
  if (!tail) return std::nullopt;
  std::string_view lines(*tail);
  if (start > 0) {
    const size_t lineFeed = lines.find('\n');
    lines.remove_prefix(lineFeed == std::string_view::npos ? lines.size() : lineFeed + 1);
  }
  const auto path = latestPath(lines);
  if (!path) return std::nullopt;

  const auto plan = platform::RegularFileReader::open(*path);
  if (!plan) return std::nullopt;
  const auto planSize = plan->size();
  if (!planSize || *planSize >= limits.planBytes) return std::nullopt;
  // Asking for as much as the limit tells a file that has grown since from
  // one that fits.
  auto bytes = plan->read(0, static_cast<size_t>(limits.planBytes));
  if (!bytes || bytes->size() >= limits.planBytes) return std::nullopt;
  return bytes;
}

}  // namespace vessamire::PlanFile
