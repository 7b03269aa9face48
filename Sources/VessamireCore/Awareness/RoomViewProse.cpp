// The look and who tools' prose: every sentence joins fixed text with the
// view's values, and reads nothing but the view.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/RoomView.h"

namespace vessamire {

namespace {

constexpr std::string_view roomViewProseProduct = "Lumbra";

std::string count(int64_t value) { return std::to_string(value); }

// "s" unless the count is exactly 1 (so 0 takes it).
std::string_view plural(int64_t value) { return value == 1 ? "" : "s"; }
// Goes with plural so that verb and noun agree: 1 gives "1 visitor is", while 0 and 2 give
// "visitors are".
std::string_view isOrAre(int64_t value) { return value == 1 ? "is" : "are"; }

// The separator goes before every part but the first, so nothing trails at the end; an empty list
// gives an empty string.
std::string roomViewProseJoined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) text += separator;
    text += parts[index];
  }
  return text;
}

// What a guardian is doing; the status decides before the activity, so a
// waiting, idle or ended guardian never reports its last activity. `second`
// speaks to the reader about their own guardian.
std::string doing(std::string_view status, const std::optional<std::string>& activity, bool second) {
  if (status == "waiting") return "waiting for the keeper";
  if (status == "idle") return "idle";
  // `second` changes this phrase alone. The introduction in look passes true, while who passes
  // false even for the reader's own line.
  if (status == "ended") return second ? "at rest (your session ended)" : "at rest (its session ended)";
  // An absent activity equals none of these strings, so it drops through to plain "working", as
  // does an activity or a status not listed here.
  if (activity == "shellCommand") return "working (running a shell command)";
  if (activity == "research") return "working (researching on the web)";
  if (activity == "edit") return "working (editing a file)";
  if (activity == "push") return "working (pushing code)";
  if (activity == "pullRequest") return "working (opening a pull request)";
  return "working";
}

std::string facingWords(const std::string& facing) {
  if (facing == "front-left") return "the front left";
  if (facing == "front-right") return "the front right";
  if (facing == "back-left") return "the back left";
  if (facing == "back-right") return "the back right";
  // A value outside the four corners is passed on as it stands, so the sentence still names a
  // facing.
  return facing;
}

// Where a nearby piece is: "under you", "to the right", "on the wall toward
// the back wall, to the left", "on the wall" or nothing.
std::string place(const RoomView::Item& item) {
  const bool onWall = item.layer == "wall";
  // Tested before the layer matters, so a wall piece with direction `here` is also "under you". An
  // absent direction does not equal `here` and goes on to the next line.
  if (item.direction == RoomView::Direction::here) return "under you";
  if (!item.direction) return onWall ? "on the wall" : "";
  return std::string(onWall ? "on the wall " : "") + std::string(roomViewDirection::phrase(*item.direction));
}

// Where a thing is relative to you, or `spotForm` when the view has no
// direction or distance for it.
std::string relation(const std::optional<RoomView::Direction>& direction, const std::optional<int64_t>& tilesAway,
                     const std::string& spotForm) {
  // Both values are needed, as a distance without a direction would make half a phrase. `spotForm`
  // is returned unchanged, so the caller has to supply its leading comma or space.
  if (!direction || !tilesAway) return spotForm;
  std::string text = *tilesAway == 0 ? std::string(", on your tile")
                                     : ", " + count(*tilesAway) + " tile" + std::string(plural(*tilesAway)) + " away";
  // `here` adds no direction words. With 0 tiles and `here` the text is ", on your tile"; with 1
  // tile and another direction it is ", 1 tile away" followed by that direction's phrase.
  if (*direction != RoomView::Direction::here) text += " " + std::string(roomViewDirection::phrase(*direction));
  return text;
}

// A guardian without final full stop, beginning "a ".
std::string sentence(const RoomView::Guardian& guardian) {
  std::string text = "a " + guardian.agent + " guardian, " + doing(guardian.status, guardian.activity, false);
  if (guardian.workingSubAgents >= 1) {
    text += " with " + count(guardian.workingSubAgents) + " sub-agent" + std::string(plural(guardian.workingSubAgents)) +
            " at work";
  }
  // The fallback names the spot, because the sentence has not mentioned it so far; with a
  // direction and a distance the spot is left out.
  text += relation(guardian.direction, guardian.tilesAway, ", on the " + guardian.spot + " spot");
  if (guardian.project) {
    text += ", in " + *guardian.project;
    // Sits inside the project test because " like you" has to follow a project name. Comparing
    // with true keeps an absent flag from counting as a match.
    if (guardian.isSameProject == true) text += " like you";
  }
  return text;
}

