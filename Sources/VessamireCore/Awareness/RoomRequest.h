// What lumbra-mcp asks the app to do to the room (arrange or tidy), sent as
// one compact JSON line over "room.sock", and the one line the app answers
// with. Both are plain values; their JSON is read in any key order, and a
// request whose kind, or a step whose action or facing, is not one of the
// listed words does not decode at all (a request of another version does,
// and the app's judge refuses it).
//
//   const auto request = RoomRequest(RoomRequest::Kind::arrange, {RoomRequest::Step::move("armchair", 1, 2)},
//                                    RoomRequest::agentKind(ancestry));
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Jump/RunningProcess.h"
#include "Scene/Facing.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

enum class RoomRequestKind { arrange, tidy };
template <>
struct EnumNames<RoomRequestKind> {
  static constexpr std::array<std::string_view, 2> names = {"arrange", "tidy"};
};

enum class RoomStepAction { move, turn, swap };
template <>
struct EnumNames<RoomStepAction> {
  static constexpr std::array<std::string_view, 3> names = {"move", "turn", "swap"};
};

struct RoomRequest {
  using Kind = RoomRequestKind;

  // One step of an arrange request. Only the fields of its action mean
  // anything: column and row for a move, facing for a turn (none: one
  // turn to the next facing), with for a swap.
  struct Step {
    using Action = RoomStepAction;

    Action action = Action::move;
    std::string piece;
    std::optional<int64_t> column;
    std::optional<int64_t> row;
    std::optional<Facing> facing;
    std::optional<std::string> with;

    static Step move(std::string piece, int64_t column, int64_t row) {
      return {Action::move, std::move(piece), column, row, std::nullopt, std::nullopt};
    }
    static Step turn(std::string piece, std::optional<Facing> facing) {
      return {Action::turn, std::move(piece), std::nullopt, std::nullopt, facing, std::nullopt};
    }
    static Step swap(std::string piece, std::string with) {
      return {Action::swap, std::move(piece), std::nullopt, std::nullopt, std::nullopt, std::move(with)};
    }

    friend bool operator==(const Step&, const Step&) = default;
  };

  static constexpr int64_t currentVersion = 1;
  // Most steps in one request.
  static constexpr size_t stepLimit = 10;
  // Longest piece id, in characters (grapheme clusters).
  static constexpr size_t idLimit = 64;

  int64_t version = currentVersion;
  Kind kind = Kind::tidy;
  std::vector<Step> steps;
  // The requesting agent's kind as its case name ("claudeCode", ...).
  std::optional<std::string> agent;

  RoomRequest() = default;
  RoomRequest(Kind kind, std::vector<Step> steps, std::optional<AgentKind> agent);

  // The kind `agent` names; none when absent or naming no kind.
  std::optional<AgentKind> agentKind() const;

  // lumbra-mcp's ancestors, nearest first: the first kind (in declared
  // order) that the first agent process among them is; none when no
  // ancestor is an agent.
  [[nodiscard]] static std::optional<AgentKind> agentKind(const std::vector<RunningProcess>& ancestry);

  friend bool operator==(const RoomRequest&, const RoomRequest&) = default;
};

enum class RoomReplyStatus { done, refused, invalid };
template <>
struct EnumNames<RoomReplyStatus> {
  static constexpr std::array<std::string_view, 3> names = {"done", "refused", "invalid"};
};

// The app's answer: a status and the sentence for the agent.
struct RoomReply {
  using Status = RoomReplyStatus;

  Status status = Status::done;
  std::string message;

  RoomReply() = default;
  RoomReply(Status status, std::string message) : status(status), message(std::move(message)) {}

  friend bool operator==(const RoomReply&, const RoomReply&) = default;
};

// {"version", "kind", "steps", "agent"}; "agent" only when present. Steps
// {"action", "piece", "column", "row", "facing", "with"}, each optional left
// out when absent and read as absent when missing or null. Whole numbers
// only for version, column and row (2.0 reads as 2).
template <>
struct JsonCoding<RoomRequest::Step> {
  static Json encode(const RoomRequest::Step& value);
  static RoomRequest::Step decode(const Json& value);
};
template <>
struct JsonCoding<RoomRequest> {
  static Json encode(const RoomRequest& value);
  static RoomRequest decode(const Json& value);
};
// {"status", "message"}, both required.
template <>
struct JsonCoding<RoomReply> {
  static Json encode(const RoomReply& value);
  static RoomReply decode(const Json& value);
};

namespace roomLine {
// The request or reply as one compact JSON text without its line feed.
// Readers take keys in any order; this writer sorts them and escapes
// slashes as the app's own encoder does.
std::string encode(const RoomRequest& request);
std::string encode(const RoomReply& reply);
// One line's text decoded; none when it is not JSON or does not decode.
std::optional<RoomRequest> decodeRequest(std::string_view line);
std::optional<RoomReply> decodeReply(std::string_view line);
}  // namespace roomLine

}  // namespace vessamire
