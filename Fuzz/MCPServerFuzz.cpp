// Feeds arbitrary bytes to lumbra-mcp's protocol layer as its standard
// input would: cut into lines by the bounded reader, each line answered by
// the server with the real tool catalogue and a call closure that answers
// every tool without touching the machine. Every reply must be one JSON
// object with "jsonrpc" "2.0", an "id" and exactly one of "result" and
// "error", on one line.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Awareness/MCPServer.h"
#include "Foundation/BoundedLines.h"

namespace {
namespace mcpServerFuzz {

void check(const std::string& reply) {
  if (reply.find('\n') != std::string::npos) __builtin_trap();
  const auto parsed = vessamire::json::parse(reply);
  if (!parsed || !parsed->is_object() || parsed->size() != 3) __builtin_trap();
  if (parsed->value("jsonrpc", "") != "2.0" || !parsed->contains("id")) __builtin_trap();
  if (parsed->contains("result") == parsed->contains("error")) __builtin_trap();
}

}  // namespace mcpServerFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace mcpServerFuzz;
  const MCPServer server(
      "1.0", LumbraTools::definitions(),
      [](const std::string& name, const std::optional<std::string>& arguments) -> std::optional<LumbraTools::Result> {
        if (name == LumbraTools::who) return std::nullopt;
        return LumbraTools::Result{.text = name + (arguments ? *arguments : std::string()),
                                   .report = LumbraTools::Report{.available = false, .reason = "fuzz"},
                                   .isError = name == LumbraTools::tidy};
      });
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small limits so that overlong lines are reached too.
  BoundedLines lines(4096);
  const auto answer = [&](const BoundedLines::Line& line) {
    if (const auto reply = line.overlong ? std::optional<std::string>(MCPServer::parseErrorLine()) : server.handle(line.text)) {
      check(*reply);
    }
    return true;
  };
  lines.feed(bytes.substr(0, size / 2), answer);
  lines.feed(bytes.substr(size / 2), answer);
  if (const auto last = lines.finish()) answer(*last);
  // The whole input as one line, as the server alone sees it.
  if (const auto reply = server.handle(bytes)) check(*reply);
  return 0;
}
