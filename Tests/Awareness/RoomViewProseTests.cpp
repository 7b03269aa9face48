/*
 * Pins the English that RoomView's look() and who() produce, mostly by comparing whole texts or
 * sentences word for word. Most tests take a fresh exampleView(), change one part of it and check
 * the sentences that part feeds, so a changed wording usually breaks several tests at once. look()
 * gives a description in two paragraphs, while who() gives a heading, a list and closing lines,
 * which the tests address by line index through lines(). One test goes through RoomView::build
 * with a sample snapshot, to check that built views and hand-made ones read alike.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Awareness/RoomView.h"
#include "RoomViewSamples.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomViewProseTests {

using Direction = RoomView::Direction;

// A Claude Code guardian editing at the desk in garden, the frog two tiles
// back left, a waiting Codex guardian three tiles toward the front, a desk
// behind you, 22 pieces, night, one visitor here and two earlier.
RoomView exampleView() {
  // The view is filled by hand instead of being built, so a test can give it values that build
  // might not produce, such as an unknown status or a negative count.
  RoomView view;
  view.you = RoomView::You{"Claude Code", "working", "edit", "desk", {1, 2}, "front-left", 2, "garden"};
  // The last two values are the direction and the tile distance the prose reports. They are set by
  // hand and don't follow from the tiles: going from (1, 2) to (2, 2) is one step, yet the text
  // must say 2 tiles. This shows that the prose reads the fields and doesn't measure again.
  view.resident = {"frog", "laptop", {2, 2}, "front-right", Direction::backLeft, 2};
  view.light = "night";
  view.grid = {5, 5};
  view.around = {{"desk", "desk", "furniture", "standing", {1, 1}, std::nullopt, Direction::back}};
  // The values after the tile are the sub-agent count, the direction, the tiles away, the project
  // words and whether the project is yours. Tests reach this entry as guardians[0], so it has to
  // stay first.
  view.guardians = {{"h1", "Codex", "waiting", std::nullopt, "front", {3, 3}, 0, Direction::front, 3,
                     std::string(RoomView::anotherProject), false}};
  // Default items are enough here, because look() reports just how many pieces there are. The
  // pieces it names come from around.
  view.pieces.resize(22);
  view.visitors = {1, 2};
  return view;
}

// The example without you and without guardians, as a caller that is not
// a guardian sees it.
RoomView viewWithoutYou() {
  // Starts from the full example, so a change there also reaches the tests without you. Everything
  // measured from your place is then taken out: the directions, the distances and the pieces
  // around you.
  RoomView view = exampleView();
  view.you.reset();
  // Both texts repeat the note as it stands: look() after its opening sentence, who() as a
  // paragraph of its own between the list and the visitors.
  view.note = "Nobody here is you.";
  view.resident.direction.reset();
  view.resident.tilesAway.reset();
  view.around.clear();
  view.guardians.clear();
  return view;
}

// Splits at each newline and keeps empty parts, so the blank line between paragraphs counts as an
// element: "a\n\nb" gives "a", "" and "b". The result has at least one element, even for an empty
// text, so back() and [0] are valid on it. In who() with you present, index 0 is the heading, 1
// the keeper, 2 you and 3 the first other guardian.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    result.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The return must come before start moves on: npos + 1 wraps to 0, and the loop would begin
    // again at the start of the text.
    if (end == std::string::npos) return result;
    start = end + 1;
  }
}

// An empty part is found in any text, so a test that expects nothing has to include the words on
// both sides of the gap.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The full text fixes the order of the sentences as well as their wording. The closing sentence
// about left and right belongs to a view with you in it; the view without you ends at the
// visitors.
TEST(RoomViewProse, TheExampleLook) {
  EXPECT_EQ(exampleView().look(),
            "You are one of the guardians of the keeper's lumbra: Lumbra shows this Claude Code session, in garden, as "
            "a guardian in the keeper's room. You are working (editing a file), on the desk spot (tile column 1, row "
            "2), facing the front left. 2 sub-agents of yours are at work beside you. The keeper, the frog who lives "
            "here, is on the laptop spot, 2 tiles away toward the back wall, to the left. The room is an isometric "
            "bedroom of 5 by 5 floor tiles holding 22 pieces. It is night there: the room is dark and blue and its "
            "lamps are lit.\n"
            "\n"
            "Around you: the desk toward the back wall. The only other guardian: a Codex guardian, waiting for the "
            "keeper, 3 tiles away toward the front, in another project. 1 visitor is here now and 2 more came by "
            "earlier. Left, right, back and front are as the room is drawn, seen from the front.");
}

// The heading counts you among the guardians: one entry in guardians plus you makes 2. Your line
// puts the sub-agents after the spot and ends with your project, while another guardian's line
// gives its distance in place of a spot.
TEST(RoomViewProse, TheExampleWho) {
  EXPECT_EQ(exampleView().who(),
            "The keeper's lumbra in Lumbra has its keeper and 2 guardians present:\n"
            "- The keeper: the frog who lives here, on the laptop spot.\n"
            "- You: a guardian (Claude Code), working (editing a file), on the desk spot, with 2 sub-agents at work, "
            "in garden.\n"
            "- A Codex guardian, waiting for the keeper, 3 tiles away toward the front, in another project.\n"
            "\n"
            "1 visitor is here now and 2 more came by earlier.");
}

// With no direction or distance for the keeper, look() falls back on the tile, "(tile column 2,
// row 2)". The paragraph about the pieces around you disappears altogether and isn't replaced by
// "Nothing stands on the tiles around you".
TEST(RoomViewProse, WithoutYouAndWithoutGuardians) {
  const RoomView view = viewWithoutYou();
  EXPECT_EQ(view.look(),
            "This is the keeper's lumbra in Lumbra: a room where the keeper lives and each coding agent session "
            "present is one of its guardians. Nobody here is you. The keeper, the frog who lives here, is on the "
            "laptop spot (tile column 2, row 2). The room is an isometric bedroom of 5 by 5 floor tiles holding 22 "
            "pieces. It is night there: the room is dark and blue and its lamps are lit.\n"
            "\n"
            "No guardians are present. 1 visitor is here now and 2 more came by earlier.");
  EXPECT_EQ(view.who(),
            "The keeper's lumbra in Lumbra has its keeper and no guardians present:\n"
            "- The keeper: the frog who lives here, on the laptop spot.\n"
            "\n"
            "Nobody here is you.\n"
            "\n"
            "1 visitor is here now and 2 more came by earlier.");
}

// A guardian with neither direction nor distance is placed by its spot instead. The list then
// opens with "Guardians present", since without you there is no place to measure "nearest first"
// from.
TEST(RoomViewProse, GuardiansWithoutYouStandOnTheirSpots) {
  RoomView view = viewWithoutYou();
  // With no note the sentence is left out, and in who() its blank line goes too: the list is
  // followed directly by the visitors paragraph.
  view.note.reset();
  view.guardians = {{"h1", "Codex", "waiting", std::nullopt, "front", {3, 3}, 0, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt},
                    {"h2", "Pi", "working", "push", "nook", {0, 0}, 1, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt}};
  // The last line of look() is the whole second paragraph, as a paragraph holds no line breaks.
  EXPECT_EQ(lines(view.look()).back(),
            "Guardians present: a Codex guardian, waiting for the keeper, on the front spot; a Pi guardian, working "
            "(pushing code) with 1 sub-agent at work, on the nook spot. 1 visitor is here now and 2 more came by "
            "earlier.");
  EXPECT_EQ(view.who(),
            "The keeper's lumbra in Lumbra has its keeper and 2 guardians present:\n"
            "- The keeper: the frog who lives here, on the laptop spot.\n"
            "- A Codex guardian, waiting for the keeper, on the front spot.\n"
            "- A Pi guardian, working (pushing code) with 1 sub-agent at work, on the nook spot.\n"
            "\n"
            "1 visitor is here now and 2 more came by earlier.");
}

// Here the directions are computed from the positions. The keeper at (2.15, 2.75) is 0.65 columns
// and 0.25 rows from you at (1.5, 2.5), which is toward the front and to the right, and one tile
// away by tiles (1, 2) and (2, 2). Pieces appear under their names, such as "Desk", and not their
// ids.
TEST(RoomViewProse, BuiltFromARoomSnapshot) {
  const RoomView view = RoomView::build(testing::gardenRoom(), RoomCaller::guardian("mine"), {"garden"});
  EXPECT_EQ(view.look(),
            "You are one of the guardians of the keeper's lumbra: Lumbra shows this Claude Code session, in garden, as "
            "a guardian in the keeper's room. You are working (editing a file), on the desk spot (tile column 1, row "
            "2), facing the front left. 2 sub-agents of yours are at work beside you. The keeper, the frog who lives "
            "here, is on the laptop spot, 1 tile away toward the front, to the right. The room is an isometric "
            "bedroom of 5 by 5 floor tiles holding 5 pieces. It is night there: the room is dark and blue and its "
            "lamps are lit.\n"
            "\n"
            "Around you: the Desk toward the back wall, to the right, the Rug under you, the Poster on the wall toward "
            "the back wall, to the left. The other guardians, nearest first: a Cursor guardian, idle, on your tile, in "
            "garden like you; a Codex guardian, waiting for the keeper, 2 tiles away toward the front, to the right, "
            "in another project; a Pi guardian, at rest (its session ended) with 3 sub-agents at work, 2 tiles away "
            "toward the back wall, to the right, in another project. 1 visitor is here now and 2 more came by "
            "earlier. Left, right, back and front are as the room is drawn, seen from the front.");
  // The snapshot holds four guardians, and build moves one of them into you. The heading must add
  // it back to the three left in the list.
  EXPECT_EQ(lines(view.who())[0], "The keeper's lumbra in Lumbra has its keeper and 4 guardians present:");
}

// Runs one status and activity through both you and the other guardian. An activity shows just
// while the guardian counts as working, so "waiting" with "edit" says nothing of a file. An
// unknown activity is dropped, and an unknown status such as "sleeping" reads as working, with its
// activity if that is known.
TEST(RoomViewProse, WhatAGuardianIsDoing) {
  struct Case {
    std::string status;
    std::optional<std::string> activity;
    // Differs from the wording below for an ended session alone: look() speaks to you and says
    // "your session", while who() says "its session" even on the line about you.
    std::string yours;   // look's sentence about you
    std::string theirs;  // everywhere else
  };
  const std::vector<Case> cases = {
      {"waiting", "edit", "waiting for the keeper", "waiting for the keeper"},
      {"idle", "push", "idle", "idle"},
      {"ended", "research", "at rest (your session ended)", "at rest (its session ended)"},
      {"working", "shellCommand", "working (running a shell command)", "working (running a shell command)"},
      {"working", "research", "working (researching on the web)", "working (researching on the web)"},
      {"working", "edit", "working (editing a file)", "working (editing a file)"},
      {"working", "push", "working (pushing code)", "working (pushing code)"},
      {"working", "pullRequest", "working (opening a pull request)", "working (opening a pull request)"},
      {"working", std::nullopt, "working", "working"},
      {"working", "dancing", "working", "working"},
      {"sleeping", "edit", "working (editing a file)", "working (editing a file)"},
      {"sleeping", std::nullopt, "working", "working"},
  };
  for (const auto& c : cases) {
    RoomView view = exampleView();
    view.you->status = c.status;
    view.you->activity = c.activity;
    view.guardians[0].status = c.status;
    view.guardians[0].activity = c.activity;
    const std::string look = view.look();
    const std::vector<std::string> who = lines(view.who());
    // The leading " room. " ties the match to the sentence about what you are doing, because
    // look() already opens with another "You are".
    EXPECT_TRUE(contains(look, " room. You are " + c.yours + ", on the desk spot (tile column 1, row 2)")) << look;
    EXPECT_TRUE(contains(look, "The only other guardian: a Codex guardian, " + c.theirs + ", 3 tiles away")) << look;
    EXPECT_EQ(who[2], "- You: a guardian (Claude Code), " + c.theirs + ", on the desk spot, with 2 sub-agents at "
                      "work, in garden.");
    EXPECT_EQ(who[3], "- A Codex guardian, " + c.theirs + ", 3 tiles away toward the front, in another project.");
  }
}

// The known values get an article and lose their hyphen, so "front-left" becomes "the front left".
// An unknown value is written as it stands, and a missing one drops the comma and the phrase with
// it.
TEST(RoomViewProse, FacingWords) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"front-left", ", facing the front left."},   {"front-right", ", facing the front right."},
      {"back-left", ", facing the back left."},     {"back-right", ", facing the back right."},
      {"sideways", ", facing sideways."},           {std::nullopt, "."},
  };
  for (const auto& [facing, ending] : cases) {
    RoomView view = exampleView();
    view.you->facing = facing;
    EXPECT_TRUE(contains(view.look(), "on the desk spot (tile column 1, row 2)" + ending + " 2 sub-agents")) << ending;
  }
}

// Distance and direction vary separately, because the distance comes from tiles and the direction
// from exact positions. Guardians at columns 0.95 and 1.05 of one row stand on different tiles but
// within 0.2 of each other, which gives 1 tile and here. The text then names the distance without
// a direction.
TEST(RoomViewProse, WhereOthersAreRelativeToYou) {
  struct Case {
    Direction direction;
    int64_t tilesAway;
    std::string relation;
  };
  const std::vector<Case> cases = {
      {Direction::here, 0, ", on your tile"},
      {Direction::right, 0, ", on your tile to the right"},
      {Direction::here, 1, ", 1 tile away"},
      {Direction::frontLeft, 1, ", 1 tile away toward the front, to the left"},
      {Direction::backRight, 2, ", 2 tiles away toward the back wall, to the right"},
  };
  for (const auto& c : cases) {
    RoomView view = exampleView();
    view.resident.direction = c.direction;
    view.resident.tilesAway = c.tilesAway;
    view.guardians[0].direction = c.direction;
    view.guardians[0].tilesAway = c.tilesAway;
    const std::string look = view.look();
    EXPECT_TRUE(contains(look, "The keeper, the frog who lives here, is on the laptop spot" + c.relation + ". "))
        << c.relation;
    EXPECT_TRUE(contains(look, "a Codex guardian, waiting for the keeper" + c.relation + ", in another project."))
        << c.relation;
    // The same relation words must come out of who(), so the two texts can't place one guardian
    // differently.
    EXPECT_EQ(lines(view.who())[3], "- A Codex guardian, waiting for the keeper" + c.relation + ", in another project.");
  }
}

// "like you" depends on isSameProject and not on the name, so it also follows "your project", the
// words used when the shared project has no known name. With no project at all the phrase is left
// out.
TEST(RoomViewProse, ProjectWords) {
  struct Case {
    std::optional<std::string> project;
    std::optional<bool> isSameProject;
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"garden", true, ", 3 tiles away toward the front, in garden like you."},
      {"your project", true, ", 3 tiles away toward the front, in your project like you."},
      {"another project", false, ", 3 tiles away toward the front, in another project."},
      {std::nullopt, std::nullopt, ", 3 tiles away toward the front."},
  };
  for (const auto& c : cases) {
    RoomView view = exampleView();
    view.guardians[0].project = c.project;
    view.guardians[0].isSameProject = c.isSameProject;
    EXPECT_EQ(lines(view.who())[3], "- A Codex guardian, waiting for the keeper" + c.ending);
  }

  // Your own project is optional too: without it look() goes straight from "session" to "as a
  // guardian", and who() ends your line after the sub-agents.
  RoomView unnamed = exampleView();
  unnamed.you->project.reset();
  EXPECT_TRUE(contains(unnamed.look(), "Lumbra shows this Claude Code session as a guardian in the keeper's room."));
  EXPECT_EQ(lines(unnamed.who())[2],
            "- You: a guardian (Claude Code), working (editing a file), on the desk spot, with 2 sub-agents at work.");
}

// The direction here turns into "under you", as for the rug. The poster's wall layer puts "on the
// wall" ahead of its direction, and the frame keeps those words though it has no direction.
TEST(RoomViewProse, WhereNearbyPiecesAre) {
  using Item = RoomView::Item;
  RoomView view = exampleView();
  view.around = {
      Item{"rug", "rug", "decor", "floor", {1, 2}, std::nullopt, Direction::here},
      Item{"poster", "poster", "decor", "wall", {0, 2}, std::nullopt, Direction::backLeft},
      Item{"lamp", "lamp", "furniture", "standing", {2, 2}, std::nullopt, Direction::right},
      Item{"clock", "clock", "decor", "wall", {1, 0}, std::nullopt, Direction::here},
      Item{"frame", "frame", "decor", "wall", {0, 1}, std::nullopt, std::nullopt},
      Item{"stool", "stool", "furniture", "standing", {2, 1}, std::nullopt, std::nullopt},
  };
  EXPECT_TRUE(contains(view.look(),
                       "\n\nAround you: the rug under you, the poster on the wall toward the back wall, to the left, "
                       "the lamp to the right, the clock under you, the frame on the wall, the stool . The only"));

  // An empty list still gets a sentence when you are in the room, so the second paragraph doesn't
  // start abruptly with the guardians.
  view.around.clear();
  EXPECT_TRUE(contains(view.look(), "\n\nNothing stands on the tiles around you. The only other guardian: "));
}

TEST(RoomViewProse, CountsOfSubAgents) {
  struct Case {
    int64_t count;
    std::string lookSentence;  // empty: none
    // Starts with a comma because it follows your spot. The guardian's version below has none,
    // since it follows directly on the status and the distance after it brings its own comma.
    std::string whoPart;
    std::string guardianPart;
  };
  const std::vector<Case> cases = {
      {0, "", "", ""},
      {1, " 1 sub-agent of yours is at work beside you.", ", with 1 sub-agent at work", " with 1 sub-agent at work"},
      {2, " 2 sub-agents of yours are at work beside you.", ", with 2 sub-agents at work", " with 2 sub-agents at work"},
      {-1, "", "", ""},
  };
  for (const auto& c : cases) {
    RoomView view = exampleView();
    view.you->workingSubAgents = c.count;
    view.guardians[0].workingSubAgents = c.count;
    const std::string look = view.look();
    const std::vector<std::string> who = lines(view.who());
    // Matching from the facing words through to the keeper shows that for 0 and -1 the sentence is
    // gone without leaving a double space.
    EXPECT_TRUE(contains(look, "facing the front left." + c.lookSentence + " The keeper,")) << look;
    EXPECT_TRUE(contains(look, "waiting for the keeper" + c.guardianPart + ", 3 tiles away")) << look;
    EXPECT_EQ(who[2], "- You: a guardian (Claude Code), working (editing a file), on the desk spot" + c.whoPart +
                          ", in garden.");
    EXPECT_EQ(who[3], "- A Codex guardian, waiting for the keeper" + c.guardianPart +
                          ", 3 tiles away toward the front, in another project.");
  }
}

// Only a count of exactly 1 takes the singular, so 0 reads "0 pieces".
TEST(RoomViewProse, CountsOfPieces) {
  const std::vector<std::pair<size_t, std::string>> cases = {
      {0, "holding 0 pieces."}, {1, "holding 1 piece."}, {2, "holding 2 pieces."}};
  for (const auto& [count, words] : cases) {
    RoomView view = exampleView();
    view.pieces.resize(count);
    EXPECT_TRUE(contains(view.look(), "floor tiles " + words + " It is night")) << words;
  }
}

// The word "more" appears just when somebody is here now: {1, 2} gives "2 more came by earlier",
// but {0, 2} gives "2 visitors came by earlier". Each count is cleared of negatives by itself, so
// {-1, 2} still reports the two earlier visitors.
TEST(RoomViewProse, CountsOfVisitors) {
  struct Case {
    int64_t here;
    int64_t earlier;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {0, 0, "No visitors."},
      {0, 1, "1 visitor came by earlier."},
      {0, 2, "2 visitors came by earlier."},
      {1, 0, "1 visitor is here now."},
      {2, 0, "2 visitors are here now."},
      {1, 1, "1 visitor is here now and 1 more came by earlier."},
      {2, 1, "2 visitors are here now and 1 more came by earlier."},
      {2, 2, "2 visitors are here now and 2 more came by earlier."},
      // A negative count means nobody, like zero.
      {-3, 0, "No visitors."},
      {-1, 2, "2 visitors came by earlier."},
      {1, -5, "1 visitor is here now."},
  };
  for (const auto& c : cases) {
    RoomView view = exampleView();
    view.visitors = {c.here, c.earlier};
    EXPECT_TRUE(contains(view.look(), "in another project. " + c.sentence + " Left, right")) << c.sentence;
    EXPECT_EQ(lines(view.who()).back(), c.sentence);
  }
}

// You count as a guardian, so an empty list means 1 in who() and "the only guardian" in look().
TEST(RoomViewProse, CountsOfGuardians) {
  RoomView alone = exampleView();
  alone.guardians.clear();
  EXPECT_TRUE(contains(alone.look(), "the desk toward the back wall. You are the only guardian present. 1 visitor"));
  EXPECT_EQ(lines(alone.who())[0], "The keeper's lumbra in Lumbra has its keeper and 1 guardian present:");

  RoomView three = exampleView();
  // Pi is 2 tiles away but is added after Codex at 3, and both texts keep that order. The prose
  // doesn't sort: "nearest first" holds because RoomView::build has already put the list in order.
  three.guardians.push_back({"h2", "Pi", "idle", std::nullopt, "nook", {0, 0}, 0, Direction::back, 2,
                             std::string(RoomView::anotherProject), false});
  EXPECT_TRUE(contains(three.look(),
                       "The other guardians, nearest first: a Codex guardian, waiting for the keeper, 3 tiles away "
                       "toward the front, in another project; a Pi guardian, idle, 2 tiles away toward the back wall, "
                       "in another project. 1 visitor"));
  const auto who = lines(three.who());
  EXPECT_EQ(who[0], "The keeper's lumbra in Lumbra has its keeper and 3 guardians present:");
  EXPECT_EQ(who[4], "- A Pi guardian, idle, 2 tiles away toward the back wall, in another project.");
}

// The light is compared exactly, capitals included, so "Night" is not "night". A value that isn't
// known reads as daytime.
TEST(RoomViewProse, LightWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"night", "It is night there: the room is dark and blue and its lamps are lit."},
      {"sunset", "It is golden hour there: the light is warm and the lamps are starting to show."},
      {"day", "It is daytime there."},
      {"Night", "It is daytime there."},
      {"", "It is daytime there."},
  };
  for (const auto& [light, sentence] : cases) {
    RoomView view = exampleView();
    view.light = light;
    EXPECT_TRUE(contains(view.look(), "holding 22 pieces. " + sentence + "\n\n")) << light;
  }
}

}  // namespace roomViewProseTests
}  // namespace
}  // namespace vessamire
