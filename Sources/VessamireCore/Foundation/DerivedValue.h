// A value a type keeps beside its own fields and derives from them (an
// index, a bound) to spare itself a walk: copies carry it along, equality
// ignores it, and it is never written. Its owner decides when it is built
// and keeps it in step with the fields it derives from.
//
//   struct Meter { std::map<std::string, Track> tracks; DerivedValue<Index> index; ... };
#pragma once

namespace vessamire {

template <class Value>
struct DerivedValue {
  Value value{};
  friend bool operator==(const DerivedValue&, const DerivedValue&) { return true; }
};

}  // namespace vessamire