std::string residentSentence(const RoomView& view) {
  const RoomView::Resident& keeper = view.resident;
  // The sentence already names the keeper's spot, so its fallback gives the tile instead. For
  // column 3, row 5 it reads " (tile column 3, row 5)", with a leading space and no comma.
  const std::string spotForm =
      " (tile column " + count(keeper.tile.column) + ", row " + count(keeper.tile.row) + ")";
  return "The keeper, the " + keeper.character + " who lives here, is on the " + keeper.spot + " spot" +
         relation(keeper.direction, keeper.tilesAway, spotForm) + ".";
}

std::string lightSentence(std::string_view light) {
  if (light == "night") return "It is night there: the room is dark and blue and its lamps are lit.";
  if (light == "sunset") return "It is golden hour there: the light is warm and the lamps are starting to show.";
  // Any value other than "night" and "sunset" is told as daytime, an unknown one included.
  return "It is daytime there.";
}

std::string roomSentence(const RoomView& view) {
  // Counts every entry of `pieces`, not the nearby ones in `around`. The cast gives count and
  // plural the signed type they take.
  const auto pieces = static_cast<int64_t>(view.pieces.size());
  return "The room is an isometric bedroom of " + count(view.grid.columns) + " by " + count(view.grid.rows) +
         " floor tiles holding " + count(pieces) + " piece" + std::string(plural(pieces)) + ". " +
         lightSentence(view.light);
}

// A count below zero means nobody came, like zero.
std::string visitorSentence(const RoomView& view) {
  const int64_t here = std::max<int64_t>(view.visitors.here, 0);
  const int64_t earlier = std::max<int64_t>(view.visitors.earlier, 0);
  const std::string present =
      count(here) + " visitor" + std::string(plural(here)) + " " + std::string(isOrAre(here)) + " here now";
  // The order of the tests matters: the last return is right only because zero visitors now has
  // been dealt with above it. 2 here and 3 earlier give "2 visitors are here now and 3 more came
  // by earlier."; 0 and 1 give "1 visitor came by earlier."; 1 and 0 give "1 visitor is here now."
  if (here == 0 && earlier == 0) return "No visitors.";
  if (here > 0 && earlier > 0) return present + " and " + count(earlier) + " more came by earlier.";
  if (here == 0) return count(earlier) + " visitor" + std::string(plural(earlier)) + " came by earlier.";
  return present + ".";
}

std::vector<std::string> introductionWithYou(const RoomView& view, const RoomView::You& you) {
  std::vector<std::string> sentences;
  std::string shows = "You are one of the guardians of the keeper's lumbra: " + std::string(roomViewProseProduct) +
                      " shows this " + you.agent + " session";
  // The project is set between two commas, since the sentence goes on after it; without a project
  // it runs straight from "session" to "as a guardian".
  if (you.project) shows += ", in " + *you.project + ",";
  sentences.push_back(shows + " as a guardian in the keeper's room.");

  std::string where = "You are " + doing(you.status, you.activity, true) + ", on the " + you.spot +
                      " spot (tile column " + count(you.tile.column) + ", row " + count(you.tile.row) + ")";
  if (you.facing) where += ", facing " + facingWords(*you.facing);
  sentences.push_back(where + ".");

  // A count of zero or less adds no sentence. 1 gives "1 sub-agent of yours is at work", 3 gives
  // "3 sub-agents of yours are at work".
  if (you.workingSubAgents >= 1) {
    sentences.push_back(count(you.workingSubAgents) + " sub-agent" + std::string(plural(you.workingSubAgents)) +
                        " of yours " + std::string(isOrAre(you.workingSubAgents)) + " at work beside you.");
  }
  sentences.push_back(residentSentence(view));
  sentences.push_back(roomSentence(view));
  return sentences;
}

