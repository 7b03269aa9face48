// What Grok Bot would write into its persistence directory, built by the
// tests: Base32 file names (an encoder of the tests' own) and the JSON of
// rosters and replicas.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystemFixtures.h"
#include "Sessions/AgentActivity.h"
#include "TemporaryDirectory.h"

namespace vessamire {
// Readable failure messages: id, event and time of an activity.
inline void PrintTo(const AgentActivity& activity, std::ostream* out) {
  *out << activity.id << " " << eventName(activity.event) << " @" << std::fixed << activity.timestamp;
}
}  // namespace vessamire

namespace vessamire::testing::grokbot {

// RFC 4648 Base32, upper case; "=" padding only when `padded`.
inline std::string base32(std::string_view bytes, bool padded = false) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (const unsigned char byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(buffer << (5 - bits)) & 31];
  if (padded) while (out.size() % 8 != 0) out += '=';
  return out;
}

inline std::string blobName(std::string_view key) { return base32(key) + ".blob"; }

inline std::string rosterKey(std::string_view account) {
  return "sand.client.slice.account." + std::string(account) + ".roster.last-roster";
}
inline std::string replicaKey(std::string_view account, std::string_view agentID) {
  return "sand.client.slice.account." + std::string(account) + ".transcript.replicas." + std::string(agentID);
}
inline std::string rosterFileName(std::string_view account) { return blobName(rosterKey(account)); }
inline std::string replicaFileName(std::string_view account, std::string_view agentID) {
  return blobName(replicaKey(account, agentID));
}

struct Row {
  std::string id;
  std::string name;
  int64_t lastActivityMs = 0;
  bool isGroup = false;
};

inline std::string rosterJSON(const std::vector<Row>& rows) {
  std::string out = R"({"key":"roster","value":{"rows":[)";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    out += R"({"id":")" + rows[i].id + R"(","name":")" + rows[i].name +
           R"(","lastActivityAt":)" + std::to_string(rows[i].lastActivityMs) +
           (rows[i].isGroup ? R"(,"isGroup":true)" : "") + "}";
  }
  return out + "]}}";
}

enum class Kind { user, assistant, permission, send, untyped };

struct Slot {
  std::string id;
  int64_t seq = 0;
  int64_t timestampMs = 0;
  Kind kind = Kind::untyped;
};

inline std::string slotJSON(const Slot& slot) {
  std::string out = R"({"id":")" + slot.id + R"(","seq":)" + std::to_string(slot.seq) +
                    R"(,"timestampMs":)" + std::to_string(slot.timestampMs);
  switch (slot.kind) {
    case Kind::user: out += R"(,"kind":"message","role":"user")"; break;
    case Kind::assistant: out += R"(,"kind":"message","role":"assistant")"; break;
    case Kind::permission: out += R"(,"kind":"send-message","message":{"type":"local-tool-permission"})"; break;
    case Kind::send: out += R"(,"kind":"send-message","message":{"type":"text"})"; break;
    case Kind::untyped: break;
  }
  return out + "}";
}

inline std::string replicaJSON(const std::vector<Slot>& slots) {
  std::string out = R"({"version":3,"value":{"entries":[)";
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) out += ',';
    out += slotJSON(slots[i]);
  }
  return out + "]}}";
}

// A persistence directory in a temporary folder. Every write gives the file
// (and the directory) a modification time of its own, one second after the
// previous one, so changes never hide within the file system's timestamp
// granularity. `clock` is the wall clock the code under test sees: by
// default far enough after every stamp that all of them are trusted.
class Persistence {
 public:
  static constexpr int64_t firstStamp = 1'800'000'000;

  const std::string& path() const { return directory_.path(); }
  std::string operator/(std::string_view name) const { return directory_ / name; }

  int64_t clock = firstStamp + 100'000;
  std::function<int64_t()> clockFunction() {
    return [this] { return clock; };
  }

  // Writes the file; returns its modification second.
  int64_t write(std::string_view name, std::string_view bytes) {
    const std::string path = directory_.write(name, bytes);
    const int64_t stamp = nextStamp();
    setModificationTime(path, static_cast<double>(stamp));
    setModificationTime(directory_.path(), static_cast<double>(stamp));
    return stamp;
  }
  void remove(std::string_view name) {
    std::filesystem::remove(directory_ / name);
    setModificationTime(directory_.path(), static_cast<double>(nextStamp()));
  }
  int64_t lastStamp() const { return stamp_; }

  int64_t writeRoster(const std::vector<Row>& rows, std::string_view account = "acct") {
    return write(rosterFileName(account), rosterJSON(rows));
  }
  int64_t writeReplica(std::string_view agentID, const std::vector<Slot>& slots, std::string_view account = "acct") {
    return write(replicaFileName(account, agentID), replicaJSON(slots));
  }

 private:
  int64_t nextStamp() { return ++stamp_; }

  TemporaryDirectory directory_;
  int64_t stamp_ = firstStamp;
};

}  // namespace vessamire::testing::grokbot
