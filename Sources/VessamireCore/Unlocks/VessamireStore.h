// Keeps the game state in "vessamire.json" in one directory: an envelope
// {"schemaVersion": 1, "state": …}, pretty-printed with sorted keys and
// forward slashes escaped, written whole (a temporary file renamed over the
// old one).
//
// Loading never fails: no file gives a new installation's starter state; a
// file that cannot be used is moved aside to
// "vessamire.unreadable-<yyyyMMdd-HHmmss, UTC>[-n].json" (n from 1 to 99)
// and play starts fresh. The move never replaces a file. When no name is
// free or the move fails, the file stays where it is, and no store saves
// over it: `save` looks at the file on disk first (whether or not this
// store value loaded it), sets an unusable one aside and, when that fails,
// reports the error and writes nothing, so the user's only copy is never
// lost. A writer killed half-way leaves only its temporary file, which the
// next save removes.
//
//   VessamireStore store(VessamireStore::defaultDirectory(environment, home));
//   auto loaded = store.load(engine, now);
//   if (!store.save(loaded.state, now)) reportSaveFailure();
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Environment.h"
#include "Foundation/Expected.h"
#include "Platform/Files.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

class UnlockEngine;

class VessamireStore {
 public:
  static constexpr int schemaVersion = 1;
  static constexpr std::string_view fileName = "vessamire.json";

  // Why a file could not be used.
  struct UnsupportedSchemaVersion {
    int64_t version = 0;
    friend bool operator==(const UnsupportedSchemaVersion&, const UnsupportedSchemaVersion&) = default;
  };
  struct Corrupt {
    friend bool operator==(const Corrupt&, const Corrupt&) = default;
  };
  using UnusableReason = std::variant<UnsupportedSchemaVersion, Corrupt>;

  // Where the loaded state came from.
  struct Unusable {
    UnusableReason reason;
    std::optional<std::string> keptAt;  // where the file was moved; none when it stayed
    friend bool operator==(const Unusable&, const Unusable&) = default;
  };
  struct FromFile {
    friend bool operator==(const FromFile&, const FromFile&) = default;
  };
  struct Missing {
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  using Source = std::variant<Unusable, FromFile, Missing>;

  struct LoadResult {
    VessamireState state;
    Source source;
    friend bool operator==(const LoadResult&, const LoadResult&) = default;
  };

  struct SaveFailure {
    enum class Step {
      setAside,         // an unusable file is still in the way
      createDirectory,  // the directory could not be made
      write,            // the file could not be written
    };
    Step step = Step::write;
    platform::SystemFailure failure;
    friend bool operator==(const SaveFailure&, const SaveFailure&) = default;
  };
  struct Saved {};

  explicit VessamireStore(std::string directory) : directory_(std::move(directory)) {}

  // "Vessamire" in the user's data home: $XDG_DATA_HOME when it is an
  // absolute path, else <home>/.local/share.
  static std::string defaultDirectory(const Environment& environment, const std::string& home);

  const std::string& directory() const { return directory_; }
  std::string filePath() const;

  // The state to play with: from the file (its missing install time set to
  // `now`, then reconciled at `now`), or the starter state of `now`.
  LoadResult load(const UnlockEngine& engine, Time now) const;
  // Writes the state whole, creating the directory when needed. When the
  // file in place cannot be used (unreadable, not a state, another schema
  // version), moves it aside first (named by `now`) and fails with
  // `setAside`, writing nothing, when it cannot. A failed write leaves the
  // previous file as it was.
  [[nodiscard]] Expected<Saved, SaveFailure> save(const VessamireState& state, Time now) const;
  // The same with a state already encoded (`encode`): a caller that shares
  // its state with other threads encodes it while it holds it, and writes
  // after.
  [[nodiscard]] Expected<Saved, SaveFailure> saveEncoded(const std::string& bytes, Time now) const;

  // The file's bytes as the store writes them.
  static std::string encode(const VessamireState& state);
  // The state a file's bytes hold, or why they cannot be used.
  static Expected<VessamireState, UnusableReason> decode(std::string_view bytes);
  // "vessamire.unreadable-20260307-140509.json" for n 0, "…-140509-1.json"
  // for n 1; the date is taken in UTC (1970-01-01 00:00:00 for an instant
  // without calendar fields).
  static std::string setAsideName(Time now, int n);

 private:
  // Moves the file to the first free set-aside name; the path it went to,
  // none when no name was free or the move failed.
  std::optional<std::string> setAside(Time now, platform::SystemFailure* failure = nullptr) const;
  // The state in the file, or why it cannot be used (a file that cannot be
  // read is corrupt).
  Expected<VessamireState, UnusableReason> readFromDisk() const;

  std::string directory_;
};

}  // namespace vessamire
