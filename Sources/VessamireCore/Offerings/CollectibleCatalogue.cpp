#include "Offerings/CollectibleCatalogue.h"

#include <set>

namespace vessamire {

namespace {

CollectibleCatalogue::Entry make(std::string_view id, std::string_view name, Collectible::Rarity rarity,
                                 Collectible::Kind kind, std::string_view target, std::string_view look) {
  return {Collectible{std::string(id), std::string(name), rarity, kind, Collectible::spriteFor(id)},
          std::string(target), std::string(look)};
}

CollectibleCatalogue buildStandard() {
  using R = Collectible::Rarity;
  using K = Collectible::Kind;
  constexpr K variant = K::pieceVariant, skin = K::companionSkin, effect = K::effect, theme = K::roomTheme;
  return CollectibleCatalogue{{
      make("mat.moss", "Moss Rug", R::common, variant, "mat", "moss"),
      make("mat.moonlit", "Moonlit Rug", R::epic, variant, "mat", "moonlit"),
      make("armchair.sage", "Sage Armchair", R::common, variant, "armchair", "sage"),
      make("beanbag.plum", "Plum Beanbag", R::common, variant, "beanbag", "plum"),
      make("floor-cushion.saffron", "Saffron Cushion", R::common, variant, "floor-cushion", "saffron"),
      make("small-bookcase.cherry", "Cherry Bookcase", R::common, variant, "small-bookcase", "cherry"),
      make("potted-palm.tall", "Tall Fig", R::common, variant, "potted-palm", "tall"),
      make("plant.blossom", "Blossom Plant", R::rare, variant, "plant", "blossom"),
      make("bed.indigo", "Indigo Quilt", R::rare, variant, "bed", "indigo"),
      make("candles.moonlit", "Moonlit Candles", R::rare, variant, "candles", "moonlit"),
      make("floor-lamp.orb", "Orb Lamp", R::rare, variant, "floor-lamp", "orb"),
      make("paper-lantern.standing", "Standing Lantern", R::rare, variant, "paper-lantern", "standing"),
      make("wall-art.sunset", "Sunset Poster", R::rare, variant, "wall-art", "sunset"),
      make("lantern.golden", "Golden Lantern", R::epic, variant, "lantern", "golden"),
      make("bookshelf.moonlit", "Moonlit Bookshelf", R::epic, variant, "bookshelf", "moonlit"),
      make("wood-stove.jade", "Jade Stove", R::epic, variant, "wood-stove", "jade"),
      make("record-player.golden", "Golden Record Player", R::legendary, variant, "record-player", "golden"),
      make("plant.sakura", "Sakura Tree", R::legendary, variant, "plant", "sakura"),
      make("frog.mint", "Mint Frog", R::common, skin, "frog", "frog-mint"),
      make("frog.midnight", "Midnight Frog", R::rare, skin, "frog", "frog-midnight"),
      make("frog.golden", "Golden Frog", R::epic, skin, "frog", "frog-golden"),
      make("frog.moonlit", "Moonlit Frog", R::legendary, skin, "frog", "frog-moonlit"),
      make("robot.silver", "Silver Robot", R::common, skin, "robot", "robot-silver"),
      make("robot.brass", "Brass Robot", R::rare, skin, "robot", "robot-brass"),
      make("robot.moonlit", "Moonlit Robot", R::epic, skin, "robot", "robot-moonlit"),
      make("cat-black.dusk", "Dusk Cat", R::common, skin, "cat-black", "cat-black-dusk"),
      make("cat-black.smoke", "Smoke Cat", R::rare, skin, "cat-black", "cat-black-smoke"),
      make("cat-black.ember", "Ember Cat", R::epic, skin, "cat-black", "cat-black-ember"),
      make("cat-white.ginger", "Ginger Cat", R::common, skin, "cat-white", "cat-white-ginger"),
      make("cat-white.sakura", "Sakura Cat", R::rare, skin, "cat-white", "cat-white-sakura"),
      make("cat-white.ghost", "Ghost Cat", R::epic, skin, "cat-white", "cat-white-ghost"),
      make("cybunny.sakura", "Sakura Cybunny", R::common, skin, "cybunny", "cybunny-sakura"),
      make("cybunny.moonlit", "Moonlit Cybunny", R::rare, skin, "cybunny", "cybunny-moonlit"),
      make("cybunny.golden", "Golden Cybunny", R::epic, skin, "cybunny", "cybunny-golden"),
      make("effect.leaves", "Falling Leaves", R::common, effect, "effect", "leaf"),
      make("effect.hearts", "Hearts", R::common, effect, "effect", "heart"),
      make("effect.sparkle-trail", "Sparkle Trail", R::rare, effect, "effect", "sparkle"),
      make("effect.petals", "Falling Petals", R::rare, effect, "effect", "petal"),
      make("effect.fireflies", "Fireflies at Night", R::epic, effect, "effect", "sparkle-small"),
      make("effect.moonrise", "Moonrise", R::legendary, effect, "effect", "moon"),
      make("room.sunset", "Sunset", R::rare, theme, "room", "sunset"),
      make("room.winter", "Winter", R::epic, theme, "room", "winter"),
      make("room.rainy-evening", "Rainy Evening", R::epic, theme, "room", "rainy-evening"),
      make("room.sakura-spring", "Sakura Spring", R::legendary, theme, "room", "sakura-spring"),
      make("room.garden", "Garden", R::legendary, theme, "room", "garden"),
  }};
}

}  // namespace

const CollectibleCatalogue& CollectibleCatalogue::standard() {
  static const CollectibleCatalogue catalogue = buildStandard();
  return catalogue;
}

std::vector<Collectible> CollectibleCatalogue::collectibles() const {
  std::vector<Collectible> all;
  all.reserve(entries.size());
  for (const Entry& entry : entries) all.push_back(entry.collectible);
  return all;
}

const CollectibleCatalogue::Entry* CollectibleCatalogue::entry(std::string_view id) const {
  for (const Entry& entry : entries) {
    if (entry.collectible.id == id) return &entry;
  }
  return nullptr;
}

std::optional<Collectible> CollectibleCatalogue::collectible(std::string_view id) const {
  if (const Entry* found = entry(id)) return found->collectible;
  return std::nullopt;
}

std::vector<CollectibleCatalogue::Entry> CollectibleCatalogue::skins(std::string_view target) const {
  std::vector<Entry> skins;
  for (const Entry& entry : entries) {
    if (entry.collectible.kind == Collectible::Kind::companionSkin && entry.target == target) skins.push_back(entry);
  }
  return skins;
}

std::vector<Collectible> CollectibleCatalogue::collectibles(Collectible::Rarity rarity) const {
  std::vector<Collectible> pool;
  for (const Entry& entry : entries) {
    if (entry.collectible.rarity == rarity) pool.push_back(entry.collectible);
  }
  return pool;
}

std::vector<std::string> CollectibleCatalogue::problems() const {
  std::vector<std::string> problems;
  std::set<std::string_view> seen;
  for (const Entry& entry : entries) {
    if (!seen.insert(entry.collectible.id).second) problems.push_back("Duplicate collectible id " + entry.collectible.id);
  }
  for (Collectible::Rarity rarity : allCases<Collectible::Rarity>()) {
    bool any = false;
    for (const Entry& entry : entries) any = any || entry.collectible.rarity == rarity;
    if (!any) problems.push_back("No " + std::string(rawValue(rarity)) + " collectibles");
  }
  return problems;
}

}  // namespace vessamire
