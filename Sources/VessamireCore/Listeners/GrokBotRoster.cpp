/*
 * Turns blob file names back into keys and recognises which keys are rosters and which are agent
 * replicas. A name passes through suffix removal, Base32 decoding and a UTF-8 check before its key
 * is matched against the fixed prefix and suffixes. The functions keep no state, so they can be
 * called in any order.
 */
#include "Listeners/GrokBotRoster.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "Foundation/Text.h"
#include "Platform/Files.h"

namespace vessamire {

namespace {

constexpr std::string_view keyPrefix = "sand.client.slice.account.";
constexpr std::string_view rosterSuffix = ".roster.last-roster";
constexpr std::string_view replicaInfix = ".transcript.replicas.";
constexpr std::string_view blobSuffix = ".blob";
constexpr size_t maximumIdentifierLength = 128;

// Position in the alphabet of each byte, or -1.
constexpr std::array<int8_t, 256> base32Table = [] {
  std::array<int8_t, 256> table{};
  // Zero is the value of "a", so unused bytes need a marker of their own.
  table.fill(-1);
  constexpr std::string_view lower = "abcdefghijklmnopqrstuvwxyz234567";
  constexpr std::string_view upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The cast matters where `char` is signed: a byte above 127 would otherwise give a negative
  // index.
  for (size_t i = 0; i < lower.size(); ++i) table[static_cast<unsigned char>(lower[i])] = static_cast<int8_t>(i);
  for (size_t i = 0; i < upper.size(); ++i) table[static_cast<unsigned char>(upper[i])] = static_cast<int8_t>(i);
  return table;
}();

}  // namespace

namespace Base32 {

std::optional<std::string> decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Each character carries 5 bits. Remainders 1, 3 and 6 would leave 5, 7 or 6 bits over, enough
  // for a whole surplus character, so no encoder produces them.
  switch (text.size() % 8) {
    case 1:
    case 3:
    case 6: return std::nullopt;
    default: break;
  }
  std::string bytes;
  bytes.reserve(text.size() * 5 / 8);
  uint32_t accumulator = 0;
  int count = 0;
  for (const char c : text) {
    const int value = base32Table[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    // At most 7 bits are pending here, so the mask keeps all of them and drops those already
    // written out.
    accumulator = ((accumulator & 0x7F) << 5) | static_cast<uint32_t>(value);
    count += 5;
    if (count >= 8) {
      // For "mf" the values 12 and 5 give 01100 00101: the upper 8 bits are "a", and 01 stays
      // pending.
      bytes.push_back(static_cast<char>((accumulator >> (count - 8)) & 0xFF));
      count -= 8;
    }
  }
  // Leftover bits must be zero, so each byte string has one spelling apart from case and padding:
  // "me" decodes to "a", "mf" is refused.
  if ((accumulator & ((1u << count) - 1)) != 0) return std::nullopt;
  return bytes;
}

}  // namespace Base32

std::string GrokBotRoster::defaultDirectory(const std::string& home) {
  return platform::joinPath(home, "Library/Application Support/Grok Bot/sand-client-persistence");
}

std::optional<std::string> GrokBotRoster::key(std::string_view fileName) {
  if (!fileName.ends_with(blobSuffix)) return std::nullopt;
  fileName.remove_suffix(blobSuffix.size());
  auto decoded = Base32::decode(fileName);
  if (!decoded || decoded->empty() || !text::isValidUTF8(*decoded)) return std::nullopt;
  return decoded;
}

std::optional<std::string> GrokBotRoster::rosterAccount(std::string_view key) {
  // Checked first because the prefix ends and the suffix begins with a dot, which a shorter key
  // could share between them. The subtraction below would then wrap around.
  if (key.size() <= keyPrefix.size() + rosterSuffix.size()) return std::nullopt;
  if (!key.starts_with(keyPrefix) || !key.ends_with(rosterSuffix)) return std::nullopt;
  const std::string_view account =
      key.substr(keyPrefix.size(), key.size() - keyPrefix.size() - rosterSuffix.size());
  if (account.empty() || account.find('.') != std::string_view::npos) return std::nullopt;
  return std::string(account);
}

bool GrokBotRoster::isRosterFileName(std::string_view fileName) {
  const auto decoded = key(fileName);
  return decoded && rosterAccount(*decoded);
}

bool GrokBotRoster::isIdentifier(std::string_view text) {
  if (text.empty() || text.size() > maximumIdentifierLength) return false;
  for (const char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// Identifier characters need no escaping in a URL, so the id is appended as it is.
std::optional<std::string> GrokBotRoster::agentURL(std::string_view agentID) {
  if (!isIdentifier(agentID)) return std::nullopt;
  return "grokbot://app/v1/agent?id=" + std::string(agentID);
}

std::optional<std::string> GrokBotRoster::replicaAgentID(std::string_view fileName, std::string_view rosterFileName) {
  const auto rosterKey = key(rosterFileName);
  if (!rosterKey) return std::nullopt;
  const auto account = rosterAccount(*rosterKey);
  if (!account) return std::nullopt;
  const auto replicaKey = key(fileName);
  if (!replicaKey) return std::nullopt;
  // Built from the roster's own account, so replicas of other accounts in the same directory don't
  // match.
  const std::string prefix = std::string(keyPrefix) + *account + std::string(replicaInfix);
  if (!std::string_view(*replicaKey).starts_with(prefix)) return std::nullopt;
  std::string agentID = replicaKey->substr(prefix.size());
  // Used only as the identifier check; the URL is discarded. A remainder such as "a.b" is refused
  // here.
  if (!agentURL(agentID)) return std::nullopt;
  return agentID;
}

std::optional<Time> GrokBotRoster::date(double milliseconds) {
  if (!std::isfinite(milliseconds) || !(milliseconds > 0)) return std::nullopt;
  return TimeBase::fromUnixMilliseconds(milliseconds);
}

}  // namespace vessamire
