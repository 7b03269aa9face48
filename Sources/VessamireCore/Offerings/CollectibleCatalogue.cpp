/*
 * Holds the fixed table of collectibles and answers lookups over it by scanning its entries from
 * first to last. The table is built once as a shared constant, and every query method reads the
 * entries of whichever catalogue it is called on, so a catalogue put together by hand works the
 * same way. Results are copies, except for the entry lookup, which points into the catalogue and
 * which the lookup by collectible builds on. A separate check lists repeated ids and rarities
 * without any entry.
 */
#include "Offerings/CollectibleCatalogue.h"

#include <set>

namespace vessamire {

namespace {

// The sprite is derived from the id, so a row can't give one that disagrees with it: "mat.moss"
// becomes "collectibles/mat-moss". Target and look are passed separately, and nothing here
// compares them with the id.
CollectibleCatalogue::Entry collectibleCatalogueMake(std::string_view id, std::string_view name, Collectible::Rarity rarity,
                                 Collectible::Kind kind, std::string_view target, std::string_view look) {
  // The braces fill both structs by position, so this order must follow the field order in the
  // headers. The views are copied into owned strings, so the entry doesn't depend on the arguments
  // staying alive.
  return {Collectible{std::string(id), std::string(name), rarity, kind, Collectible::spriteFor(id)},
          std::string(target), std::string(look)};
}

// In each row the target repeats the part of the id before the dot. The look follows the kind:
// variants and themes use the word after the dot ("moss"), skins put the target and a hyphen
// before it ("frog-mint"), and effects have a word of their own ("effect.leaves" looks like
// "leaf"). An effect's look therefore can't be worked out from its id.
CollectibleCatalogue buildStandard() {
  using R = Collectible::Rarity;
  using K = Collectible::Kind;
  constexpr K variant = K::pieceVariant, skin = K::companionSkin, effect = K::effect, theme = K::roomTheme;
  // The outer braces start the catalogue and the inner ones its list of entries. A new row also
  // lengthens the pool of its rarity, and placed anywhere but after the last row of that rarity it
  // shifts the positions of the later ones.
  return CollectibleCatalogue{{
      collectibleCatalogueMake("mat.moss", "Moss Rug", R::common, variant, "mat", "moss"),
      collectibleCatalogueMake("mat.moonlit", "Moonlit Rug", R::epic, variant, "mat", "moonlit"),
      collectibleCatalogueMake("armchair.sage", "Sage Armchair", R::common, variant, "armchair", "sage"),
      collectibleCatalogueMake("beanbag.plum", "Plum Beanbag", R::common, variant, "beanbag", "plum"),
      collectibleCatalogueMake("floor-cushion.saffron", "Saffron Cushion", R::common, variant, "floor-cushion", "saffron"),
      collectibleCatalogueMake("small-bookcase.cherry", "Cherry Bookcase", R::common, variant, "small-bookcase", "cherry"),
      collectibleCatalogueMake("potted-palm.tall", "Tall Fig", R::common, variant, "potted-palm", "tall"),
      collectibleCatalogueMake("plant.blossom", "Blossom Plant", R::rare, variant, "plant", "blossom"),
      collectibleCatalogueMake("bed.indigo", "Indigo Quilt", R::rare, variant, "bed", "indigo"),
      collectibleCatalogueMake("candles.moonlit", "Moonlit Candles", R::rare, variant, "candles", "moonlit"),
      collectibleCatalogueMake("floor-lamp.orb", "Orb Lamp", R::rare, variant, "floor-lamp", "orb"),
      collectibleCatalogueMake("paper-lantern.standing", "Standing Lantern", R::rare, variant, "paper-lantern", "standing"),
      collectibleCatalogueMake("wall-art.sunset", "Sunset Poster", R::rare, variant, "wall-art", "sunset"),
      collectibleCatalogueMake("lantern.golden", "Golden Lantern", R::epic, variant, "lantern", "golden"),
      collectibleCatalogueMake("bookshelf.moonlit", "Moonlit Bookshelf", R::epic, variant, "bookshelf", "moonlit"),
      collectibleCatalogueMake("wood-stove.jade", "Jade Stove", R::epic, variant, "wood-stove", "jade"),
      collectibleCatalogueMake("record-player.golden", "Golden Record Player", R::legendary, variant, "record-player", "golden"),
      collectibleCatalogueMake("plant.sakura", "Sakura Tree", R::legendary, variant, "plant", "sakura"),
      collectibleCatalogueMake("frog.mint", "Mint Frog", R::common, skin, "frog", "frog-mint"),
      collectibleCatalogueMake("frog.midnight", "Midnight Frog", R::rare, skin, "frog", "frog-midnight"),
      collectibleCatalogueMake("frog.golden", "Golden Frog", R::epic, skin, "frog", "frog-golden"),
      collectibleCatalogueMake("frog.moonlit", "Moonlit Frog", R::legendary, skin, "frog", "frog-moonlit"),
      collectibleCatalogueMake("robot.silver", "Silver Robot", R::common, skin, "robot", "robot-silver"),
      collectibleCatalogueMake("robot.brass", "Brass Robot", R::rare, skin, "robot", "robot-brass"),
      collectibleCatalogueMake("robot.moonlit", "Moonlit Robot", R::epic, skin, "robot", "robot-moonlit"),
      collectibleCatalogueMake("cat-black.dusk", "Dusk Cat", R::common, skin, "cat-black", "cat-black-dusk"),
      collectibleCatalogueMake("cat-black.smoke", "Smoke Cat", R::rare, skin, "cat-black", "cat-black-smoke"),
      collectibleCatalogueMake("cat-black.ember", "Ember Cat", R::epic, skin, "cat-black", "cat-black-ember"),
      collectibleCatalogueMake("cat-white.ginger", "Ginger Cat", R::common, skin, "cat-white", "cat-white-ginger"),
      collectibleCatalogueMake("cat-white.sakura", "Sakura Cat", R::rare, skin, "cat-white", "cat-white-sakura"),
      collectibleCatalogueMake("cat-white.ghost", "Ghost Cat", R::epic, skin, "cat-white", "cat-white-ghost"),
      collectibleCatalogueMake("cybunny.sakura", "Sakura Cybunny", R::common, skin, "cybunny", "cybunny-sakura"),
      collectibleCatalogueMake("cybunny.moonlit", "Moonlit Cybunny", R::rare, skin, "cybunny", "cybunny-moonlit"),
      collectibleCatalogueMake("cybunny.golden", "Golden Cybunny", R::epic, skin, "cybunny", "cybunny-golden"),
      collectibleCatalogueMake("effect.leaves", "Falling Leaves", R::common, effect, "effect", "leaf"),
      collectibleCatalogueMake("effect.hearts", "Hearts", R::common, effect, "effect", "heart"),
      collectibleCatalogueMake("effect.sparkle-trail", "Sparkle Trail", R::rare, effect, "effect", "sparkle"),
      collectibleCatalogueMake("effect.petals", "Falling Petals", R::rare, effect, "effect", "petal"),
      collectibleCatalogueMake("effect.fireflies", "Fireflies at Night", R::epic, effect, "effect", "sparkle-small"),
      collectibleCatalogueMake("effect.moonrise", "Moonrise", R::legendary, effect, "effect", "moon"),
      collectibleCatalogueMake("room.sunset", "Sunset", R::rare, theme, "room", "sunset"),
      collectibleCatalogueMake("room.winter", "Winter", R::epic, theme, "room", "winter"),
      collectibleCatalogueMake("room.rainy-evening", "Rainy Evening", R::epic, theme, "room", "rainy-evening"),
      collectibleCatalogueMake("room.sakura-spring", "Sakura Spring", R::legendary, theme, "room", "sakura-spring"),
      collectibleCatalogueMake("room.garden", "Garden", R::legendary, theme, "room", "garden"),
  }};
}

}  // namespace

const CollectibleCatalogue& CollectibleCatalogue::standard() {
  // A function-local static is initialised on the first call, and the language makes that safe
  // when several threads arrive together. Callers share this one object through a const reference,
  // so they must copy it to alter entries.
  static const CollectibleCatalogue catalogue = buildStandard();
  return catalogue;
}

// Gives only the collectibles, without target and look, in entry order; a caller that needs those
// two has to go through the entries.
std::vector<Collectible> CollectibleCatalogue::collectibles() const {
  std::vector<Collectible> all;
  all.reserve(entries.size());
  for (const Entry& entry : entries) all.push_back(entry.collectible);
  return all;
}

// Compares ids exactly and stops at the first match, so a later entry with the same id can't be
// reached this way. The pointer leads into the entries vector: it lasts only as long as this
// catalogue, and adding or removing entries may invalidate it.
const CollectibleCatalogue::Entry* CollectibleCatalogue::entry(std::string_view id) const {
  for (const Entry& entry : entries) {
    if (entry.collectible.id == id) return &entry;
  }
  return nullptr;
}

std::optional<Collectible> CollectibleCatalogue::collectible(std::string_view id) const {
  // Copies the collectible out of the entry found, so unlike the pointer the result stays valid
  // after the catalogue is gone.
  if (const Entry* found = entry(id)) return found->collectible;
  return std::nullopt;
}

std::vector<CollectibleCatalogue::Entry> CollectibleCatalogue::skins(std::string_view target) const {
  std::vector<Entry> skins;
  for (const Entry& entry : entries) {
    // Both tests are needed: the target alone would also let in a piece variant or an effect. In
    // the standard table "frog" gives mint, midnight, golden and moonlit, while "mat" gives an
    // empty list because its entries are variants.
    if (entry.collectible.kind == Collectible::Kind::companionSkin && entry.target == target) skins.push_back(entry);
  }
  return skins;
}

// A position in the result counts only entries of this rarity, not rows of the whole table. In the
// standard legendary pool the Golden Record Player is at 0, the Sakura Tree at 1 and the Garden at
// 5. The pool is empty when no entry has the rarity, so check its size before indexing.
std::vector<Collectible> CollectibleCatalogue::collectibles(Collectible::Rarity rarity) const {
  std::vector<Collectible> pool;
  for (const Entry& entry : entries) {
    if (entry.collectible.rarity == rarity) pool.push_back(entry.collectible);
  }
  return pool;
}

std::vector<std::string> CollectibleCatalogue::problems() const {
  std::vector<std::string> problems;
  // Holds views of the ids rather than copies, which works because the entries don't change while
  // this method runs.
  std::set<std::string_view> seen;
  for (const Entry& entry : entries) {
    // The insertion reports false when the id is already in the set, so the first occurrence
    // passes and each further one adds a line: an id held by three entries is reported twice.
    if (!seen.insert(entry.collectible.id).second) problems.push_back("Duplicate collectible id " + entry.collectible.id);
  }
  // Scans the entries again for each rarity. A catalogue without entries has no duplicates but
  // gets four lines here, one for each empty pool.
  for (Collectible::Rarity rarity : allCases<Collectible::Rarity>()) {
    bool any = false;
    for (const Entry& entry : entries) any = any || entry.collectible.rarity == rarity;
    if (!any) problems.push_back("No " + std::string(rawValue(rarity)) + " collectibles");
  }
  return problems;
}

}  // namespace vessamire