std::vector<std::string> introductionWithoutYou(const RoomView& view) {
  std::vector<std::string> sentences;
  sentences.push_back("This is the keeper's lumbra in " + std::string(roomViewProseProduct) +
                      ": a room where the keeper lives and each coding agent session present is one of its guardians.");
  // look shows the note only through this function, that is, when the view has no `you`; who adds
  // it in either case.
  if (view.note) sentences.push_back(*view.note);
  sentences.push_back(residentSentence(view));
  sentences.push_back(roomSentence(view));
  return sentences;
}

std::string aroundSentence(const std::vector<RoomView::Item>& around) {
  // Without this an empty list would leave "Around you: ." as the sentence.
  if (around.empty()) return "Nothing stands on the tiles around you.";
  std::vector<std::string> entries;
  entries.reserve(around.size());
  for (const RoomView::Item& item : around) entries.push_back("the " + item.name + " " + place(item));
  return "Around you: " + roomViewProseJoined(entries, ", ") + ".";
}

std::string guardiansSentence(const RoomView& view) {
  const bool withYou = view.you.has_value();
  if (view.guardians.empty()) return withYou ? "You are the only guardian present." : "No guardians are present.";
  std::string heading = "Guardians present";
  // Nothing is sorted here: "nearest first" holds only if the view's list already comes in that
  // order. The empty list has returned above, so a size of 1 really means one other guardian.
  if (withYou) heading = view.guardians.size() == 1 ? "The only other guardian" : "The other guardians, nearest first";
  std::vector<std::string> entries;
  entries.reserve(view.guardians.size());
  for (const RoomView::Guardian& guardian : view.guardians) entries.push_back(sentence(guardian));
  // Joined with semicolons, because each guardian's own sentence contains commas.
  return heading + ": " + roomViewProseJoined(entries, "; ") + ".";
}

}  // namespace

std::string RoomView::look() const {
  // Dereferences `you` only on the branch that has tested it, so introductionWithYou can take a
  // plain reference.
  const std::vector<std::string> first = you ? introductionWithYou(*this, *you) : introductionWithoutYou(*this);
  std::vector<std::string> second;
  // What is around, and the closing line on left and right, are told from the reader's place and
  // make sense only with a `you`.
  if (you) second.push_back(aroundSentence(around));
  second.push_back(guardiansSentence(*this));
  second.push_back(visitorSentence(*this));
  if (you) second.push_back("Left, right, back and front are as the room is drawn, seen from the front.");
  return roomViewProseJoined(first, " ") + "\n\n" + roomViewProseJoined(second, " ");
}

std::string RoomView::who() const {
  std::vector<std::string> lines;
  // The keeper's line is always there and comes first; the guardian count below relies on it being
  // the one line that is not a guardian.
  lines.push_back("- The keeper: the " + resident.character + " who lives here, on the " + resident.spot + " spot.");
  if (you) {
    std::string line = "- You: a guardian (" + you->agent + "), " + doing(you->status, you->activity, false) +
                       ", on the " + you->spot + " spot";
    if (you->workingSubAgents >= 1) {
      line += ", with " + count(you->workingSubAgents) + " sub-agent" + std::string(plural(you->workingSubAgents)) +
              " at work";
    }
    if (you->project) line += ", in " + *you->project;
    lines.push_back(line + ".");
  }
  for (const Guardian& guardian : guardians) {
    std::string line = sentence(guardian);
    line[0] = 'A';  // every guardian sentence begins "a "
    lines.push_back("- " + line + ".");
  }

  // Counted from the lines, so the reader's own guardian is included: keeper, you and two others
  // make 4 lines and 3 guardians. A further line that is not a guardian, pushed before this point,
  // would throw the number off.
  const auto guardianCount = static_cast<int64_t>(lines.size()) - 1;
  std::string text = "The keeper's lumbra in " + std::string(roomViewProseProduct) + " has its keeper and ";
  text += guardianCount == 0 ? "no guardians" : count(guardianCount) + " guardian" + std::string(plural(guardianCount));
  text += " present:\n" + roomViewProseJoined(lines, "\n");
  if (note) text += "\n\n" + *note;
  text += "\n\n" + visitorSentence(*this);
  return text;
}

}  // namespace vessamire
