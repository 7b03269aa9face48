// Where the room's art lies and which of it to show. Relative paths under an
// art root ("Themes/<theme>/…", "Sprites/<group>/<name>.png"), the numbered
// animation frames of a folder, the drawing and mirroring that show a piece
// turned a given way, and the candidate art roots. Pure functions: the app
// hands in how to list a folder and whether a file exists, and resolves the
// paths against the roots itself.
//
// Ids that go into paths (theme, piece, pose, effect, group and name) must be
// non-empty and made only of a-z, 0-9 and "-" (`isUsable`); any other id gives
// no path, no frames and no facing drawings, so nothing outside the art tree
// can be named.
//
//   auto frames = SpriteCatalogue::pieceSpritePaths("lantern", "default", list, exists);
//   auto view = SpriteCatalogue::pieceView("lamp", "default", orientation, Facing::backLeft, exists);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scene/Facing.h"
#include "Scene/SceneWall.h"

namespace vessamire {

struct SpriteCatalogue {
  static constexpr std::string_view themesDirectory = "Themes";
  static constexpr std::string_view floorTileFileName = "floor.png";
  static constexpr std::string_view wallsDirectory = "walls";
  static constexpr std::string_view piecesDirectory = "pieces";
  static constexpr std::string_view effectsDirectory = "effects";
  static constexpr std::string_view interfaceSpritesDirectory = "Sprites";
  static constexpr size_t maximumFrameCount = 64;
  static constexpr std::string_view resourceBundleName = "Vessamire_VessamireApp.bundle";

  // Names of a relative folder's entries (bare file names, any order); empty
  // when the folder is missing or unreadable.
  using ListDirectory = std::function<std::vector<std::string>(const std::string& relativeFolder)>;
  // Whether the relative file exists.
  using FileExists = std::function<bool(const std::string& relativePath)>;

  // Which drawing shows a piece: `path` absent means the piece's own drawing.
  struct PieceView {
    std::optional<std::string> path;
    bool isMirrored = false;
    friend bool operator==(const PieceView&, const PieceView&) = default;
  };

  static bool isUsable(std::string_view id);

  static std::optional<std::string> floorTilePath(std::string_view themeID);
  static std::optional<std::string> metricsPath(std::string_view themeID);
  static std::optional<std::string> wallPanelsDirectory(SceneWall wall, std::string_view themeID);
  static std::optional<std::string> piecePath(std::string_view pieceID, std::string_view themeID);
  static std::optional<std::string> viewPath(std::string_view pieceID, Facing facing, std::string_view themeID);
  static std::optional<std::string> posePath(std::string_view pieceID, std::string_view pose,
                                             std::string_view themeID);
  static std::optional<std::string> pieceFramesDirectory(std::string_view pieceID, std::string_view themeID);
  static std::optional<std::string> effectPath(std::string_view name, std::string_view themeID);
  // "<group>/<name>" gives Sprites/<group>/<name>.png; anything but exactly
  // two usable ids gives none.
  static std::optional<std::string> interfaceSpritePath(std::string_view groupAndName);

  // The numbered frames ("<1 to 6 digits>.png") among the names, by number;
  // of names with one number the shortest, then the first in byte order;
  // at most `maximumFrameCount`.
  static std::vector<std::string> frameFileNames(const std::vector<std::string>& names);
  // The wall's panel files in frame order, each as folder + "/" + name.
  static std::vector<std::string> wallPanelPaths(SceneWall wall, std::string_view themeID,
                                                 const ListDirectory& listDirectory);
  // A piece's animation frames, else its single drawing when it exists, else
  // nothing. Lists one folder and asks about one file at most.
  static std::vector<std::string> pieceSpritePaths(std::string_view pieceID, std::string_view themeID,
                                                   const ListDirectory& listDirectory, const FileExists& fileExists);
  // For each present folder D in order: D/<bundle>, D/<bundle>/Contents/Resources
  // and D; a candidate naming the same place as an earlier one after a purely
  // lexical clean-up ("." and ".." segments, repeated and final separators)
  // is dropped. No file-system access.
  static std::vector<std::string> artRootCandidates(const std::optional<std::string>& resourceDirectory,
                                                    const std::optional<std::string>& executableDirectory);

  // The drawing and mirroring that show a piece drawn facing `orientation`
  // placed facing `facing`: the placed facing's own drawing, its mirror, its
  // quarter turn or that one's mirror, whichever exists first. Asks about
  // three files at most.
  static PieceView pieceView(std::string_view pieceID, std::string_view themeID, SpriteOrientation orientation,
                             std::optional<Facing> facing, const FileExists& fileExists);

  // Points per art pixel: a whole number of device pixels when the art fits,
  // else the art shrunk to `maxHeight`; 0 when any input is not positive and
  // finite.
  static double pointsPerArtPixel(int64_t artHeight, double maxHeight, double displayScale);

  // The facings a theme's "scene.json" names under "orientations", by piece
  // id; empty when the bytes are absent, not an object, or "orientations" is
  // not an object of texts. Unknown texts ("Front-left") drop their entry.
  static std::map<std::string, SpriteOrientation, std::less<>> orientations(std::optional<std::string_view> bytes);
};

}  // namespace vessamire
