#include "Listeners/TranscriptParser.h"

namespace vessamire {

std::optional<std::string> TranscriptParser::metadataFile(const std::string&) const { return std::nullopt; }

void TranscriptParser::apply(std::string_view, TranscriptState&) const {}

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
  return name.substr(dot + 1) == extension;
}

}  // namespace vessamire
