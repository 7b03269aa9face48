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
  if (later && !ids.empty()) {
    auto node = ids.extract(ids.begin());
    ids.clear();
    node.value() = id;
    ids.insert(std::move(node));
  } else {
    ids.insert(id);
  }
}

}  // namespace vessamire
