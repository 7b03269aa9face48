/*
 * Builds the relative paths of a theme's art and chooses which files to draw. It reads no files
 * itself: folder listings, existence checks and JSON bytes come from the caller. Ids must pass
 * isUsable before they enter a path, and a refused id gives no path or an empty list. Numbered
 * frames go through frameFileNames, for wall panels and pieces alike, and pieceView combines the
 * facings that have a file with the piece's own one.
 */
#include "Scene/SpriteCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <filesystem>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Scene/SceneMetrics.h"

namespace vessamire {

namespace {

std::string spriteCatalogueJoined(std::initializer_list<std::string_view> parts) {
  std::string path;
  for (std::string_view part : parts) {
    if (!path.empty()) path += '/';
    path += part;
  }
  return path;
}

std::optional<std::string> themePath(std::string_view themeID, std::initializer_list<std::string_view> rest) {
  // Only the theme id is checked here; callers check any id they pass in rest.
  if (!SpriteCatalogue::isUsable(themeID)) return std::nullopt;
  std::string path = spriteCatalogueJoined({SpriteCatalogue::themesDirectory, themeID});
  for (std::string_view part : rest) {
    path += '/';
    path += part;
  }
  return path;
}

// pieces/<piece>.png, or pieces/<piece>.<variant>.png for a facing or pose.
std::optional<std::string> pieceFile(std::string_view pieceID, std::string_view variant, std::string_view themeID) {
  if (!SpriteCatalogue::isUsable(pieceID)) return std::nullopt;
  std::string name(pieceID);
  // Ids cannot contain a dot, so a variant's file name never equals the plain file of another
  // piece. The variant itself is not checked here, which is why posePath does so first.
  if (!variant.empty()) name.append(".").append(variant);
  name.append(".png");
  return themePath(themeID, {SpriteCatalogue::piecesDirectory, name});
}

// The frame number of "<1 to 6 ASCII digits>.png".
std::optional<int> frameNumber(std::string_view name) {
  constexpr std::string_view extension = ".png";
  // The size test refuses a bare ".png", which has no digits.
  if (name.size() <= extension.size() || !name.ends_with(extension)) return std::nullopt;
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  // Six digits keep the number at 999,999 or less, well within an int.
  if (stem.size() > 6) return std::nullopt;
  int number = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<std::string> inFolder(const std::string& folder, std::vector<std::string> names) {
  for (std::string& name : names) name = folder + "/" + name;
  return names;
}

// The path with "." and ".." resolved and repeated or final separators
// dropped, without asking the file system.
std::string lexicallyClean(const std::string& path) {
  // Normalizing keeps a final separator, so the loop below strips it, but leaves a lone "/" as the
  // root.
  std::string clean = std::filesystem::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

}  // namespace

// Refusing dots and slashes keeps an id to a single path component, so ".." or "a/b" cannot lead
// to another folder. Upper case is refused as well.
bool SpriteCatalogue::isUsable(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::optional<std::string> SpriteCatalogue::floorTilePath(std::string_view themeID) {
  return themePath(themeID, {floorTileFileName});
}

std::optional<std::string> SpriteCatalogue::metricsPath(std::string_view themeID) {
  return themePath(themeID, {SceneMetrics::fileName});
}

std::optional<std::string> SpriteCatalogue::wallPanelsDirectory(SceneWall wall, std::string_view themeID) {
  return themePath(themeID, {wallsDirectory, rawValue(wall)});
}

std::optional<std::string> SpriteCatalogue::piecePath(std::string_view pieceID, std::string_view themeID) {
  return pieceFile(pieceID, "", themeID);
}

std::optional<std::string> SpriteCatalogue::viewPath(std::string_view pieceID, Facing facing,
                                                     std::string_view themeID) {
  return pieceFile(pieceID, rawValue(facing), themeID);
}

std::optional<std::string> SpriteCatalogue::posePath(std::string_view pieceID, std::string_view pose,
                                                     std::string_view themeID) {
  // An empty pose has to stop here, since pieceFile reads an empty variant as the plain piece.
  if (!isUsable(pose)) return std::nullopt;
  return pieceFile(pieceID, pose, themeID);
}

std::optional<std::string> SpriteCatalogue::pieceFramesDirectory(std::string_view pieceID,
                                                                 std::string_view themeID) {
  if (!isUsable(pieceID)) return std::nullopt;
  return themePath(themeID, {piecesDirectory, pieceID});
}

std::optional<std::string> SpriteCatalogue::effectPath(std::string_view name, std::string_view themeID) {
  if (!isUsable(name)) return std::nullopt;
  return themePath(themeID, {effectsDirectory, std::string(name) + ".png"});
}

std::optional<std::string> SpriteCatalogue::interfaceSpritePath(std::string_view groupAndName) {
  const size_t slash = groupAndName.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view group = groupAndName.substr(0, slash);
  const std::string_view name = groupAndName.substr(slash + 1);
  // A second "/" leaves it in `name`, which then is not usable.
  if (!isUsable(group) || !isUsable(name)) return std::nullopt;
  return spriteCatalogueJoined({interfaceSpritesDirectory, group, std::string(name) + ".png"});
}

std::vector<std::string> SpriteCatalogue::frameFileNames(const std::vector<std::string>& names) {
  // The map sorts by number, so "2.png" comes before "10.png" where a text sort would reverse
  // them. Its pointers refer to strings in names, which stays unchanged throughout.
  std::map<int, const std::string*> byNumber;
  for (const std::string& name : names) {
    const auto number = frameNumber(name);
    if (!number) continue;
    auto [entry, inserted] = byNumber.emplace(*number, &name);
    const std::string& held = *entry->second;
    // When two names share a number, the shorter wins: "1.png" replaces "01.png" whichever is
    // listed first.
    if (!inserted && (name.size() < held.size() || (name.size() == held.size() && name < held))) {
      entry->second = &name;
    }
  }
  std::vector<std::string> frames;
  for (const auto& [number, name] : byNumber) {
    // The cut keeps the lowest numbers, as the map is already in order.
    if (frames.size() == maximumFrameCount) break;
    frames.push_back(*name);
  }
  return frames;
}

std::vector<std::string> SpriteCatalogue::wallPanelPaths(SceneWall wall, std::string_view themeID,
                                                         const ListDirectory& listDirectory) {
  const auto folder = wallPanelsDirectory(wall, themeID);
  if (!folder) return {};
  // The listing may be unsorted and hold other files; frameFileNames sorts and filters it before
  // the folder is put back in front.
  return inFolder(*folder, frameFileNames(listDirectory(*folder)));
}

std::vector<std::string> SpriteCatalogue::pieceSpritePaths(std::string_view pieceID, std::string_view themeID,
                                                           const ListDirectory& listDirectory,
                                                           const FileExists& fileExists) {
  const auto folder = pieceFramesDirectory(pieceID, themeID);
  if (!folder) return {};
  auto frames = frameFileNames(listDirectory(*folder));
  // Frames in the piece's folder win over the single file. A folder without a usable frame name
  // counts as having none, and the single file is tried next.
  if (!frames.empty()) return inFolder(*folder, std::move(frames));
  const auto single = piecePath(pieceID, themeID);
  if (single && fileExists(*single)) return {*single};
  return {};
}

std::vector<std::string> SpriteCatalogue::artRootCandidates(const std::optional<std::string>& resourceDirectory,
                                                            const std::optional<std::string>& executableDirectory) {
  std::vector<std::string> candidates;
  std::vector<std::string> seen;
  // Duplicates are found by the cleaned form, but the candidate is kept as it was spelled. If both
  // directories are the same, the second adds nothing.
  auto add = [&](std::string candidate) {
    std::string clean = lexicallyClean(candidate);
    if (std::find(seen.begin(), seen.end(), clean) != seen.end()) return;
    seen.push_back(std::move(clean));
    candidates.push_back(std::move(candidate));
  };
  // Order is priority: all places under the resource directory come before those under the
  // executable's, and within each the bundle comes before the plain folder.
  for (const auto* folder : {&resourceDirectory, &executableDirectory}) {
    if (!*folder) continue;
    const std::filesystem::path root(**folder);
    const std::filesystem::path bundle = root / resourceBundleName;
    add(bundle.string());
    add((bundle / "Contents" / "Resources").string());
    add(**folder);
  }
  return candidates;
}

SpriteCatalogue::PieceView SpriteCatalogue::pieceView(std::string_view pieceID, std::string_view themeID,
                                                      SpriteOrientation orientation, std::optional<Facing> facing,
                                                      const FileExists& fileExists) {
  const auto own = orientation.facingValue();
  if (!own || !facing) return {};
  std::map<Facing, std::string> found;
  // The piece's own facing counts as drawn without a file check. Other facings join only when
  // their file exists, and each of those also gets an entry in found.
  std::set<Facing> drawings{*own};
  for (Facing candidate : allCases<Facing>()) {
    if (candidate == *own) continue;
    const auto path = viewPath(pieceID, candidate, themeID);
    if (path && fileExists(*path)) {
      found.emplace(candidate, *path);
      drawings.insert(candidate);
    }
  }
  const auto view = facing::view(*facing, drawings);
  if (!view) return {};  // cannot happen: the own facing is always there
  PieceView result;
  result.isMirrored = view->isMirrored;
  // An empty path means the piece's own drawing is to be used, possibly mirrored.
  if (view->drawing != *own) result.path = found.at(view->drawing);
  return result;
}

double SpriteCatalogue::pointsPerArtPixel(int64_t artHeight, double maxHeight, double displayScale) {
  if (artHeight <= 0 || !std::isfinite(maxHeight) || !(maxHeight > 0) || !std::isfinite(displayScale) ||
      !(displayScale > 0)) {
    return 0;
  }
  const double height = static_cast<double>(artHeight);
  // n is the whole number of device pixels per art pixel. Art 40 high in 100 points at display
  // scale 2 gives 5, so 2.5 points each. Art 300 high gives 0 and is shrunk by the plain ratio,
  // 100 / 300.
  const double n = std::floor(maxHeight * displayScale / height);
  if (n >= 1) return n / displayScale;
  return maxHeight / height;
}

std::map<std::string, SpriteOrientation, std::less<>> SpriteCatalogue::orientations(
    std::optional<std::string_view> bytes) {
  std::map<std::string, SpriteOrientation, std::less<>> result;
  if (!bytes) return result;
  const auto parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_object()) return result;
  const auto entries = parsed->find("orientations");
  if (entries == parsed->end() || entries->is_null()) return result;
  if (!entries->is_object()) return result;
  // A first pass over all entries, so that one value that is not text empties the whole result
  // whatever its position. Text that names no orientation drops only its own entry in the second
  // pass.
  for (const auto& [pieceID, text] : entries->items()) {
    if (!text.is_string()) return {};
  }
  for (const auto& [pieceID, text] : entries->items()) {
    if (auto orientation = SpriteOrientation::fromName(text.get_ref<const std::string&>())) {
      result.emplace(pieceID, *orientation);
    }
  }
  return result;
}

}  // namespace vessamire
