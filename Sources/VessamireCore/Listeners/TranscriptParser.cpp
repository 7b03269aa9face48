/*
 * Supplies the defaults a parser inherits, namely no side file and appending by way of
 * `activities`, along with two path helpers that work on text alone without touching the disk.
 */
#include "Listeners/TranscriptParser.h"

#include <iterator>

namespace vessamire {

void TranscriptParser::appendActivities(LineText line, std::uint64_t offset, TranscriptState& state,
                                        std::vector<AgentActivity>& out) {
  auto activities = this->activities(line, offset, state);
  out.insert(out.end(), std::make_move_iterator(activities.begin()), std::make_move_iterator(activities.end()));
}

std::optional<std::string> TranscriptParser::metadataFile(const std::string&) const { return std::nullopt; }

void TranscriptParser::apply(std::string_view, TranscriptState&) const {}

// Trailing slashes are dropped first, so "a/b.jsonl/" gives "b.jsonl", while "/" gives an empty
// name. The result is a view into the caller's text.
std::string_view fileName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool hasPathExtension(std::string_view path, std::string_view extension) {
  const std::string_view name = fileName(path);
  const auto dot = name.find_last_of('.');
  // ".jsonl" alone is a hidden name without an extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  // Only the part after the last dot counts: "a.tar.gz" matches "gz", not "tar.gz".
  return name.substr(dot + 1) == extension;
}

}  // namespace vessamire
