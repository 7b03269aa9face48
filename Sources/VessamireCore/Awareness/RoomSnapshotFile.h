// "room.json" in the data directory (DataDirectory.h): the latest room
// snapshot, which the app rewrites every `heartbeat` seconds and lumbra-mcp
// reads for every look, room and who request. Reading tells at once whether
// the app runs: no file means it does not, a file dated too far from now
// means it stopped rewriting it, and a file that does not decode most likely
// comes from another version.
//
// The file is one compact JSON object, keys of every object sorted, forward
// slashes written "\/", `writtenAt` in seconds since 1970, no line break
// after it. It is shared without a lock: the single writer replaces it whole
// and readers read it whole. Reading never blocks: only a regular file is
// opened (without waiting), and only up to `Limits::fileBytes`.
//
//   if (const auto* live = RoomSnapshotFile::read(directory, now).snapshot()) describe(*live);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Awareness/DataDirectory.h"
#include "Awareness/RoomSnapshot.h"
#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Platform/Files.h"

namespace vessamire::RoomSnapshotFile {

inline constexpr std::string_view fileName = "room.json";
// How often the app rewrites the file while it runs, in seconds.
inline constexpr double heartbeat = 30;
// Three heartbeats: a snapshot this much older than now, or newer (a clock
// that stepped back), is stale.
inline constexpr double staleAfter = 90;

struct Limits {
  // The largest file read. A full room is a few kilobytes; anything near
  // this is not a snapshot, and reading it would only hold up the agent.
  size_t fileBytes = 1 << 20;
  static const Limits standard;
};
inline const Limits Limits::standard{};

// What reading the file found.
struct Reading {
  // A current snapshot.
  struct Live {
    RoomSnapshot snapshot;
    bool operator==(const Live&) const = default;
  };
  // The file is there but dated `staleAfter` or more before now, or more
  // than `staleAfter` after it; `age` is now − writtenAt in seconds
  // (negative for a snapshot from the future, and may be infinite).
  struct Stale {
    double age = 0;
    bool operator==(const Stale&) const = default;
  };
  // There is no file.
  struct NotRunning {
    bool operator==(const NotRunning&) const = default;
  };
  // The file is not a regular file, cannot be read, is too large, does not
  // decode, or has another schema version.
  struct Unreadable {
    bool operator==(const Unreadable&) const = default;
  };
  using Case = std::variant<Live, Stale, NotRunning, Unreadable>;

  Case value;

  static Reading live(RoomSnapshot snapshot) { return {Live{std::move(snapshot)}}; }
  static Reading stale(double age) { return {Stale{age}}; }
  static Reading notRunning() { return {NotRunning{}}; }
  static Reading unreadable() { return {Unreadable{}}; }

  // The snapshot of a live reading; null otherwise.
  const RoomSnapshot* snapshot() const {
    const auto* live = std::get_if<Live>(&value);
    return live ? &live->snapshot : nullptr;
  }

  bool operator==(const Reading&) const = default;
};

// Why a write did not happen; any earlier file is left in place.
struct WriteFailure {
  enum class Step {
    encoding,   // a number in the snapshot is NaN or infinite
    directory,  // the data directory could not be created
    file,       // the file could not be written and renamed into place
  };
  Step step = Step::encoding;
  platform::SystemFailure system;  // empty for `encoding`
  bool operator==(const WriteFailure&) const = default;
};

struct Written {};

// `directory`/room.json.
std::string url(const std::string& directory);

// The file's bytes; none when a number in the snapshot is NaN or infinite
// (JSON cannot hold one, and a reader could not decode the file).
[[nodiscard]] std::optional<std::string> encode(const RoomSnapshot& snapshot);

// Encodes, creates the directory with its missing parents, and replaces the
// file whole.
[[nodiscard]] Expected<Written, WriteFailure> write(const RoomSnapshot& snapshot, const std::string& directory);

// Deletes the file; every failure, no file included, is ignored.
void remove(const std::string& directory);

// The file read at `now`: notRunning when nothing is at the path (a
// dangling link included), unreadable when it is not a regular file, cannot
// be opened without waiting or read, or is larger than `limits.fileBytes`;
// otherwise `decode`.
[[nodiscard]] Reading read(const std::string& directory, Time now, const Limits& limits = Limits::standard);

// The bytes decoded at `now`: unreadable unless they hold a JSON object with
// an integer "schemaVersion" of 1 that decodes whole; live when now −
// writtenAt lies in [−staleAfter, staleAfter), stale otherwise.
[[nodiscard]] Reading decode(std::string_view bytes, Time now);

}  // namespace vessamire::RoomSnapshotFile
