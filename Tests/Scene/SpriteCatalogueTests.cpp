/*
 * Checks how ids become paths in the art tree, how numbered frames are chosen and ordered, which
 * drawing serves a facing, where the art root may lie and how large sprites are drawn. The
 * catalogue reaches the disk only through two functions it is handed, one that lists a folder and
 * one that probes a file. The tests back these with a temporary directory and count the calls,
 * because the number of disk accesses is part of the expected behaviour. Rejected ids yield no
 * path and cause no access.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Directory.h"
#include "Platform/FileStatus.h"
#include "Scene/SpriteCatalogue.h"
#include "Scene/SpriteRaster.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace spriteCatalogueTests {

using Strings = std::vector<std::string>;
using View = SpriteCatalogue::PieceView;

// The app's side: an art root on disk behind the two functions, counting
// how often each is asked.
struct ArtRoot {
  // Paths handed to the two functions are relative to this directory. The counters keep running
  // for the whole test, so expected counts are running totals.
  testing::TemporaryDirectory root;
  int listings = 0;
  int probes = 0;

  // The content is just the text "png": nothing here decodes an image, only names and existence
  // matter.
  void add(const std::string& relative) { root.write(relative, "png"); }

  // The returned function holds a pointer to this object, so the object must outlive it and stay
  // in place. A folder that cannot be listed gives an empty list, the same as an empty folder, yet
  // still counts as a listing.
  SpriteCatalogue::ListDirectory lister() {
    return [this](const std::string& folder) {
      ++listings;
      Strings names;
      if (auto entries = platform::listDirectory(root / folder)) {
        for (const auto& entry : *entries) names.push_back(entry.name);
      }
      return names;
    };
  }
  // Bound to this object like the lister. Only something of kind file counts as present, so a
  // folder with a fitting name does not pass for a drawing.
  SpriteCatalogue::FileExists prober() {
    return [this](const std::string& path) {
      ++probes;
      const auto status = FileStatus::of(root / path, true);
      return status && status->kind == FileStatus::Kind::file;
    };
  }
};

TEST(SpriteCatalogue, UsableIds) {
  // Only ASCII lowercase letters, digits and hyphens pass. Excluding the slash keeps an id within
  // its folder, and excluding the dot keeps it apart from names such as "lamp.back-right", where
  // the dot separates piece and view.
  for (const char* id : {"default", "late-night-loft", "a1-b2", "-", "0"}) EXPECT_TRUE(SpriteCatalogue::isUsable(id)) << id;
  for (const char* id : {"", "Lamp", "a_b", "a b", "../x", "caf\xC3\xA9", "a/b", "a.png"}) {
    EXPECT_FALSE(SpriteCatalogue::isUsable(id)) << id;
  }
}

TEST(SpriteCatalogue, PathsOfTheArtTree) {
  using SC = SpriteCatalogue;
  // Each part of a path is checked by itself, and a single rejected part, be it theme, piece, pose
  // or effect, leaves no path at all.
  EXPECT_EQ(SC::floorTilePath("default"), "Themes/default/floor.png");
  EXPECT_EQ(SC::floorTilePath("Default"), std::nullopt);
  EXPECT_EQ(SC::floorTilePath(""), std::nullopt);
  EXPECT_EQ(SC::metricsPath("pearl-grotto"), "Themes/pearl-grotto/scene.json");
  EXPECT_EQ(SC::wallPanelsDirectory(SceneWall::left, "default"), "Themes/default/walls/left");
  EXPECT_EQ(SC::wallPanelsDirectory(SceneWall::right, "default"), "Themes/default/walls/right");
  EXPECT_EQ(SC::piecePath("lamp", "default"), "Themes/default/pieces/lamp.png");
  EXPECT_EQ(SC::piecePath("../lamp", "default"), std::nullopt);
  EXPECT_EQ(SC::viewPath("lamp", Facing::backRight, "default"), "Themes/default/pieces/lamp.back-right.png");
  EXPECT_EQ(SC::posePath("keeper", "sitting", "default"), "Themes/default/pieces/keeper.sitting.png");
  EXPECT_EQ(SC::posePath("keeper", "", "default"), std::nullopt);
  EXPECT_EQ(SC::pieceFramesDirectory("lantern", "default"), "Themes/default/pieces/lantern");
  EXPECT_EQ(SC::effectPath("sparkle", "default"), "Themes/default/effects/sparkle.png");
  EXPECT_EQ(SC::effectPath("sparkle", "de fault"), std::nullopt);
  EXPECT_EQ(SC::interfaceSpritePath("icons/star"), "Sprites/icons/star.png");
  // An interface sprite needs exactly two usable parts around one slash. One part, three parts or
  // an empty part is refused.
  for (const char* bad : {"icons", "a/b/c", "a//b", "a/", "/b", "A/b", ""}) {
    EXPECT_EQ(SC::interfaceSpritePath(bad), std::nullopt) << bad;
  }
}

TEST(SpriteCatalogue, NumberedFramesInPlayingOrder) {
  // Names are sorted by number, so 10 follows 3. "001.png" and "1.png" are both frame 1, and the
  // shorter spelling wins. Seven digits, a capital extension or anything after ".png" rules a name
  // out.
  EXPECT_EQ(SpriteCatalogue::frameFileNames({"3.png", "001.png", "1.png", "02.png", "10.png", "a.png", "1234567.png",
                                             "5.PNG", "7.png.bak", ".png"}),
            (Strings{"1.png", "02.png", "3.png", "10.png"}));
  // 4 appears in three spellings and the shortest, "04.png", remains; "040.png" is the number 40
  // and a frame of its own.
  EXPECT_EQ(SpriteCatalogue::frameFileNames({"004.png", "04.png", "040.png", "000004.png"}), (Strings{"04.png", "040.png"}));
  EXPECT_EQ(SpriteCatalogue::frameFileNames({"09.png", "08.png", "9.png", "08.png"}), (Strings{"08.png", "9.png"}));
  // Six digits are still accepted. The other name uses a full-width zero, which is not an ASCII
  // digit.
  EXPECT_EQ(SpriteCatalogue::frameFileNames({"999999.png", "０.png"}), (Strings{"999999.png"}));
  // The names arrive in descending order, so keeping 0 to 63 shows that sorting comes before the
  // cut to 64 frames.
  Strings seventy;
  for (int i = 69; i >= 0; --i) seventy.push_back(std::to_string(i) + ".png");
  const Strings frames = SpriteCatalogue::frameFileNames(seventy);
  ASSERT_EQ(frames.size(), 64u);
  EXPECT_EQ(frames.front(), "0.png");
  EXPECT_EQ(frames.back(), "63.png");
}

TEST(SpriteCatalogue, FramesAndPanelsFromARealArtTree) {
  ArtRoot art;
  for (const char* name : {"3.png", "001.png", "1.png", "02.png", "notes.txt", "5.PNG"}) {
    art.add(std::string("Themes/default/pieces/lantern/") + name);
  }
  art.add("Themes/default/pieces/lantern.png");
  art.add("Themes/default/pieces/rug.png");
  art.root.write("Themes/default/pieces/clock/.keep", "");
  art.add("Themes/default/pieces/clock.png");
  art.add("Themes/default/walls/left/2.png");
  art.add("Themes/default/walls/left/1.png");
  art.add("Themes/default/walls/left/cover.png");
  art.add("Themes/Bad/pieces/rug.png");

  // Frames in the piece's folder win over lantern.png beside it. One listing settles the matter,
  // and the frames are not probed one by one.
  EXPECT_EQ(SpriteCatalogue::pieceSpritePaths("lantern", "default", art.lister(), art.prober()),
            (Strings{"Themes/default/pieces/lantern/1.png", "Themes/default/pieces/lantern/02.png",
                     "Themes/default/pieces/lantern/3.png"}));
  EXPECT_EQ(art.listings, 1);
  EXPECT_EQ(art.probes, 0);
  // No frame folder, or an empty one: the single drawing.
  EXPECT_EQ(SpriteCatalogue::pieceSpritePaths("rug", "default", art.lister(), art.prober()),
            Strings{"Themes/default/pieces/rug.png"});
  // The folder exists but holds only .keep, which is no frame, so the piece falls back to its
  // single drawing.
  EXPECT_EQ(SpriteCatalogue::pieceSpritePaths("clock", "default", art.lister(), art.prober()),
            Strings{"Themes/default/pieces/clock.png"});
  EXPECT_TRUE(SpriteCatalogue::pieceSpritePaths("sofa", "default", art.lister(), art.prober()).empty());
  // One listing for each of the four pieces; only rug, clock and sofa had no frames and went on to
  // a probe.
  EXPECT_EQ(art.listings, 4);
  EXPECT_EQ(art.probes, 3);
  // Rejected ids ask nothing.
  EXPECT_TRUE(SpriteCatalogue::pieceSpritePaths("rug", "Bad", art.lister(), art.prober()).empty());
  EXPECT_TRUE(SpriteCatalogue::pieceSpritePaths("../default/pieces/rug", "default", art.lister(), art.prober()).empty());
  EXPECT_EQ(art.listings, 4);
  EXPECT_EQ(art.probes, 3);

  // Panels follow the numbering rule for frames, which leaves out cover.png and puts 1 before 2,
  // whatever order the folder lists them in.
  EXPECT_EQ(SpriteCatalogue::wallPanelPaths(SceneWall::left, "default", art.lister()),
            (Strings{"Themes/default/walls/left/1.png", "Themes/default/walls/left/2.png"}));
  EXPECT_TRUE(SpriteCatalogue::wallPanelPaths(SceneWall::right, "default", art.lister()).empty());
  EXPECT_TRUE(SpriteCatalogue::wallPanelPaths(SceneWall::left, "Default", art.lister()).empty());
}

TEST(SpriteCatalogue, PieceViewsFromARealArtTree) {
  ArtRoot art;
  const SpriteOrientation frontLeft = SpriteOrientation::facing(Facing::frontLeft);
  struct Case {
    Facing placed;
    View expected;
  };
  // Only the piece's own drawing.
  for (const Case& c : {Case{Facing::frontLeft, {std::nullopt, false}}, Case{Facing::frontRight, {std::nullopt, true}},
                        Case{Facing::backLeft, {std::nullopt, false}}, Case{Facing::backRight, {std::nullopt, true}}}) {
    // With no facing drawings on disk the piece's own one is used for each placement. It is
    // flipped when its side, here left, differs from the side of the placement: a lamp drawn
    // front-left and placed back-right keeps its front view, mirrored.
    EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", frontLeft, c.placed, art.prober()), c.expected);
  }
  EXPECT_EQ(art.probes, 12);

  art.add("Themes/default/pieces/lamp.back-right.png");
  const std::string backRight = "Themes/default/pieces/lamp.back-right.png";
  // There is no back-left drawing, but back-right is its mirror image, so it is used flipped. This
  // comes before falling back to the piece's own drawing.
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", frontLeft, Facing::backLeft, art.prober()),
            (View{backRight, true}));
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", frontLeft, Facing::backRight, art.prober()),
            (View{backRight, false}));
  // A back view never stands in for a front one: front-right is made by flipping the own
  // front-left drawing.
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", frontLeft, Facing::frontRight, art.prober()),
            (View{std::nullopt, true}));

  // No facing or no orientation: the own drawing, unflipped, asking nothing.
  const int before = art.probes;
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", frontLeft, std::nullopt, art.prober()), View{});
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "default", SpriteOrientation::none(), Facing::backRight, art.prober()),
            View{});
  EXPECT_EQ(art.probes, before);
  // A rejected theme finds no facing drawings.
  art.add("Themes/Default/pieces/lamp.back-right.png");
  // The file exists on disk, yet the theme id is refused before any probe. The flip is still
  // worked out, since it needs only the two facings.
  EXPECT_EQ(SpriteCatalogue::pieceView("lamp", "Default", frontLeft, Facing::backRight, art.prober()),
            (View{std::nullopt, true}));
  EXPECT_EQ(art.probes, before);
}

TEST(SpriteCatalogue, ArtRootCandidates) {
  const std::string bundle = "Vessamire_VessamireApp.bundle";
  // Each base directory gives three candidates, the bundle, its Contents/Resources and the base
  // itself, and those of the first argument come first. The order matters to a caller that takes
  // the first match.
  EXPECT_EQ(SpriteCatalogue::artRootCandidates(std::string("/opt/app/res"), std::string("/opt/app/bin")),
            (Strings{"/opt/app/res/" + bundle, "/opt/app/res/" + bundle + "/Contents/Resources", "/opt/app/res",
                     "/opt/app/bin/" + bundle, "/opt/app/bin/" + bundle + "/Contents/Resources", "/opt/app/bin"}));
  // Equal directories are listed once, so no place is searched twice.
  EXPECT_EQ(SpriteCatalogue::artRootCandidates(std::string("/opt/app"), std::string("/opt/app")),
            (Strings{"/opt/app/" + bundle, "/opt/app/" + bundle + "/Contents/Resources", "/opt/app"}));
  // Lexically the same place: dropped, without touching the file system.
  EXPECT_EQ(SpriteCatalogue::artRootCandidates(std::string("/nowhere/a"), std::string("/nowhere/b/../a/./")),
            (Strings{"/nowhere/a/" + bundle, "/nowhere/a/" + bundle + "/Contents/Resources", "/nowhere/a"}));
  EXPECT_EQ(SpriteCatalogue::artRootCandidates(std::nullopt, std::string("/x")),
            (Strings{"/x/" + bundle, "/x/" + bundle + "/Contents/Resources", "/x"}));
  EXPECT_TRUE(SpriteCatalogue::artRootCandidates(std::nullopt, std::nullopt).empty());
}

TEST(SpriteRaster, Sizes) {
  // 100 points at 2 pixels each are 200 pixels. 200 / 32 = 6.25 is cut to 6 device pixels per art
  // pixel, which is 3 points, so art pixels stay equally large. If the art is larger than the
  // space, the ratio stays a fraction: 200 / 300 / 2 = 1/3.
  EXPECT_EQ(SpriteCatalogue::pointsPerArtPixel(32, 100, 2), 3);
  EXPECT_EQ(SpriteCatalogue::pointsPerArtPixel(300, 100, 2), 1.0 / 3.0);
  EXPECT_EQ(SpriteCatalogue::pointsPerArtPixel(0, 100, 2), 0);
  EXPECT_EQ(SpriteCatalogue::pointsPerArtPixel(32, -1, 2), 0);
  EXPECT_EQ(SpriteCatalogue::pointsPerArtPixel(32, 100, 0), 0);

  // Results are in device pixels. The longer side of 30 fits 200 pixels 6 times, giving 120 by
  // 180; at 300 it has to shrink, and 13.33 becomes 13.
  EXPECT_EQ(SpriteRaster::size(Size{20, 30}, 100, 2), (Size{120, 180}));
  EXPECT_EQ(SpriteRaster::size(Size{20, 300}, 100, 2), (Size{13, 200}));
  // 0.4 points are 0.8 pixels, less than one, so nothing is drawn.
  EXPECT_EQ(SpriteRaster::size(Size{20, 30}, 0.4, 2), (Size{0, 0}));
  // The width would shrink to 0.07 pixels but is kept at 1, so a thin sprite does not vanish.
  EXPECT_EQ(SpriteRaster::size(Size{1, 3000}, 100, 2), (Size{1, 200}));
  EXPECT_EQ(SpriteRaster::size(Size{20, 30}, std::numeric_limits<double>::infinity(), 2), (Size{0, 0}));
  EXPECT_EQ(SpriteRaster::size(Size{-20, 30}, 100, 2), (Size{0, 0}));

  // The result is in points, and the tighter side decides: 100 / 20 = 5 against 200 / 30 = 6.67,
  // so 30 * 5 = 150 pixels or 75 points.
  EXPECT_EQ(SpriteRaster::height(Size{20, 30}, Size{50, 100}, 2), 75);
  EXPECT_EQ(SpriteRaster::height(Size{20, 300}, Size{50, 100}, 2), 100);
  EXPECT_EQ(SpriteRaster::height(Size{20, 30}, Size{50, 0}, 2), 0);
  EXPECT_EQ(SpriteRaster::height(Size{20, 30}, Size{50, 100}, std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace spriteCatalogueTests
}  // namespace
}  // namespace vessamire
