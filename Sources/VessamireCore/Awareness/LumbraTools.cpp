/*
 * Dispatches tool calls by name and words the outcome. call serves the reading tools: it takes the
 * snapshot from a reading, works out who asks, builds a RoomView and hands it to the tool, or
 * hands it a sentence when there is no snapshot. change serves the changing tools: request turns
 * the argument text into a RoomRequest, send delivers it, and the delivery becomes a sentence.
 * Both return none for an unknown name or a tool of the other sort. No state is kept between
 * calls; a lookup builds the descriptors anew from the table.
 */
#include "Awareness/LumbraTools.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "AppIdentity.h"
#include "Awareness/RoomView.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

// The tools, in the order the server lists them. Adding a tool is one file
// and one line here.
constexpr std::array<LumbraTool (*)(), 5> table = {
    lumbraTool::look, lumbraTool::room, lumbraTool::who, lumbraTool::arrange, lumbraTool::tidy,
};

std::optional<LumbraTool> tool(std::string_view name) {
  for (const auto make : table) {
    LumbraTool found = make();
    if (found.definition.name == name) return found;
  }
  return std::nullopt;
}

// Whole minutes, rounded down but not below one: 59 and 119 seconds give "1 minute", 150 gives "2
// minutes".
std::string minutesText(double age) {
  const double minutes = std::trunc(age / 60);
  // Written as a negation so that NaN, which fails the comparison, also ends here and does not
  // reach the cast.
  if (!(minutes >= 2)) return "1 minute";
  // 2^63: the first whole number a 64-bit count cannot hold.
  if (minutes >= 9223372036854775808.0) return std::to_string(INT64_MAX) + " minutes";
  return std::to_string(static_cast<int64_t>(minutes)) + " minutes";
}

LumbraToolArgumentError notJSON() { return {"The arguments are not JSON."}; }

}  // namespace

std::vector<LumbraTools::Definition> LumbraTools::definitions() {
  std::vector<Definition> all;
  for (const auto make : table) all.push_back(make().definition);
  return all;
}

std::string LumbraTools::unavailable(const RoomSnapshotFile::Reading& reading) {
  const std::string product(AppIdentity::defaultName);
  using Reading = RoomSnapshotFile::Reading;
  // std::visit needs an overload for each alternative, so a new kind of reading does not compile
  // until it has a sentence.
  struct Sentence {
    const std::string& product;
    std::string operator()(const Reading::Live&) const { return ""; }
    std::string operator()(const Reading::Stale& stale) const {
      return product + " last described its room about " + minutesText(stale.age) +
             " ago and has not since, so it is probably not running and there is no room to look at right now.";
    }
    std::string operator()(const Reading::NotRunning&) const {
      return product + " is not running on this Mac right now, so there is no room to look at. Nothing is wrong: "
                       "the room is there again once the user opens " +
             product + ".";
    }
    std::string operator()(const Reading::Unreadable&) const {
      return product + " left a description of its room that this helper cannot read, most likely because the "
                       "app and the helper are different versions. Quitting and reopening " +
             product + " should fix it.";
    }
  };
  return std::visit(Sentence{product}, reading.value);
}

std::string LumbraTools::json(const Report& report) {
  // The shared writer has no failure of its own (what JSON cannot hold it
  // writes as null), so "{}" stands only for a value it could not visit.
  try {
    return json::write(json::encode(report));
  } catch (const std::exception&) {
    return "{}";
  }
}

std::optional<LumbraTools::Result> LumbraTools::call(std::string_view name, const RoomSnapshotFile::Reading& reading,
                                                     const Caller& caller, const ProjectNames& projectNames) {
  const auto found = tool(name);
  if (!found) return std::nullopt;
  const auto* reads = std::get_if<LumbraTool::Reads>(&found->handler);
  if (reads == nullptr) return std::nullopt;
  const RoomSnapshot* snapshot = reading.snapshot();
  if (snapshot == nullptr) return reads->unavailable(unavailable(reading));
  // The caller and the project names are looked up only once a snapshot exists; an empty function
  // stands for no agent or no names.
  const RoomCaller who = caller ? caller(*snapshot) : RoomCaller::noAgent();
  const std::vector<std::string> names = projectNames ? projectNames() : std::vector<std::string>{};
  return reads->answer(RoomView::build(*snapshot, who, names));
}

Expected<RoomRequest, LumbraTools::ArgumentError> LumbraTools::request(std::string_view name,
                                                                      const std::optional<std::string_view>& arguments,
                                                                      std::optional<AgentKind> agent) {
  Json object = Json::object();
  // Absent, empty and null arguments all leave the empty object: tidy accepts it, arrange answers
  // it with what to send.
  if (arguments && !arguments->empty()) {
    auto parsed = json::parse(*arguments);
    if (!parsed) return notJSON();
    if (parsed->is_object()) object = std::move(*parsed);
    else if (!parsed->is_null()) return ArgumentError{"The arguments must be an object."};
  }
  // Any name but tidy is treated as arrange.
  auto found = tool(name == tidy ? tidy : arrange);
  const auto& changes = std::get<LumbraTool::Changes>(found->handler);
  return changes.request(object, agent);
}

std::optional<LumbraTools::Result> LumbraTools::change(std::string_view name,
                                                       const std::optional<std::string_view>& arguments,
                                                       std::optional<AgentKind> agent, const Send& send) {
  const auto found = tool(name);
  if (!found || !std::holds_alternative<LumbraTool::Changes>(found->handler)) return std::nullopt;
  auto built = request(name, arguments, agent);
  // send has not been called yet, so it is true that nothing was changed.
  if (!built) return Result{"Nothing was changed. " + built.error().message, std::nullopt, true};

  const std::string product(AppIdentity::defaultName);
  // An empty send counts as the app not running.
  const auto delivery = send ? send(*built) : RoomRequestSocket::Delivery::notRunning();
  struct Told {
    const std::string& product;
    Result operator()(const RoomRequestSocket::Delivery::Answered& answered) const {
      // The app's own message is passed on in each case; the status only decides isError.
      switch (answered.reply.status) {
        case RoomReply::Status::done: return {answered.reply.message, std::nullopt, false};
        case RoomReply::Status::refused:
        case RoomReply::Status::invalid: return {answered.reply.message, std::nullopt, true};
      }
      return {answered.reply.message, std::nullopt, true};
    }
    Result operator()(const RoomRequestSocket::Delivery::NotRunning&) const {
      return {product + " is not running on this Mac right now, so the room cannot be changed. Nothing was changed.",
              std::nullopt, true};
    }
    // The request may have been carried out without its reply arriving, so unlike the case above
    // this must not claim that nothing was changed.
    Result operator()(const RoomRequestSocket::Delivery::NoAnswer&) const {
      return {product + " did not answer in time, so the room may or may not have changed. The room tool shows it "
                        "as it is.",
              std::nullopt, true};
    }
  };
  return std::visit(Told{product}, delivery.value);
}

Json JsonCoding<LumbraToolReport>::encode(const LumbraToolReport& value) {
  Json object = Json::object();
  json::put(object, "available", value.available);
  json::put(object, "reason", value.reason);
  json::put(object, "room", value.room);
  return object;
}

// The values fill the struct by position, so they must keep the order in which it declares its
// fields.
LumbraToolReport JsonCoding<LumbraToolReport>::decode(const Json& value) {
  return {json::required<bool>(value, "available"), json::optional<std::string>(value, "reason"),
          json::optional<RoomView>(value, "room")};
}

}  // namespace vessamire
