// The names and the roster document of Grok Bot's persistence directory.
// Grok Bot keeps its client state in one flat directory of blob files, each
// named after a key: the Base32 form of the key's UTF-8 text and ".blob".
// The roster of an account ("sand.client.slice.account.<account>.roster.
// last-roster") lists the account's agents; each agent's transcript replica
// ("...<account>.transcript.replicas.<agent id>") lists its entries.
// Everything here only reads: nothing writes, renames or encodes those files.
// No function fails: malformed input gives an empty or absent result.
//
//   auto key = GrokBotRoster::key("MFRGG===.blob");  // "abc"
//   auto agents = GrokBotRoster::agents(rosterBytes);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire {

// RFC 4648 Base32 ("abcdefghijklmnopqrstuvwxyz234567"), accepted in either
// case. Trailing "=" of any length is dropped; a remaining length of 1, 3 or 6
// modulo 8, a character outside the alphabet or non-zero unused bits in the
// last character give none. The empty text decodes to empty bytes.
namespace Base32 {
std::optional<std::string> decode(std::string_view text);
}

// One row of a roster: an agent (or a group) with its last activity.
struct GrokBotAgent {
  std::string id;         // as the roster gives it, not yet validated
  std::string name;       // trimmed, never empty
  Time lastActivityAt = 0;
  bool isGroup = false;
  bool operator==(const GrokBotAgent&) const = default;
};

struct GrokBotRoster {
  // Grok Bot's bundle identifier, for the host.
  static constexpr std::string_view bundleIdentifier = "com.anysphere.sand";

  // home + "Library/Application Support/Grok Bot/sand-client-persistence".
  static std::string defaultDirectory(const std::string& home);

  // The key a "<Base32>.blob" name stands for: present only for a name with
  // that suffix whose Base32 part decodes to non-empty, valid UTF-8.
  static std::optional<std::string> key(std::string_view fileName);
  // The name decodes to a roster key whose account is non-empty and has no ".".
  static bool isRosterFileName(std::string_view fileName);
  // The agent id of a replica file of the roster file's account, when the id
  // is a valid identifier (1 to 128 characters of [A-Za-z0-9_-]).
  static std::optional<std::string> replicaAgentID(std::string_view fileName, std::string_view rosterFileName);
  // "grokbot://app/v1/agent?id=" + id, for a valid identifier only.
  static std::optional<std::string> agentURL(std::string_view agentID);
  // 1 to 128 characters, each of [A-Za-z0-9_-].
  static bool isIdentifier(std::string_view text);
  // The account of a roster key, none for any other key.
  static std::optional<std::string> rosterAccount(std::string_view key);

  // The agents of a roster document in row order; empty for anything that
  // is no roster document. Malformed rows are skipped, hidden rows dropped,
  // and of two rows with one id the first wins.
  static std::vector<GrokBotAgent> agents(std::string_view bytes);
  // Like `agents`, but none when the bytes are no roster document at all
  // (not JSON, or no "value" object holding a "rows" array), so a reader can
  // tell a roster without agents from one it could not make sense of.
  static std::optional<std::vector<GrokBotAgent>> document(std::string_view bytes);

  // Milliseconds since 1970 as a time: only a finite number above zero.
  static std::optional<Time> date(double milliseconds);
};

}  // namespace vessamire
