/*
 * Checks the wording, schemas and decisions of LumbraTools, which answers an agent's tool calls
 * about the room. A read-only call goes through call, which turns a Reading of the room into a
 * sentence or a RoomView's content. A changing call goes through change, which hands a RoomRequest
 * to the send function it is given and puts the resulting Delivery into words. The request
 * function, which checks the JSON arguments of a change, also has a test of its own. Readings,
 * replies and the two lookups are supplied as plain values and lambdas, so the tests need no
 * running app.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Awareness/LumbraTools.h"
#include "RoomViewSamples.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace lumbraToolsTests {

using Delivery = RoomRequestSocket::Delivery;
using Reading = RoomSnapshotFile::Reading;
using Step = RoomRequest::Step;

// The trailing space matters: change joins this directly to the sentence that says what was wrong
// with the arguments.
const std::string nothing = "Nothing was changed. ";
// Expected when steps is absent or is not a list. An empty list gets a different sentence, which
// names the count.
const std::string giveSteps =
    "Give steps: a list of one to 10 steps, each with an action (move, turn or swap) and a piece id.";
const std::string notRunningRoom =
    "Lumbra is not running on this Mac right now, so there is no room to look at. Nothing is wrong: the room is there "
    "again once the user opens Lumbra.";
const std::string unreadableRoom =
    "Lumbra left a description of its room that this helper cannot read, most likely because the app and the helper "
    "are different versions. Quitting and reopening Lumbra should fix it.";

// Takes the number together with its unit, because the singular differs: "1 minute" but "2
// minutes".
std::string stale(const std::string& minutes) {
  return "Lumbra last described its room about " + minutes +
         " ago and has not since, so it is probably not running and there is no room to look at right now.";
}

// The count is of units, not bytes: 64 repeats of an 8-byte emoji make 512 bytes.
std::string repeated(std::string_view unit, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

TEST(LumbraTools, CatalogueOfFiveTools) {
  const auto definitions = LumbraTools::definitions();
  // Has to be an ASSERT: the loop and the description checks below index up to 4 and would read
  // past the end of a shorter list.
  ASSERT_EQ(definitions.size(), 5u);
  struct Expected {
    const char* name;
    const char* title;
    bool readOnly;
  };
  // Compared index by index, so the order of the catalogue is part of what is checked. A new tool
  // needs its row at the matching position, and the count of five has to change in both places.
  const Expected expected[] = {{"look", "Look around the lumbra", true},
                               {"room", "The lumbra as data", true},
                               {"who", "Who is in the lumbra", true},
                               {"arrange", "Rearrange the room", false},
                               {"tidy", "Tidy up the room", false}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(definitions[i].name, expected[i].name);
    EXPECT_EQ(definitions[i].title, expected[i].title);
    EXPECT_EQ(definitions[i].isReadOnly, expected[i].readOnly);
    // Only arrange takes arguments; the other four tools share the schema that allows no
    // properties.
    EXPECT_EQ(definitions[i].inputSchema,
              definitions[i].name == "arrange" ? LumbraTools::arrangeSchema() : std::string(LumbraTools::noArguments));
  }
  EXPECT_EQ(definitions[4].description,
            "Puts every piece in the user's Lumbra room back where it started, as the user's own Tidy Up does. Call it "
            "only when the user asks for it. The user sees that you did it and can undo it. Takes no arguments.");
  // Searching backwards from position 0 can match only at the start, so this checks a prefix. The
  // find calls below accept their phrase at any position.
  EXPECT_EQ(definitions[0].description.rfind("Describes, in a short paragraph or two, where you are in Lumbra: the small", 0), 0u);
  EXPECT_NE(definitions[0].description.find("around you in Lumbra, or when"), std::string::npos);
  EXPECT_NE(definitions[1].description.find("view of the Lumbra room as `look`, as structured JSON"), std::string::npos);
  EXPECT_NE(definitions[2].description.find("Lists who is in the Lumbra room right now"), std::string::npos);
  EXPECT_NE(definitions[3].description.find("Up to 10 steps in one call, applied in order, all or nothing"), std::string::npos);
  EXPECT_EQ(LumbraTools::definitions(), definitions);
}

// The schemas are compared as text, so key order and spacing count, not just meaning. Object keys
// are in alphabetical order, while lists such as the enum keep the order they were written in:
// move, turn, swap.
TEST(LumbraTools, SchemasAreCompactWithSortedKeys) {
  EXPECT_EQ(LumbraTools::noArguments, R"({"additionalProperties":false,"type":"object"})");
  EXPECT_EQ(LumbraTools::noArguments.size(), 46u);
  const std::string schema = LumbraTools::arrangeSchema();
  EXPECT_EQ(schema.size(), 1060u);
  EXPECT_EQ(schema,
            R"({"additionalProperties":false,"properties":{"steps":{"description":"What to do, in order, all or nothing.",)"
            R"("items":{"additionalProperties":false,"properties":{"action":{"description":"move: to the tile at column )"
            R"(and row. turn: a quarter turn, or until it faces facing. swap: trade tiles with the piece named in with.",)"
            R"("enum":["move","turn","swap"],"type":"string"},"column":{"description":"move: the tile's column, as the )"
            R"(room tool counts them.","minimum":0,"type":"integer"},"facing":{"description":"turn: the way to end up )"
            R"(facing. Without it, one quarter turn.","enum":["front-left","front-right","back-left","back-right"],)"
            R"("type":"string"},"piece":{"description":"The piece's id, as the room tool lists it.","maxLength":64,)"
            R"("type":"string"},"row":{"description":"move: the tile's row, as the room tool counts them.","minimum":0,)"
            R"("type":"integer"},"with":{"description":"swap: the other piece's id.","maxLength":64,"type":"string"}},)"
            R"("required":["action","piece"],"type":"object"},"maxItems":10,"minItems":1,"type":"array"}},)"
            R"("required":["steps"],"type":"object"})");
}

struct Calls {
  std::vector<std::string> order;
  LumbraTools::Caller caller() {
    return [this](const RoomSnapshot&) {
      order.push_back("caller");
      return RoomCaller::guardian("mine");
    };
  }
  LumbraTools::ProjectNames names() {
    return [this] {
      order.push_back("names");
      return std::vector<std::string>{"garden"};
    };
  }
};

TEST(LumbraTools, ReadOnlyToolsOnALiveRoom) {
  const RoomSnapshot snapshot = testing::gardenRoom();
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {"garden"});
  const Reading live = Reading::live(snapshot);

  Calls look;
  EXPECT_EQ(LumbraTools::call("look", live, look.caller(), look.names()), (LumbraTools::Result{view.look(), {}, false}));
  // The caller is identified before the project names are fetched, and each lookup happens once
  // per call.
  EXPECT_EQ(look.order, (std::vector<std::string>{"caller", "names"}));
  Calls who;
  EXPECT_EQ(LumbraTools::call("who", live, who.caller(), who.names()), (LumbraTools::Result{view.who(), {}, false}));

  Calls room;
  const auto result = LumbraTools::call("room", live, room.caller(), room.names());
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->isError);
  // For a live room the report has no reason. The text is the same report written as JSON, so a
  // client that reads only text loses nothing.
  EXPECT_EQ(result->report, (LumbraTools::Report{true, std::nullopt, view}));
  EXPECT_EQ(result->text, LumbraTools::json(*result->report));
  const Json text = *json::parse(result->text);
  EXPECT_EQ(text["available"], true);
  EXPECT_TRUE(text.contains("room"));
  EXPECT_FALSE(text.contains("reason"));
  // Slashes must be written plainly; JSON would also permit them with a backslash in front.
  EXPECT_EQ(result->text.find("\\/"), std::string::npos);
  EXPECT_EQ(json::decode<LumbraTools::Report>(text).value(), *result->report);
  EXPECT_EQ(room.order, (std::vector<std::string>{"caller", "names"}));
}

TEST(LumbraTools, OnlyReadOnlyToolsAreCalledAndOnlyChangingToolsChange) {
  Calls calls;
  // The room is not running here, yet the answer is nullopt and not the sentence about that: the
  // tool's name is decided on first. "Look" shows that names are case-sensitive.
  EXPECT_EQ(LumbraTools::call("arrange", Reading::notRunning(), calls.caller(), calls.names()), std::nullopt);
  EXPECT_EQ(LumbraTools::call("Look", Reading::notRunning(), calls.caller(), calls.names()), std::nullopt);
  int sent = 0;
  const auto send = [&](const RoomRequest&) {
    ++sent;
    return Delivery::notRunning();
  };
  // A name that is not a changing tool gives nullopt before anything is sent, which the counter
  // confirms.
  EXPECT_EQ(LumbraTools::change("look", std::nullopt, std::nullopt, send), std::nullopt);
  EXPECT_EQ(LumbraTools::change("", std::nullopt, std::nullopt, send), std::nullopt);
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(calls.order.empty());
}

TEST(LumbraTools, RoomsThatCannotBeLookedAt) {
  struct Case {
    Reading reading;
    std::string sentence;
  };
  // Ages are in seconds and are told in whole minutes, rounded down but never below one: 119 gives
  // 1 and 179 gives 2. A negative age, as after a clock change, and NaN also give "1 minute". Ages
  // too large for a signed 64-bit count, infinity included, stop at its maximum, since converting
  // such a double directly would be undefined.
  const Case cases[] = {
      {Reading::notRunning(), notRunningRoom},
      {Reading::unreadable(), unreadableRoom},
      {Reading::stale(90), stale("1 minute")},
      {Reading::stale(119), stale("1 minute")},
      {Reading::stale(150), stale("2 minutes")},
      {Reading::stale(179), stale("2 minutes")},
      {Reading::stale(600), stale("10 minutes")},
      {Reading::stale(-600), stale("1 minute")},
      {Reading::stale(1e300), stale("9223372036854775807 minutes")},
      {Reading::stale(std::numeric_limits<double>::infinity()), stale("9223372036854775807 minutes")},
      {Reading::stale(-std::numeric_limits<double>::infinity()), stale("1 minute")},
      {Reading::stale(std::nan("")), stale("1 minute")},
  };
  for (const auto& c : cases) {
    Calls calls;
    EXPECT_EQ(LumbraTools::unavailable(c.reading), c.sentence);
    EXPECT_EQ(LumbraTools::call("look", c.reading, calls.caller(), calls.names()),
              (LumbraTools::Result{c.sentence, {}, false}));
    EXPECT_EQ(LumbraTools::call("who", c.reading, calls.caller(), calls.names()),
              (LumbraTools::Result{c.sentence, {}, false}));
    // Unlike for a live room, the text is the bare sentence and not JSON; the report carries it as
    // the reason. An unavailable room is not an error for any of the three tools.
    EXPECT_EQ(LumbraTools::call("room", c.reading, calls.caller(), calls.names()),
              (LumbraTools::Result{c.sentence, LumbraTools::Report{false, c.sentence, std::nullopt}, false}));
    // With no room to describe, neither lookup may run.
    EXPECT_TRUE(calls.order.empty());
  }
  EXPECT_EQ(LumbraTools::json({false, "a/b", std::nullopt}), R"({"available":false,"reason":"a/b"})");
}

TEST(LumbraTools, ArgumentsOfArrangeAndTidy) {
  // Each unit is two code points and 8 bytes but one visible character. Sixty-four of them are
  // accepted as a piece id although they make 128 code points, so the limit of 64 counts visible
  // characters.
  const std::string sixtyFour = repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 64);  // thumbs up, skin tone
  const std::string sixtyFive = sixtyFour + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  // Longer than the 32 characters of an unknown key that the error repeats, so the expected
  // sentence holds a shortened key.
  const std::string longKey = repeated("k", 40);
  // Starts with a space because it follows either "The step", for a lone step, or "Step 2", when
  // there are several.
  const std::string moveSentence = " moves armchair, so it needs a whole-number column and row.";
  using Built = std::variant<RoomRequest, std::string>;
  const auto arrange = [](std::vector<Step> steps) { return RoomRequest(RoomRequest::Kind::arrange, std::move(steps), AgentKind::cursor); };
  const auto move = [](std::string_view place) {
    return R"({"steps":[{"action":"move","piece":"armchair",)" + std::string(place) + "}]}";
  };
  // A RoomRequest in built means the arguments are accepted and must give that request; a string
  // is the exact error message expected.
  struct Case {
    std::string name;
    std::optional<std::string> arguments;
    Built built;
  };
  const RoomRequest tidy(RoomRequest::Kind::tidy, {}, AgentKind::cursor);
  // The count is checked before the steps themselves, so eleven numbers are refused for being
  // eleven. Of two unknown keys, angle is named although colour is written first. Fields that
  // belong to another action are ignored, but a null facing is refused and not taken as left out.
  // Columns and rows must be whole, so 2.0 and 1e2 pass and 2.5 does not, and must lie within
  // 999999 either side of zero. 18446744073709551615 must not wrap round to -1, which would pass.
  const std::vector<Case> cases = {
      {"tidy", "tidy:", tidy},
      {"tidy", "tidy:{\"steps\":[1],\"other\":true}", tidy},
      {"tidy", "tidy:null", tidy},
      {"tidy", "tidy:[]", "The arguments must be an object."},
      {"tidy", "tidy:{", "The arguments are not JSON."},
      {"arrange", std::nullopt, giveSteps},
      {"arrange", "", giveSteps},
      {"arrange", "{}", giveSteps},
      {"arrange", "null", giveSteps},
      {"arrange", "2", "The arguments must be an object."},
      {"arrange", "\"steps\"", "The arguments must be an object."},
      {"arrange", "  ", "The arguments are not JSON."},
      {"arrange", R"({"steps":{}})", giveSteps},
      {"arrange", R"({"steps":[],"extra":1})", giveSteps},
      {"arrange", R"({"steps":[]})", "Give one to 10 steps; there were 0."},
      {"arrange", R"({"steps":[1,1,1,1,1,1,1,1,1,1,1]})", "Give one to 10 steps; there were 11."},
      {"arrange", R"({"steps":["move"]})", "The step must be an object."},
      {"arrange", R"({"steps":[{"action":"turn","piece":"mat"},[]]})", "Step 2 must be an object."},
      {"arrange", R"({"steps":[{"colour":"red","angle":3,"action":"turn","piece":"mat"}]})",
       "The step has angle, which is not one of action, piece, column, row, facing and with."},
      {"arrange", R"({"steps":[{")" + longKey + R"(":1}]})",
       "The step has " + repeated("k", 32) + ", which is not one of action, piece, column, row, facing and with."},
      {"arrange", R"({"steps":[{"piece":"mat"}]})", "The step needs an action: move, turn or swap."},
      {"arrange", R"({"steps":[{"action":"Move","piece":"mat"}]})", "The step needs an action: move, turn or swap."},
      {"arrange", R"({"steps":[{"action":1,"piece":"mat"}]})", "The step needs an action: move, turn or swap."},
      {"arrange", R"({"steps":[{"action":"turn"}]})", "The step needs the piece's id, as the room tool lists it."},
      {"arrange", R"({"steps":[{"action":"turn","piece":""}]})", "The step needs the piece's id, as the room tool lists it."},
      {"arrange", R"({"steps":[{"action":"turn","piece":7}]})", "The step needs the piece's id, as the room tool lists it."},
      {"arrange", R"({"steps":[{"action":"turn","piece":")" + sixtyFive + R"("}]})",
       "The step needs the piece's id, as the room tool lists it."},
      {"arrange", R"({"steps":[{"action":"turn","piece":")" + sixtyFour + R"("}]})", arrange({Step::turn(sixtyFour, std::nullopt)})},
      {"arrange", R"({"steps":[{"action":"swap","piece":")" + sixtyFour + R"("}]})",
       "The step swaps " + repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 32) + ", so it needs with: the other piece's id."},
      {"arrange", R"({"steps":[{"action":"swap","piece":"mat","with":""}]})",
       "The step swaps mat, so it needs with: the other piece's id."},
      {"arrange", R"({"steps":[{"action":"swap","piece":"mat","with":")" + sixtyFive + R"("}]})",
       "The step swaps mat, so it needs with: the other piece's id."},
      {"arrange", R"({"steps":[{"action":"swap","piece":"mat","with":"rug","column":1,"facing":"x"}]})",
       arrange({Step::swap("mat", "rug")})},
      {"arrange", R"({"steps":[{"action":"turn","piece":"mat","facing":null}]})",
       "The step has a facing that is not front-left, front-right, back-left or back-right."},
      {"arrange", R"({"steps":[{"action":"turn","piece":"mat","facing":"Front-Left"}]})",
       "The step has a facing that is not front-left, front-right, back-left or back-right."},
      {"arrange", R"({"steps":[{"action":"turn","piece":"mat","facing":"back-right","with":"x","row":2}]})",
       arrange({Step::turn("mat", Facing::backRight)})},
      {"arrange", R"({"steps":[{"action":"turn","piece":"mat"},{"action":"move","piece":"armchair","row":1}]})",
       "Step 2" + moveSentence},
      {"arrange", move(R"("column":2.0,"row":0)"), arrange({Step::move("armchair", 2, 0)})},
      {"arrange", move(R"("column":-1,"row":999999)"), arrange({Step::move("armchair", -1, 999999)})},
      {"arrange", move(R"("column":-999999.0,"row":1e2)"), arrange({Step::move("armchair", -999999, 100)})},
      {"arrange", move(R"("column":2.5,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":true,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":"2","row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":1000000,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":-1000000,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":1e300,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":18446744073709551615,"row":0)"), "The step" + moveSentence},
      {"arrange", move(R"("column":null,"row":0)"), "The step" + moveSentence},
      {"something", R"({"steps":[{"action":"turn","piece":"mat"}]})", arrange({Step::turn("mat", std::nullopt)})},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    std::optional<std::string_view> arguments = c.arguments;
    // Cutting the prefix from a view keeps it pointing into c, which outlives this pass; a substr
    // of the string itself would leave a dangling view. "tidy:" alone becomes empty text, which is
    // different from no arguments.
    if (c.arguments && c.arguments->rfind("tidy:", 0) == 0) arguments = std::string_view(*c.arguments).substr(5);
    const auto built = LumbraTools::request(name, arguments, AgentKind::cursor);
    const std::string label = name + " " + c.arguments.value_or("(none)");
    if (const auto* request = std::get_if<RoomRequest>(&c.built)) {
      // The message after << is evaluated only on failure, so error() is not called on a good
      // result. A failed ASSERT also ends the test, leaving the later cases unrun.
      ASSERT_TRUE(built.hasValue()) << label << ": " << built.error().message;
      EXPECT_EQ(*built, *request) << label;
    } else {
      ASSERT_FALSE(built.hasValue()) << label;
      EXPECT_EQ(built.error().message, std::get<std::string>(c.built)) << label;
    }
  }
}

TEST(LumbraTools, ChangeTellsWhatBecameOfTheRequest) {
  const std::string arguments = R"({"steps":[{"action":"move","piece":"lantern","column":4,"row":4}]})";
  const RoomRequest expected(RoomRequest::Kind::arrange, {Step::move("lantern", 4, 4)}, AgentKind::codex);
  struct Case {
    Delivery delivery;
    LumbraTools::Result result;
  };
  // The app's own reply is passed on word for word, and only done counts as success. Without an
  // answer the result is an error too, but it must not claim that nothing changed, because the
  // request may have been carried out.
  const Case cases[] = {
      {Delivery::answered(RoomReply(RoomReply::Status::done, "Done: Moved it.")), {"Done: Moved it.", {}, false}},
      {Delivery::answered(RoomReply(RoomReply::Status::refused, "Nothing was changed. No.")),
       {"Nothing was changed. No.", {}, true}},
      {Delivery::answered(RoomReply(RoomReply::Status::invalid, "Tidy takes no steps.")), {"Tidy takes no steps.", {}, true}},
      {Delivery::notRunning(),
       {"Lumbra is not running on this Mac right now, so the room cannot be changed. Nothing was changed.", {}, true}},
      {Delivery::noAnswer(),
       {"Lumbra did not answer in time, so the room may or may not have changed. The room tool shows it as it is.", {}, true}},
  };
  for (const auto& c : cases) {
    std::vector<RoomRequest> sent;
    const auto result = LumbraTools::change("arrange", arguments, AgentKind::codex, [&](const RoomRequest& request) {
      sent.push_back(request);
      return c.delivery;
    });
    EXPECT_EQ(result, c.result);
    // Exactly one request per call, even when no answer comes: a second try could apply the same
    // change twice.
    EXPECT_EQ(sent, std::vector<RoomRequest>{expected});
  }

  std::vector<RoomRequest> sent;
  const auto record = [&](const RoomRequest& request) {
    sent.push_back(request);
    return Delivery::noAnswer();
  };
  EXPECT_EQ(LumbraTools::change("arrange", std::string_view("{}"), std::nullopt, record),
            (LumbraTools::Result{nothing + giveSteps, {}, true}));
  EXPECT_EQ(LumbraTools::change("tidy", std::string_view("[1]"), std::nullopt, record),
            (LumbraTools::Result{nothing + "The arguments must be an object.", {}, true}));
  // Has to stand before the tidy call below, which uses the same recorder and does send.
  EXPECT_TRUE(sent.empty());
  (void)LumbraTools::change("tidy", std::string_view(R"({"everything":true})"), std::nullopt, record);
  // Unknown arguments to tidy are dropped, and an unknown agent stays nullopt in the request.
  EXPECT_EQ(sent, std::vector<RoomRequest>{RoomRequest(RoomRequest::Kind::tidy, {}, std::nullopt)});
}

}  // namespace lumbraToolsTests
}  // namespace
}  // namespace vessamire
