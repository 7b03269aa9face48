// What the five MCP tools of lumbra-mcp mean, apart from the protocol: the
// catalogue the server lists (names, titles, descriptions, input schemas),
// the answers of the read-only tools look, room and who from a reading of
// "room.json", the checks that turn the arguments of arrange and tidy into
// a RoomRequest, and the sentences that tell the agent what became of it.
//
// Pure: the reading, the caller lookup, the project names and the sending
// of a request are handed in. Tools report their own failures as results
// (`isError`), never as errors; only the protocol layer has errors.
//
//   if (auto result = LumbraTools::call(name, RoomSnapshotFile::read(dir, now), identify, projectNames)) ...
//   else if (auto result = LumbraTools::change(name, argumentBytes, agent,
//                                             [&](const RoomRequest& r) { return RoomRequestSocket::send(r, path); })) ...
//
// Each tool is one file (LumbraTool*.cpp) with its descriptor; the table in
// LumbraTools.cpp lists them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/LumbraTool.h"
#include "Awareness/RoomCaller.h"
#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomSnapshot.h"
#include "Awareness/RoomSnapshotFile.h"
#include "Foundation/Expected.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct LumbraTools {
  LumbraTools() = delete;

  using Definition = LumbraToolDefinition;
  using Report = LumbraToolReport;
  using Result = LumbraToolResult;
  using ArgumentError = LumbraToolArgumentError;

  using Caller = std::function<RoomCaller(const RoomSnapshot&)>;
  using ProjectNames = std::function<std::vector<std::string>()>;
  using Send = std::function<RoomRequestSocket::Delivery(const RoomRequest&)>;

  static constexpr std::string_view look = "look";
  static constexpr std::string_view room = "room";
  static constexpr std::string_view who = "who";
  static constexpr std::string_view arrange = "arrange";
  static constexpr std::string_view tidy = "tidy";

  // {"additionalProperties":false,"type":"object"}: no property allowed.
  static constexpr std::string_view noArguments = R"({"additionalProperties":false,"type":"object"})";
  // The arrange tool's schema, compact with keys sorted at every level.
  static std::string arrangeSchema();

  // look, room, who, arrange, tidy, in that order.
  static std::vector<Definition> definitions();

  // The answer of look, room or who; none for any other name. A reading
  // that is not live answers with its `unavailable` sentence (room adds the
  // report {available false, reason}) without calling the closures; a live
  // one calls `caller` once, then `projectNames` once, and builds the
  // RoomView. Never an error. An empty closure counts as "no agent" and
  // "no names".
  [[nodiscard]] static std::optional<Result> call(std::string_view name, const RoomSnapshotFile::Reading& reading,
                                                  const Caller& caller, const ProjectNames& projectNames);

  // The outcome of arrange or tidy; none for any other name. Bad arguments
  // give "Nothing was changed. " and the argument sentence, without sending;
  // otherwise `send` is called exactly once and its delivery told in words.
  // An empty `send` counts as an app that is not running.
  [[nodiscard]] static std::optional<Result> change(std::string_view name,
                                                    const std::optional<std::string_view>& arguments,
                                                    std::optional<AgentKind> agent, const Send& send);

  // The request that `arguments` (JSON bytes; none or empty: {}) ask of the
  // tool: tidy for "tidy", arrange for any other name.
  [[nodiscard]] static Expected<RoomRequest, ArgumentError> request(std::string_view name,
                                                                    const std::optional<std::string_view>& arguments,
                                                                    std::optional<AgentKind> agent);

  // The sentence for a reading that is not live (empty for a live one).
  // A stale age is told in whole minutes, at least one; an age too large for
  // a 64-bit count (or infinite) is told as 9223372036854775807 minutes.
  static std::string unavailable(const RoomSnapshotFile::Reading& reading);

  // The report as compact JSON text, keys sorted, slashes not escaped.
  static std::string json(const Report& report);
};

}  // namespace vessamire
