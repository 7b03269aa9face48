// The protocol layer of lumbra-mcp: one line of standard input (one
// JSON-RPC 2.0 message of the Model Context Protocol) in, at most one reply
// line out. It answers the protocol's own methods ("server/discover",
// "initialize", "ping", "tools/list") and hands "tools/call" to the call
// closure, which runs the room tools (LumbraTools.h).
//
// Two generations are spoken at once: the modern one, where every request
// names its protocol version in params' "_meta", and the legacy one, agreed
// once through "initialize". The server keeps nothing between lines, so the
// order of lines never matters. It never throws: every malformed message
// gets a JSON-RPC error, notifications and client responses get nothing,
// and a reply that cannot be written becomes `internalErrorLine`. Replies
// are compact, keys sorted at every level, slashes not escaped.
//
//   const MCPServer server(version, LumbraTools::definitions(), call);
//   if (auto reply = server.handle(line)) write(*reply + "\n");
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/LumbraTools.h"

namespace vessamire {

class MCPServer {
 public:
  // Runs a tool with its arguments (compact JSON bytes of an object, or
  // none); none means the tool is unknown. Called from the thread that
  // calls `handle`.
  using Call =
      std::function<std::optional<LumbraTools::Result>(const std::string& name, const std::optional<std::string>& arguments)>;
  using NameCall = std::function<std::optional<LumbraTools::Result>(const std::string& name)>;

  static constexpr std::string_view name = "lumbra-mcp";
  static constexpr std::string_view title = "Lumbra";
  // Bytes of a line after trimming; one more is a parse error.
  static constexpr size_t lineLimit = 1'000'000;
  static constexpr std::array<std::string_view, 1> modernVersions = {"2026-07-28"};
  // The first is what "initialize" answers when the client's is not listed.
  static constexpr std::array<std::string_view, 4> legacyVersions = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                                     "2024-11-05"};
  // Echoed methods, tool names and requested versions are cut to this many
  // characters, so a hostile line cannot make a long reply.
  static constexpr size_t echoLimit = 64;
  static constexpr std::string_view metaVersionKey = "io.modelcontextprotocol/protocolVersion";
  static constexpr std::string_view metaCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
  static constexpr std::string_view metaServerInfoKey = "io.modelcontextprotocol/serverInfo";
  // The reply when a reply cannot be written (78 bytes).
  static constexpr std::string_view internalErrorLine =
      R"({"error":{"code":-32603,"message":"Internal error"},"id":null,"jsonrpc":"2.0"})";

  MCPServer(std::string version, std::vector<LumbraTools::Definition> tools, Call call);
  // A closure that ignores the arguments.
  MCPServer(std::string version, std::vector<LumbraTools::Definition> tools, NameCall call);

  // The reply line without its line feed; none when nothing is to be
  // written (a blank line, a notification, a client's response).
  [[nodiscard]] std::optional<std::string> handle(std::string_view line) const;

  // The parse error with id null, as a line too long to read is answered.
  static std::string parseErrorLine();

  const std::string& version() const { return version_; }
  const std::vector<LumbraTools::Definition>& tools() const { return tools_; }

  // "Lumbra is a small pixel-art room ..." as "server/discover" and
  // "initialize" give it.
  static std::string instructions();
  // {"name", "title", "version"}.
  Json serverInfo() const;
  // The tools/list entries, in catalogue order.
  Json toolList() const;

 private:
  struct Refusal {
    int code = 0;
    std::string message;
  };

  std::optional<Json> reply(const Json& message) const;
  Json modern(const std::string& method, const Json& params, const Json& id) const;
  Json legacy(const std::string& method, const Json& params, const Json& id) const;
  Json toolResult(const Json& params, const Json& id) const;

  std::string version_;
  std::vector<LumbraTools::Definition> tools_;
  Call call_;
};

}  // namespace vessamire
