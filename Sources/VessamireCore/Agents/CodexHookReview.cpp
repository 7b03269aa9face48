#include "Agents/CodexHookReview.h"

#include <toml++/toml.h>

#include "Platform/Files.h"

namespace vessamire {

// A user's config.toml holds settings and trusted projects: kilobytes. A
// file far past that is not one Codex wrote.
const CodexHookReview::Limits CodexHookReview::Limits::standard{4 * 1024 * 1024};

CodexHookReview CodexHookReview::parse(std::string_view text) {
  CodexHookReview review;
  // No repair of invalid UTF-8 here: Codex reads this file strictly, and a
  // file it cannot read trusts nothing.
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error&) {
    return review;
  }
  const toml::table* state = root["hooks"]["state"].as_table();
  if (state == nullptr) return review;
  for (const auto& [key, node] : *state) {
    const toml::table* entry = node.as_table();
    if (entry == nullptr) continue;
    Mark mark;
    if (const auto* hash = entry->get_as<std::string>("trusted_hash")) mark.trustedHash = hash->get();
    if (const toml::node* enabled = entry->get("enabled")) {
      // An `enabled` of another type ("false", 0) says neither on nor off:
      // rather than guess, the mark vouches for nothing.
      if (!enabled->is_boolean()) continue;
      mark.enabled = enabled->as_boolean()->get();
    }
    review.marks_.emplace(std::string(key.str()), std::move(mark));
  }
  return review;
}

CodexHookReview CodexHookReview::read(const std::string& path, const Limits& limits) {
  const auto text = platform::readFile(path, limits.fileBytes);
  return text ? parse(*text) : CodexHookReview{};
}

std::string CodexHookReview::key(std::string_view hooksFile, std::string_view event, std::size_t entry,
                                 std::size_t hook) {
  return std::string(hooksFile) + ":" + eventLabel(event) + ":" + std::to_string(entry) + ":" + std::to_string(hook);
}

std::string CodexHookReview::eventLabel(std::string_view event) {
  std::string label;
  label.reserve(event.size() + 4);
  for (size_t index = 0; index < event.size(); ++index) {
    const char character = event[index];
    if (character >= 'A' && character <= 'Z') {
      if (index > 0) label += '_';
      label += static_cast<char>(character - 'A' + 'a');
    } else {
      label += character;
    }
  }
  return label;
}

bool CodexHookReview::isReviewed(const std::string& key) const {
  const auto mark = marks_.find(key);
  if (mark == marks_.end()) return false;
  return mark->second.trustedHash && !mark->second.trustedHash->empty() && mark->second.enabled != false;
}

}  // namespace vessamire
