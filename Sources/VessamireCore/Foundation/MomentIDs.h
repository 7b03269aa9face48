// The ids of what was taken in at the latest moment, as the folds that
// refuse repeats keep them: an id of a later moment replaces the set (one
// node reused, not allocated again), one of the same moment joins it.
//
//   noteAtMoment(ids, activity.id, time > last);
#pragma once

#include <string>
#include <utility>

namespace vessamire {

template <class Ids>
void noteAtMoment(Ids& ids, const std::string& id, bool later) {
  if (later && ids.size() == 1) {
    // Mostly one id stood for the last moment: it is overwritten where it
    // stands, as a set of one is in order whatever it holds.
    const_cast<std::string&>(*ids.begin()) = id;
  } else if (later && !ids.empty()) {
    auto node = ids.extract(ids.begin());
    ids.clear();
    node.value() = id;
    ids.insert(std::move(node));
  } else {
    ids.insert(id);
  }
}

}  // namespace vessamire
