#include "Awareness/RoomSnapshotFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/JsonCoding.h"
#include "Platform/FileCreation.h"
#include "Platform/FileStatus.h"
#include "Platform/RegularFileReader.h"

namespace vessamire::RoomSnapshotFile {

namespace {

bool holdsOnlyFiniteNumbers(const Json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_object() || value.is_array()) {
    return std::all_of(value.begin(), value.end(), [](const Json& element) { return holdsOnlyFiniteNumbers(element); });
  }
  return true;
}

// The version is looked at before the whole snapshot is decoded, so a file
// of another version is unreadable however much of it would decode.
bool hasCurrentSchema(const Json& value) {
  if (!value.is_object()) return false;
  const auto found = value.find("schemaVersion");
  if (found == value.end()) return false;
  const auto version = json::decode<int64_t>(*found);
  return version && *version == RoomSnapshot::currentSchemaVersion;
}

std::optional<std::string> readCapped(const std::string& path, size_t cap) {
  auto file = platform::RegularFileReader::open(path);
  if (!file) return std::nullopt;
  const auto size = file->size();
  if (!size || *size > cap || *size >= std::numeric_limits<size_t>::max()) return std::nullopt;
  // A byte beyond the size seen shows a file that is still growing: the
  // writer replaces the file whole, so that is not a snapshot.
  auto bytes = file->read(0, static_cast<size_t>(*size) + 1);
  if (!bytes || bytes->size() > *size) return std::nullopt;
  return bytes;
}

}  // namespace

std::string url(const std::string& directory) { return platform::joinPath(directory, fileName); }

std::optional<std::string> encode(const RoomSnapshot& snapshot) {
  const Json value = json::encode(snapshot);
  if (!holdsOnlyFiniteNumbers(value)) return std::nullopt;
  return json::write(value, {.pretty = false, .escapeSlashes = true});
}

Expected<Written, WriteFailure> write(const RoomSnapshot& snapshot, const std::string& directory) {
  const auto bytes = encode(snapshot);
  if (!bytes) return WriteFailure{WriteFailure::Step::encoding, {}};
  if (auto made = platform::createDirectories(directory); !made) {
    return WriteFailure{WriteFailure::Step::directory, made.error()};
  }
  if (auto written = platform::writeFileAtomically(url(directory), *bytes); !written) {
    return WriteFailure{WriteFailure::Step::file, written.error()};
  }
  return Written{};
}

void remove(const std::string& directory) { (void)platform::removeFile(url(directory)); }

Reading read(const std::string& directory, Time now, const Limits& limits) {
  const std::string path = url(directory);
  const auto status = FileStatus::of(path, /*followingLinks=*/true);
  if (!status) return Reading::notRunning();
  // A FIFO or a device at the path would hold up lumbra-mcp, and the agent
  // waiting on it, for as long as nobody writes to it.
  if (status->kind != FileStatus::Kind::file) return Reading::unreadable();
  const auto bytes = readCapped(path, limits.fileBytes);
  if (!bytes) return Reading::unreadable();
  return decode(*bytes, now);
}

Reading decode(std::string_view bytes, Time now) {
  const auto parsed = json::parse(bytes);
  if (!parsed || !hasCurrentSchema(*parsed)) return Reading::unreadable();
  auto snapshot = json::decode<RoomSnapshot>(*parsed);
  if (!snapshot) return Reading::unreadable();
  const double age = now - snapshot->writtenAt;
  // A snapshot from the future is live only within the same margin: once
  // the clock steps back further, a file left behind by a stopped app would
  // otherwise read as live until the clock caught up.
  if (age >= -staleAfter && age < staleAfter) return Reading::live(std::move(*snapshot));
  return Reading::stale(age);
}

}  // namespace vessamire::RoomSnapshotFile
