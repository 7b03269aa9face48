// The values of the MCP tools (their definition, result, structured report
// and argument errors) and the descriptor each tool file fills in: its
// definition and its handler. LumbraTools (LumbraTools.h) dispatches to them
// and does the generic work once: reading the snapshot, building the view,
// parsing the arguments, sending the request and wording the delivery.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Awareness/RoomRequest.h"
#include "Awareness/RoomView.h"
#include "Foundation/Expected.h"
#include "Foundation/Json.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct LumbraToolDefinition {
  std::string name;
  std::string title;
  std::string description;  // for the agent
  std::string inputSchema;  // compact JSON Schema text
  bool isReadOnly = false;
  friend bool operator==(const LumbraToolDefinition&, const LumbraToolDefinition&) = default;
};

// The room tool's structured content: the view, or why there is none.
struct LumbraToolReport {
  bool available = false;
  std::optional<std::string> reason;
  std::optional<RoomView> room;
  friend bool operator==(const LumbraToolReport&, const LumbraToolReport&) = default;
};

struct LumbraToolResult {
  std::string text;  // what the agent reads
  std::optional<LumbraToolReport> report;
  bool isError = false;  // the tool failed in its own terms
  friend bool operator==(const LumbraToolResult&, const LumbraToolResult&) = default;
};

// One sentence saying what is wrong with the arguments.
struct LumbraToolArgumentError {
  std::string message;
  friend bool operator==(const LumbraToolArgumentError&, const LumbraToolArgumentError&) = default;
};

// A tool: its definition and what it does.
struct LumbraTool {
  // A read-only tool: its answer from the caller's view, and from the
  // sentence that says why there is no room to look at.
  struct Reads {
    LumbraToolResult (*answer)(const RoomView& view);
    LumbraToolResult (*unavailable)(const std::string& sentence);
  };
  // A tool that changes the room: the request its arguments (an object)
  // ask for.
  struct Changes {
    Expected<RoomRequest, LumbraToolArgumentError> (*request)(const Json& arguments, std::optional<AgentKind> agent);
  };

  LumbraToolDefinition definition;
  std::variant<Reads, Changes> handler;
};

// The tools' descriptors, built on each call (one file each).
namespace lumbraTool {
LumbraTool look();
LumbraTool room();
LumbraTool who();
LumbraTool arrange();
LumbraTool tidy();
}  // namespace lumbraTool

// {"available", "reason", "room"}; "available" always written and required,
// the others only when present.
template <>
struct JsonCoding<LumbraToolReport> {
  static Json encode(const LumbraToolReport& value);
  static LumbraToolReport decode(const Json& value);
};

}  // namespace vessamire
