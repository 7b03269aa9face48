// arrange: move, turn or swap pieces, up to ten steps, all or nothing. The
// arguments are checked here, each failure with the sentence that tells the
// agent what to send instead; whether a step can be done is the app's to
// judge (RoomRequests).
#include <cmath>
#include <string>

#include "AppIdentity.h"
#include "Awareness/LumbraTools.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"

namespace vessamire::lumbraTool {

namespace {

using Step = RoomRequest::Step;
using Built = Expected<RoomRequest, LumbraToolArgumentError>;

// How much of a key or a piece id a sentence repeats.
constexpr size_t shownCharacters = 32;
// Whole numbers at or beyond this are no tile of any room.
constexpr double integerBound = 1'000'000;

// Built once and shared by both sentences in request, so they follow RoomRequest::stepLimit.
const std::string& stepLimitText() {
  static const std::string text = std::to_string(RoomRequest::stepLimit);
  return text;
}

LumbraToolArgumentError error(std::string message) { return {std::move(message)}; }

std::string shown(std::string_view text) { return std::string(text::prefixCharacters(text, shownCharacters)); }

// An id must be a non-empty string of at most idLimit characters, as text::characterCount counts
// them. Whether such a piece exists is not asked here.
bool isID(const Json& value) {
  if (!value.is_string()) return false;
  const auto& id = value.get_ref<const std::string&>();
  return !id.empty() && text::characterCount(id) <= RoomRequest::idLimit;
}

// A JSON number that is whole and of magnitude below a million (2.0 is 2;
// booleans, strings and 2.5 are not).
std::optional<int64_t> integer(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  double number = 0;
  // Unsigned must be tested first: is_number_integer is also true for unsigned values, and reading
  // 18446744073709551615 as int64_t would turn it into -1 and let it through.
  if (value->is_number_unsigned()) {
    const auto whole = value->get<uint64_t>();
    if (whole >= static_cast<uint64_t>(integerBound)) return std::nullopt;
    return static_cast<int64_t>(whole);
  }
  if (value->is_number_integer()) {
    const auto whole = value->get<int64_t>();
    // Both ends are excluded: -999999 and 999999 pass, -1000000 and 1000000 do not.
    if (whole <= -static_cast<int64_t>(integerBound) || whole >= static_cast<int64_t>(integerBound)) return std::nullopt;
    return whole;
  }
  number = value->get<double>();
  // The bound is checked before the cast, since converting a double too large for int64_t is
  // undefined. 2.0 passes as 2; 2.5 fails because it rounds to 3.
  if (!std::isfinite(number) || std::round(number) != number || std::fabs(number) >= integerBound) return std::nullopt;
  return static_cast<int64_t>(number);
}

// Returns a pointer into object, not a copy, so it is valid only while object lives unchanged.
// Null means the key is absent, which is different from a key that holds JSON null.
const Json* member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Checks one element in a fixed order: its shape, foreign keys, the action, the piece, then what
// that action needs. The first failure ends it, with label opening the sentence. A known key that
// the action has no use for, such as column on a turn, is ignored.
Expected<Step, LumbraToolArgumentError> step(const Json& element, const std::string& label) {
  if (!element.is_object()) return error(label + " must be an object.");
  // Keys come in ascending order, so the first foreign one is named.
  for (const auto& [key, value] : element.items()) {
    if (key != "action" && key != "piece" && key != "column" && key != "row" && key != "facing" && key != "with") {
      return error(label + " has " + shown(key) + ", which is not one of action, piece, column, row, facing and with.");
    }
  }
  // A missing action, one that is no string and an unknown word all end up as no kind and share
  // one sentence.
  const Json* action = member(element, "action");
  const auto kind = action && action->is_string() ? enumFromRaw<Step::Action>(action->get_ref<const std::string&>())
                                                  : std::nullopt;
  if (!kind) return error(label + " needs an action: move, turn or swap.");
  const Json* piece = member(element, "piece");
  if (!piece || !isID(*piece)) return error(label + " needs the piece's id, as the room tool lists it.");
  const std::string& id = piece->get_ref<const std::string&>();

  switch (*kind) {
    case Step::Action::swap: {
      const Json* with = member(element, "with");
      if (!with || !isID(*with)) return error(label + " swaps " + shown(id) + ", so it needs with: the other piece's id.");
      return Step::swap(id, with->get<std::string>());
    }
    case Step::Action::turn: {
      const Json* facing = member(element, "facing");
      // Only an absent key asks for the quarter turn. A facing of null is present but no string,
      // so it is refused below.
      if (!facing) return Step::turn(id, std::nullopt);
      const auto wanted = facing->is_string() ? enumFromRaw<Facing>(facing->get_ref<const std::string&>()) : std::nullopt;
      if (!wanted) return error(label + " has a facing that is not front-left, front-right, back-left or back-right.");
      return Step::turn(id, wanted);
    }
    case Step::Action::move: {
      const auto column = integer(member(element, "column"));
      const auto row = integer(member(element, "row"));
      if (!column || !row) return error(label + " moves " + shown(id) + ", so it needs a whole-number column and row.");
      return Step::move(id, *column, *row);
    }
  }
  return error(label + " needs an action: move, turn or swap.");
}

// Builds the arrange request from an object of arguments. Steps are checked in order and the first
// bad one ends the call with its error, so no partly built list gets out.
Built request(const Json& arguments, std::optional<AgentKind> agent) {
  const Json* steps = member(arguments, "steps");
  // steps must be the only key. A call without arguments comes here as an empty object, fails on
  // its size of 0 and gets this sentence.
  if (arguments.size() != 1 || !steps || !steps->is_array()) {
    return error("Give steps: a list of one to " + stepLimitText() +
                 " steps, each with an action (move, turn or swap) and a piece id.");
  }
  if (steps->empty() || steps->size() > RoomRequest::stepLimit) {
    return error("Give one to " + stepLimitText() + " steps; there were " + std::to_string(steps->size()) + ".");
  }
  std::vector<Step> built;
  for (size_t index = 0; index < steps->size(); ++index) {
    // A lone step is called "The step"; in a longer list, index 1 becomes "Step 2", counting from
    // one.
    const std::string label = steps->size() == 1 ? std::string("The step") : "Step " + std::to_string(index + 1);
    auto checked = step((*steps)[index], label);
    if (!checked) return checked.error();
    built.push_back(std::move(checked).value());
  }
  return RoomRequest(RoomRequest::Kind::arrange, std::move(built), agent);
}

Json stringSchema(std::string_view description) {
  return Json{{"type", "string"}, {"description", description}};
}

}  // namespace

// The description spells the limit as 10, while the checks and the schema read
// RoomRequest::stepLimit, so a change of the limit has to reach this text by hand. The false after
// the schema marks the tool as not read-only.
LumbraTool arrange() {
  const std::string product(AppIdentity::defaultName);
  return {
      {std::string(LumbraTools::arrange), "Rearrange the room",
       "Moves, turns or swaps furniture in the user's " + product +
           " room, by the same rules the user arranges it by. Name pieces by the id and tiles by the column and row "
           "the room tool reports. Each step is one of: move a piece to a free tile on its own layer (a rug stays on "
           "the floor, a poster on a wall); turn a piece a quarter turn, or until it faces a facing its art can "
           "show; swap two pieces on the same layer. Up to 10 steps in one call, applied in order, all or nothing: "
           "when one is not allowed, nothing changes and the answer says why. Call it only when the user asks you "
           "to change their room. The user sees which kind of agent changed what, and can undo it; they can also "
           "turn this off, or be arranging the room themselves, and then nothing changes.",
       LumbraTools::arrangeSchema(), false},
      LumbraTool::Changes{request},
  };
}

}  // namespace vessamire::lumbraTool

