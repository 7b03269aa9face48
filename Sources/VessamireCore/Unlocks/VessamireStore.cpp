/*
 * Loads and saves the state file, and moves a file it cannot use out of the way. Both load and
 * saveEncoded judge the file through readFromDisk and decode, so they agree on what is usable, and
 * both hand a rejected one to setAside. The store keeps nothing but its directory: the disk is
 * examined afresh on each call, and a loaded state is not written back until the caller saves it.
 */
#include "Unlocks/VessamireStore.h"

#include <cerrno>
#include <cstdio>

#include "Foundation/JsonCoding.h"
#include "Foundation/TimeZone.h"
#include "Platform/FileMoving.h"
#include "Platform/FileStatus.h"
#include "Unlocks/UnlockEngine.h"

namespace vessamire {

namespace {

constexpr std::string_view setAsidePrefix = "vessamire.unreadable-";
// Bounds the search in setAside: n runs from 0 to 99, and 0 adds no suffix.
constexpr int setAsideNames = 100;

// Links are not followed, so a symbolic link whose target is gone still counts as present: it is
// treated as an unusable file rather than a missing one, and it occupies a set-aside name.
bool vessamireStoreExists(const std::string& path) { return FileStatus::of(path, /*followingLinks=*/false).has_value(); }

}  // namespace

std::string VessamireStore::defaultDirectory(const Environment& environment, const std::string& home) {
  std::string dataHome;
  // A relative value such as "data" is passed over, as it would lead to a different place for each
  // working directory.
  if (auto data = nonEmptyValue(environment, "XDG_DATA_HOME"); data && data->front() == '/') {
    dataHome = *data;
  } else {
    dataHome = platform::joinPath(platform::joinPath(home, ".local"), "share");
  }
  return platform::joinPath(dataHome, "Vessamire");
}

std::string VessamireStore::filePath() const { return platform::joinPath(directory_, fileName); }

std::string VessamireStore::encode(const VessamireState& state) {
  Json envelope = Json::object();
  envelope["schemaVersion"] = schemaVersion;
  envelope["state"] = json::encode(state);
  return json::write(envelope, {.pretty = true, .escapeSlashes = true});
}

// Checks run from the outside in: syntax, object, version, then state. Apart from a version
// mismatch, every failure becomes Corrupt and the detail of the decode error is dropped.
Expected<VessamireState, VessamireStore::UnusableReason> VessamireStore::decode(std::string_view bytes) {
  const auto parsed = json::parse(bytes);
  if (!parsed) return UnusableReason{Corrupt{}};
  if (!parsed->is_object()) return UnusableReason{Corrupt{}};
  // The version is read on its own first, so a newer file is recognised
  // whatever its state looks like.
  const auto probe = parsed->find("schemaVersion");
  if (probe == parsed->end() || probe->is_null()) return UnusableReason{Corrupt{}};
  const auto version = json::decode<int64_t>(*probe);
  if (!version) return UnusableReason{Corrupt{}};
  // Equality, not a minimum: with schemaVersion 1, a file marked 0 is refused just like one marked
  // 2. Raising the constant therefore makes existing files unusable unless decode learns to read
  // them.
  if (*version != schemaVersion) return UnusableReason{UnsupportedSchemaVersion{*version}};
  const auto found = parsed->find("state");
  if (found == parsed->end() || found->is_null()) return UnusableReason{Corrupt{}};
  auto state = json::decode<VessamireState>(*found);
  if (!state) return UnusableReason{Corrupt{}};
  return std::move(*state);
}

std::string VessamireStore::setAsideName(Time now, int n) {
  const LocalDateTime fields = TimeZone::utc().localDateTime(now).value_or(LocalDateTime{});
  // Years before 1 are written as the era's year, as calendars count them.
  const long long year = fields.year > 0 ? fields.year : 1 - fields.year;
  // Year 0 is stamped 0001 and year -4 is stamped 0005. snprintf is given the buffer's size, so an
  // overlong stamp would be cut, not written past the end.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04lld%02d%02d-%02d%02d%02d", year, fields.month, fields.day, fields.hour,
                fields.minute, fields.second);
  std::string name(setAsidePrefix);
  name += stamp;
  if (n != 0) name += "-" + std::to_string(n);
  name += ".json";
  return name;
}

std::optional<std::string> VessamireStore::setAside(Time now, platform::SystemFailure* failure) const {
  const std::string file = filePath();
  for (int n = 0; n < setAsideNames; ++n) {
    const std::string candidate = platform::joinPath(directory_, setAsideName(now, n));
    // The move refuses a taken name by itself; looking first only spares the call.
    if (vessamireStoreExists(candidate)) continue;
    const auto moved = platform::moveWithoutReplacing(file, candidate);
    if (moved) return candidate;
    // Taken since we looked: the next name.
    if (moved.error().code == EEXIST) continue;
    // Any other error ends the search, since it is not about the name being taken.
    if (failure) *failure = moved.error();
    return std::nullopt;
  }
  // Built by hand, because the look beforehand may have skipped all the names without a single
  // move being tried.
  if (failure) *failure = {"renameat2", EEXIST};
  return std::nullopt;
}

VessamireStore::LoadResult VessamireStore::load(const UnlockEngine& engine, Time now) const {
  const std::string file = filePath();
  if (!vessamireStoreExists(file)) return {engine.starterState(now), Missing{}};

  auto decoded = readFromDisk();
  if (decoded) {
    VessamireState state = std::move(*decoded);
    // Set before reconcile runs, so the engine is given a state that has an install time.
    if (!state.installedAt) state.installedAt = now;
    (void)engine.reconcile(state, now);
    return {std::move(state), FromFile{}};
  }
  // The system error is not asked for here: an empty keptAt tells the caller the file stayed, and
  // the next save tries the move again.
  std::optional<std::string> keptAt = setAside(now);
  return {engine.starterState(now), Unusable{decoded.error(), std::move(keptAt)}};
}

Expected<VessamireState, VessamireStore::UnusableReason> VessamireStore::readFromDisk() const {
  const auto bytes = platform::readFile(filePath());
  if (!bytes) return UnusableReason{Corrupt{}};
  return decode(*bytes);
}

Expected<VessamireStore::Saved, VessamireStore::SaveFailure> VessamireStore::save(const VessamireState& state,
                                                                                  Time now) const {
  // Encoding is finished before the disk is touched.
  return saveEncoded(encode(state), now);
}

Expected<VessamireStore::Saved, VessamireStore::SaveFailure> VessamireStore::saveEncoded(const std::string& bytes,
                                                                                         Time now) const {
  const std::string file = filePath();
  // Whichever store value saves (also one that never loaded), a file no
  // store can use is the user's only copy of what it holds: it goes aside
  // before anything replaces it, or nothing is written.
  if (vessamireStoreExists(file) && !readFromDisk()) {
    platform::SystemFailure failure;
    if (!setAside(now, &failure)) return SaveFailure{SaveFailure::Step::setAside, failure};
  }
  // Comes after the check above, which finds no file when the directory itself does not exist yet.
  // If this step or the write fails after a move, the old file remains under its set-aside name.
  if (auto made = platform::createDirectories(directory_); !made) {
    return SaveFailure{SaveFailure::Step::createDirectory, made.error()};
  }
  if (auto written = platform::writeFileAtomically(file, bytes); !written) {
    return SaveFailure{SaveFailure::Step::write, written.error()};
  }
  return Saved{};
}

}  // namespace vessamire
