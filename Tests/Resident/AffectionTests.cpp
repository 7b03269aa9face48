/*
 * Feeds hand-written pointer samples and times into Affection and checks after each one the
 * stroke, the gaze and the touch it reports, then does the same in smaller form for the face
 * table, work stretches and tea time. Every time is a number passed in, so the tests need no clock
 * and no waiting. Samples within a test share one Affection, so each expected value depends on the
 * samples before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Resident/Affection.h"
#include "Resident/ResidentFaces.h"
#include "Resident/TeaTime.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace affectionTests {

using Gaze = Affection::Gaze;
using Pose = AgentCompanionPose;

// Its middle lies at x 20, and a stroke needs 0.6 of its width, 24 points, of sideways travel.
const Rect body{0, 0, 40, 40};

// One pointer sample and what the keeper makes of it.
struct Step {
  // Empty when there is no pointer at all, which must read the same as one out of reach.
  std::optional<Point> point;
  Time at;
  bool stroke;
  std::optional<Gaze> gaze;
  bool touching;
};

// Applies the samples in order to the same object. Each update has to come before the gaze and
// touch checks, which read the state it leaves. The sample's time in the message tells which row
// failed.
void run(Affection& affection, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const bool stroked = affection.update(step.point, body, step.at);
    EXPECT_EQ(stroked, step.stroke) << "at " << step.at;
    EXPECT_EQ(affection.gaze(), step.gaze) << "at " << step.at;
    EXPECT_EQ(affection.isTouching(), step.touching) << "at " << step.at;
  }
}

// x 60 lies 20 beyond the right edge and still draws a look, while x 70, 30 beyond it, does not.
// The side is judged against the body's middle, so 19.9 is left and 20 is right.
TEST(Affection, GazeFollowsAPointerWithinReach) {
  Affection affection;
  run(affection, {
                     {Point{60, 20}, 0, false, Gaze::right, false},
                     {Point{-20, 20}, 0.1, false, Gaze::left, false},
                     {Point{20, 20}, 0.2, false, Gaze::right, true},  // the body's middle x looks right
                     {Point{19.9, -25}, 0.3, false, Gaze::left, false},
                     {Point{70, 20}, 0.4, false, std::nullopt, false},
                     {std::nullopt, 0.5, false, std::nullopt, false},
                     {Point{NAN, 20}, 0.6, false, std::nullopt, false},
                 });
  // Once the pointer is out of reach, missing or not a number, nothing of the earlier samples may
  // remain, so the object equals a new one.
  EXPECT_EQ(affection, Affection());
}

// Travel adds up to 10, 20 and then 30, and only the last passes the 24 needed, so the stroke
// comes at 0.3 and not earlier.
TEST(Affection, SidewaysStrokesCountOncePerCooldown) {
  Affection affection;
  run(affection, {
                     {Point{5, 20}, 0, false, Gaze::left, true},
                     {Point{15, 20}, 0.1, false, Gaze::left, true},
                     {Point{25, 20}, 0.2, false, Gaze::right, true},
                     {Point{35, 20}, 0.3, true, Gaze::right, true},  // 30 ≥ 40 × 0.6
                 });
  // Back and forth at the same pace: nothing until 2.5 seconds have passed.
  double x = 35;
  // The pointer turns before it would leave the body: from 35 it visits 25, 15, 5, then 15 again.
  // Staying on the body matters because leaving it would reset the travel and blur what is
  // measured here.
  double step = -10;
  int strokes = 0;
  double strokedAt = 0;
  for (int i = 4; i <= 40; ++i) {
    const double at = 0.1 * i;
    if (x + step < 0 || x + step > 40) step = -step;
    x += step;
    if (affection.update(Point{x, 20}, body, at)) {
      ++strokes;
      strokedAt = at;
      break;
    }
  }
  // The loop stops at the first stroke, so this shows that one came by 4.0 at the latest; the time
  // below pins down the cooldown.
  EXPECT_EQ(strokes, 1);
  EXPECT_NEAR(strokedAt, 2.8, 1e-9);  // the first sample at least 2.5 after 0.3
}

TEST(Affection, PausesJumpsAndVerticalMovesBreakAStroke) {
  {
    // After the pause the pointer turns round at 35 and the way back still adds up, so travel
    // counts distance moved and not distance from the start.
    Affection affection;
    run(affection, {
                       {Point{5, 20}, 0, false, Gaze::left, true},
                       {Point{15, 20}, 0.1, false, Gaze::left, true},
                       {Point{25, 20}, 0.7, false, Gaze::right, true},  // a 0.6 pause resets the travel
                       {Point{35, 20}, 0.8, false, Gaze::right, true},  // only 10 since
                       {Point{25, 20}, 0.9, false, Gaze::right, true},  // 20
                       {Point{15, 20}, 1.0, true, Gaze::left, true},    // 30
                   });
  }
  {
    // The pointer moves 36 points down, more than the 24 needed, but its x never changes and only
    // sideways movement counts.
    Affection affection;
    run(affection, {
                       {Point{20, 2}, 0, false, Gaze::right, true},
                       {Point{20, 12}, 0.1, false, Gaze::right, true},
                       {Point{20, 22}, 0.2, false, Gaze::right, true},
                       {Point{20, 32}, 0.3, false, Gaze::right, true},
                       {Point{20, 38}, 0.4, false, Gaze::right, true},
                   });
  }
  {
    // Each hop of 30 points would be long enough for a stroke by itself, so only the speed keeps
    // these from counting.
    Affection affection;
    run(affection, {
                       {Point{2, 20}, 0, false, Gaze::left, true},
                       {Point{32, 20}, 0.1, false, Gaze::right, true},  // 300 per second
                       {Point{2, 20}, 0.2, false, Gaze::left, true},
                       {Point{32, 20}, 0.3, false, Gaze::right, true},
                   });
  }
  {
    // A sample with a repeated time or one that is not a number adds no travel, yet gaze and touch
    // still follow its point. Counted by distance alone, the four moves would make 40.
    Affection affection;
    run(affection, {
                       {Point{5, 20}, 0, false, Gaze::left, true},
                       {Point{15, 20}, 0.1, false, Gaze::left, true},
                       {Point{25, 20}, 0.1, false, Gaze::right, true},  // no time passed
                       {Point{35, 20}, NAN, false, Gaze::right, true},
                       {Point{25, 20}, 0.3, false, Gaze::right, true},
                   });
  }
}

// At x 45 the pointer is 5 beyond the edge: near enough to be looked at, no longer touching. Back
// on the body, 35 to 25 is only 10 of new travel.
TEST(Affection, LeavingTheBodyStartsOver) {
  Affection affection;
  run(affection, {
                     {Point{5, 20}, 0, false, Gaze::left, true},
                     {Point{15, 20}, 0.1, false, Gaze::left, true},
                     {Point{45, 20}, 0.2, false, Gaze::right, false},
                     {Point{35, 20}, 0.3, false, Gaze::right, true},  // first sample back on the body
                     {Point{25, 20}, 0.4, false, Gaze::right, true},
                 });
}

// The stroke at 11.5 comes exactly 2.5 after the one at 9, so the limit is inclusive. The refused
// try at 10 must not restart the cooldown, or 11.5 would be refused too.
TEST(Affection, StrokesFromElsewhereKeepTheCooldown) {
  Affection affection;
  EXPECT_TRUE(affection.stroke(9));
  EXPECT_FALSE(affection.stroke(10));
  EXPECT_TRUE(affection.stroke(11.5));
  EXPECT_FALSE(affection.stroke(NAN));
}

TEST(ResidentFaces, TableRows) {
  const auto robotHappy = ResidentFaces::face(ResidentCharacter::robot, Pose::happy);
  ASSERT_TRUE(robotHappy);
  EXPECT_EQ(robotHappy->antenna, (Point{17, 0}));
  EXPECT_EQ(robotHappy->eyes, (std::vector<Rect>{{14, 13, 6, 6}, {24, 12, 5, 6}}));
  EXPECT_EQ(robotHappy->lid, ResidentFaces::Lid::content);

  const auto frogIdle = ResidentFaces::face(ResidentCharacter::frog, Pose::idle);
  ASSERT_TRUE(frogIdle);
  EXPECT_EQ(*frogIdle, (ResidentFaces::Face{{{9, 2, 6, 5}, {26, 2, 5, 5}}, ResidentFaces::Lid::closed, std::nullopt}));
  EXPECT_EQ(ResidentFaces::face(ResidentCharacter::whiteCat, Pose::happy)->eyes[1], (Rect{23, 14, 4, 2}));

  // Counts the faces found, so that a shortened list of characters or poses cannot pass unnoticed.
  int rows = 0;
  for (ResidentCharacter character : residentCharacter::allCases) {
    for (Pose pose : allCases<Pose>()) {
      const bool has = ResidentFaces::face(character, pose).has_value();
      EXPECT_EQ(has, pose != Pose::sleep && pose != Pose::walk) << residentCharacter::sprite(character, pose);
      rows += has;
    }
  }
  EXPECT_EQ(rows, 15);
}

TEST(WorkStretch, FollowsNotedWork) {
  WorkStretch stretch;
  EXPECT_EQ(stretch.length(100), 0);
  // Notes at 0, 600 and so on up to 5400 seconds; gaps of ten minutes keep it one stretch.
  for (int minute = 0; minute <= 90; minute += 10) stretch.noteWork(minute * 60.0);
  EXPECT_EQ(stretch.length(5400), 5400);
  EXPECT_TRUE(TeaTime::isDue(stretch.length(5400), std::nullopt, 5400));
  // 40 minutes after the last work the length reads 0, but asking for it changes nothing: the old
  // start stays until new work is noted.
  EXPECT_EQ(stretch.length(5400 + 40 * 60), 0);  // lapsed, though not replaced
  EXPECT_EQ(stretch.startedAt, 0);
}

TEST(WorkStretch, AGapLongerThanHalfAnHourStartsAnew) {
  WorkStretch stretch;
  stretch.noteWork(0);
  stretch.noteWork(1801);
  EXPECT_EQ(stretch, (WorkStretch{1801, 1801}));
  EXPECT_EQ(stretch.length(1801), 0);

  WorkStretch exactly;
  exactly.noteWork(0);
  exactly.noteWork(1800);
  EXPECT_EQ(exactly, (WorkStretch{0, 1800}));
  // The length runs from the start to the time asked about, not to the last work at 1800.
  EXPECT_EQ(exactly.length(2000), 2000);

  exactly.noteWork(900);  // earlier than the last work
  EXPECT_EQ(exactly, (WorkStretch{0, 1800}));
  // A last work time without a start is no stretch.
  EXPECT_EQ(WorkStretch({std::nullopt, 5}).length(6), 0);
}

// Both limits are 5400 seconds and inclusive: from 4600 to 10000 is exactly 5400 of rest and is
// due, from 4601 it is one second short. A stretch or a current time that is not a number is never
// due.
TEST(TeaTime, DueAfterLongWorkAndALongRest) {
  struct Case { double stretch; std::optional<Time> last; Time now; bool due; };
  const Case table[] = {
      {5399, std::nullopt, 10000, false}, {5400, std::nullopt, 10000, true},
      {5400, 4600, 10000, true},          {5400, 4601, 10000, false},
      {NAN, std::nullopt, 10000, false},  {9000, 0, NAN, false},
  };
  for (const Case& c : table) EXPECT_EQ(TeaTime::isDue(c.stretch, c.last, c.now), c.due) << c.stretch << " " << c.now;
  EXPECT_EQ(TeaTime::length, 60);
}

}  // namespace affectionTests
}  // namespace
}  // namespace vessamire