namespace vessamire {

// Tells the agent beforehand what step and request check afterwards, so a change to the key names,
// the required keys or the id and step limits has to be made on both sides. The checks do not rely
// on the schema having been followed.
std::string LumbraTools::arrangeSchema() {
  using lumbraTool::stringSchema;
  Json action = stringSchema(
      "move: to the tile at column and row. turn: a quarter turn, or until it faces facing. swap: trade tiles with "
      "the piece named in with.");
  // These words are written out, not taken from the enum, so they must stay the ones that
  // enumFromRaw accepts in step; the facings below likewise.
  action["enum"] = Json::array({"move", "turn", "swap"});
  Json facing = stringSchema("turn: the way to end up facing. Without it, one quarter turn.");
  facing["enum"] = Json::array({"front-left", "front-right", "back-left", "back-right"});
  Json piece = stringSchema("The piece's id, as the room tool lists it.");
  piece["maxLength"] = RoomRequest::idLimit;
  Json with = stringSchema("swap: the other piece's id.");
  with["maxLength"] = RoomRequest::idLimit;
  const auto tileSchema = [](std::string_view description) {
    return Json{{"type", "integer"}, {"minimum", 0}, {"description", description}};
  };
  // Json reads a braced list as an object when every element is a pair that starts with a string;
  // Json::array states plainly where a list is meant.
  const Json step{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", Json::array({"action", "piece"})},
      {"properties",
       {{"action", action},
        {"column", tileSchema("move: the tile's column, as the room tool counts them.")},
        {"facing", facing},
        {"piece", piece},
        {"row", tileSchema("move: the tile's row, as the room tool counts them.")},
        {"with", with}}},
  };
  const Json steps{{"type", "array"},
                   {"minItems", 1},
                   {"maxItems", RoomRequest::stepLimit},
                   {"description", "What to do, in order, all or nothing."},
                   {"items", step}};
  const Json root{{"type", "object"},
                  {"additionalProperties", false},
                  {"required", Json::array({"steps"})},
                  {"properties", {{"steps", steps}}}};
  return json::write(root);
}

}  // namespace vessamire
