// The transcript replica of one Grok Bot agent: the entries of its
// transcript, reduced to what they mean for the agent's turn.
//
//   if (auto entries = GrokBotReplica::entries(bytes)) { ... }  // sorted by seq
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Time.h"

namespace vessamire {

struct GrokBotEntry {
  // A user message opens a turn, output extends it, a permission request
  // makes the agent wait; anything else only shows the agent active.
  enum class Role { prompt, output, permission, other };

  std::string id;  // 1 to 128 characters of [A-Za-z0-9_-]
  int64_t seq = 0;
  Time timestamp = 0;
  Role role = Role::other;
  bool operator==(const GrokBotEntry&) const = default;
};

template <>
struct EnumNames<GrokBotEntry::Role> {
  static constexpr std::array<std::string_view, 4> names = {"prompt", "output", "permission", "other"};
};

struct GrokBotReplica {
  // Larger replica files are not read.
  static constexpr size_t maximumFileSize = 8 * 1024 * 1024;

  // The entries of a replica document, first of each id kept, sorted by
  // `seq` (stable). None for more than `maximumFileSize` bytes or bytes that
  // are no replica document ("value" object holding an "entries" array);
  // a malformed entry is skipped and never voids the document.
  static std::optional<std::vector<GrokBotEntry>> entries(std::string_view bytes);

  // The role of an entry from its "kind", "role" and "message"."type".
  static GrokBotEntry::Role role(const std::optional<std::string_view>& kind,
                                 const std::optional<std::string_view>& role,
                                 const std::optional<std::string_view>& type);
};

}  // namespace vessamire
