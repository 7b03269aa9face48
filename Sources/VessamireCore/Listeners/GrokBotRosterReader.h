// Finds and reads the newest roster in Grok Bot's persistence directory and
// keeps the map from agent ids to the replica files of that roster's
// account. One reader per listener, polled once per pass; an idle poll costs
// one `stat` of the directory and one `lstat` per roster file.
//
//   GrokBotRosterReader reader(directory);
//   if (auto agents = reader.poll()) { /* the roster changed: *agents */ }
//
// `poll` answers with the agents of the roster read now, with an empty
// list when no roster exists any more, or with none when nothing changed.
// A roster that exists but cannot be read (too large, unreadable, not a
// roster document, for instance caught half-written) also answers none, so
// the caller keeps what it knew; such a file is read again at the next poll
// while it is younger than 3 seconds, and after that only when it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Listeners/GrokBotRoster.h"
#include "Platform/FileStatus.h"

namespace vessamire {

class GrokBotRosterReader {
 public:
  // The wall clock in whole seconds since 1970 (the real-time clock unless
  // a test hands in its own).
  using Clock = std::function<std::int64_t()>;

  struct Limits {
    std::uint64_t maximumRosterSize;  // bytes
    // A directory listing or a failed read of a file modified fewer seconds
    // ago than this is not trusted: the file may still change within the
    // same second of its stamp.
    std::int64_t untrustedAge;
    static const Limits standard;
  };

  explicit GrokBotRosterReader(std::string directory, Clock clock = {});

  // The agents when the roster changed since the last poll (the first poll
  // always answers a list unless the roster cannot be read), none otherwise.
  [[nodiscard]] std::optional<std::vector<GrokBotAgent>> poll();

  const std::string& directory() const { return directory_; }
  // Agent id to replica file name, for the current roster's account.
  const std::map<std::string, std::string>& replicaFileNames() const { return replicaFileNames_; }
  // Roster files read and directory listings made (observation counters).
  int readCount() const { return readCount_; }
  int listCount() const { return listCount_; }

 private:
  struct Signature {
    std::string name;
    FileStatus status;
    bool operator==(const Signature&) const = default;
  };

  bool list();
  std::optional<Signature> rosterSignature() const;
  void rebuildReplicaFileNames(const std::optional<Signature>& roster);
  std::optional<std::vector<GrokBotAgent>> read(const Signature& roster);
  bool isUntrusted(const FileStatus::Stamp& modified) const;

  std::string directory_;
  Clock clock_;
  std::optional<FileStatus::Stamp> listedAt_;
  std::vector<std::string> names_;
  std::vector<std::string> rosterNames_;
  std::optional<Signature> signature_;
  bool hasPolled_ = false;
  std::map<std::string, std::string> replicaFileNames_;
  int readCount_ = 0;
  int listCount_ = 0;
};

}  // namespace vessamire
