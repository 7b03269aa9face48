/*
 * Checks MCPServer by the exact text it returns: a request line goes into handle, and the reply,
 * or the lack of one, is compared with a string put together here. Small builders paste raw JSON
 * fragments into requests and replies, and the larger ones (modern, initialized, modernResult)
 * rest on request and result. Calls plays the tools and records what reaches it, which tells a
 * request the server turns down itself from one the closure turns down. Because replies are
 * compared as text, the expected ones have to list their object keys in alphabetical order, as the
 * server's replies do.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Awareness/MCPServer.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace mcpServerTests {

using Result = LumbraTools::Result;

// Three tools: look (read-only, a schema), arrange (a schema that is no
// JSON) and ghost (a schema that is no object, and a closure that does not
// know it).
std::vector<LumbraTools::Definition> tools() {
  // The order counts, as toolList spells out the same three entries in this order. Both odd
  // schemas, "not json" and "[1]", are listed there as {"type":"object"}, while look keeps its own
  // schema.
  return {
      {"look", "Look around", "Sees a/b.", R"({"type":"object","properties":{}})", true},
      {"arrange", "Arrange", "Moves.", "not json", false},
      {"ghost", "Ghost", "Gone.", "[1]", false},
  };
}

// Records each call before choosing a result, so a call that ends in nullopt is in `made` too. The
// closure holds a pointer to this object: a Calls has to stay where it is and outlive the server's
// use of the closure, so declare it before the server.
struct Calls {
  std::vector<std::pair<std::string, std::optional<std::string>>> made;

  MCPServer::Call closure() {
    return [this](const std::string& name, const std::optional<std::string>& arguments) -> std::optional<Result> {
      made.emplace_back(name, arguments);
      // The slash has to come through unescaped: the expected replies contain a/b, not a\/b, which
      // JSON would allow as well.
      if (name == "look") return Result{.text = "You see a/b.", .report = std::nullopt, .isError = false};
      if (name == "arrange") {
        // The report turns into "structuredContent" in the reply, next to the text and isError.
        // Results without a report have no such member.
        return Result{.text = "Arranged.", .report = LumbraTools::Report{.available = false, .reason = "stale"},
                      .isError = true};
      }
      // Reached for ghost, which the server lists but this closure does not know. The server then
      // replies "Unknown tool: ghost", the same error as for a name missing from its list.
      return std::nullopt;
    };
  }
};

// The round brackets matter: with braces the two values would be taken as a list of characters.
std::string repeated(char unit, size_t count) { return std::string(count, unit); }

// The version has to equal the one given to the server in AnswersEveryLineExactly. The tests that
// pass "1" compare no reply that contains this text.
const std::string info = R"({"name":"lumbra-mcp","title":"Lumbra","version":"1.2/3"})";
// A bare member without braces around it, so that modern() can put more params behind it.
const std::string modernMeta =
    R"("_meta":{"io.modelcontextprotocol/clientCapabilities":{},"io.modelcontextprotocol/protocolVersion":"2026-07-28"})";
// Comes first in a modern result, since the underscore sorts before the small letters in ASCII.
const std::string resultMeta = R"("_meta":{"io.modelcontextprotocol/serverInfo":)" + info + "}";
// Pasted into the expected JSON as it stands, so it must not contain a character JSON escapes,
// such as a double quote or a line break.
const std::string instructions =
    "Lumbra is a small pixel-art room on the user's Mac. The user's character, the keeper, lives in it, and each "
    "coding agent session is one of the lumbra's guardians. The look, room and who tools tell you where you are in it, "
    "what is around you and who else is there; they say nothing about what other sessions are working on. The arrange "
    "and tidy tools change the room's furniture, for when the user asks you to; the user sees each change and can "
    "undo it.";
// readOnlyHint and idempotentHint both follow the tool's read-only flag: true for look, false for
// the other two. The title appears twice, inside the annotations and beside the name.
const std::string toolList =
    R"([{"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Look around"},)"
    R"("description":"Sees a/b.","inputSchema":{"properties":{},"type":"object"},"name":"look","title":"Look around"},)"
    R"({"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false,"title":"Arrange"},)"
    R"("description":"Moves.","inputSchema":{"type":"object"},"name":"arrange","title":"Arrange"},)"
    R"({"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false,"title":"Ghost"},)"
    R"("description":"Gone.","inputSchema":{"type":"object"},"name":"ghost","title":"Ghost"}])";

// The id and the params go in as raw JSON, so a string id has to bring its own quotes, while the
// method gets its quotes here. Empty params leave the member out altogether, which is another case
// than passing "null": the first is a valid ping, the second an error.
std::string request(const std::string& id, const std::string& method, const std::string& params = "") {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + "\"" +
         (params.empty() ? "" : ",\"params\":" + params) + "}";
}
// `rest` carries on the params object and so has to begin with a comma: ,"name":"look" ends up
// right behind the "_meta" member.
std::string modern(const std::string& id, const std::string& method, const std::string& rest = "") {
  return request(id, method, "{" + modernMeta + rest + "}");
}
// The message is pasted in without escaping, so a quote inside it has to arrive as \", the way
// badJSONRPC writes it. The id is raw JSON too; "null" is for lines whose own id cannot be used.
std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}
std::string result(const std::string& id, const std::string& value) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":)" + value + "}";
}
// A modern result: its own fields with "resultType" sorted in between.
std::string modernResult(const std::string& id, const std::string& before, const std::string& after = "") {
  // `before` takes the fields that sort ahead of "resultType" and `after` those behind it. For
  // tools/list that is "cacheScope" before, and "tools" and "ttlMs" after. With an empty `after`
  // the comma has to go as well, or the text would not be JSON.
  return result(id, "{" + resultMeta + "," + before + R"(,"resultType":"complete")" + (after.empty() ? "" : ",") +
                        after + "}");
}

const std::string parseError = error("null", -32700, "Parse error");
const std::string notAnObject = error("null", -32600, "Invalid request: expected one JSON object");
const std::string badID = error("null", -32600, "Invalid request: the id must be a string or an integer");
std::string badJSONRPC(const std::string& id) {
  return error(id, -32600, R"(Invalid request: jsonrpc must be \"2.0\")");
}
std::string badParams(const std::string& id) { return error(id, -32602, "Invalid params: expected an object"); }
// `requested` is what the reply quotes back: a string version cut to 64 characters, or an empty
// string when the version was 7 or null.
std::string unsupported(const std::string& id, const std::string& requested) {
  return R"({"error":{"code":-32022,"data":{"requested":")" + requested +
         R"(","supported":["2026-07-28"]},"message":"Unsupported protocol version"},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}
// `version` is the one the server settles on, which need not be the one asked for: 2024-11-05
// comes back unchanged, but 2099-01-01, a number or no version at all gives 2025-11-25.
std::string initialized(const std::string& id, const std::string& version) {
  return result(id, R"({"capabilities":{"tools":{"listChanged":false}},"instructions":")" + instructions +
                        R"(","protocolVersion":")" + version + R"(","serverInfo":)" + info + "}");
}

struct Row {
  std::string line;
  // nullopt means that nothing is sent back, which is not the same as an empty reply.
  std::optional<std::string> reply;
};

// Lines with two mistakes fix the order of the checks. A missing method is reported before a bad
// id ({"id":true,"method":7}), and a bad id before a missing jsonrpc ({"id":1.5,"method":"ping"}).
// In tools/call the name is checked first, then the type of the arguments, then whether the tool
// exists. Reordering the checks in the server changes the message such lines get.
TEST(MCPServer, AnswersEveryLineExactly) {
  // Text from the client is cut to 64 characters before a message quotes it. `longer` has 68, so a
  // reply that still contained "tail" would not match.
  const std::string sixtyFour = repeated('m', 64);
  const std::string longer = sixtyFour + "tail";
  // Each line decides its own generation: a "_meta" object with the protocolVersion key makes it
  // modern, even if the value is 7 or null. The method tables differ: ping is legacy and unknown
  // to a modern request, server/discover is modern and asks for the missing key otherwise, and
  // initialize is answered the legacy way for both. A string method without an id gets no reply,
  // nor does a result or an error, but {} is none of these and gets an error.
  const std::vector<Row> rows = {
      // Nothing to answer.
      {"", std::nullopt},
      {"   \t  ", std::nullopt},
      {"\xE3\x80\x80\r", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {R"({"method":"tools/call","params":7})", std::nullopt},
      {R"({"id":4,"result":{}})", std::nullopt},
      {R"({"id":4,"error":null})", std::nullopt},
      {R"({"error":1,"method":7})", std::nullopt},
      // What is not one request object.
      {"{", parseError},
      {R"({"id":1,"method":"ping",})", parseError},
      {request("1", "ping") + std::string("\0junk", 5), parseError},  // a NUL byte ends no JSON text
      {std::string("{}\0", 3), parseError},
      {"[1]", notAnObject},
      {"5", notAnObject},
      {R"("ping")", notAnObject},
      {"null", notAnObject},
      {R"({"id":5})", error("5", -32600, "Invalid request: no method")},
      {R"({"id":true,"method":7})", error("null", -32600, "Invalid request: no method")},
      {R"({})", error("null", -32600, "Invalid request: no method")},
      // Ids.
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", badID},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", badID},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", badID},
      {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", badID},
      {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", badID},
      {R"({"id":1.5,"method":"ping"})", badID},
      {request("3.0", "ping"), result("3", "{}")},
      {request("-12", "ping"), result("-12", "{}")},
      {request("\"a/b\"", "ping"), result("\"a/b\"", "{}")},
      // jsonrpc.
      {R"({"jsonrpc":"1.0","id":6,"method":"ping"})", badJSONRPC("6")},
      {R"({"jsonrpc":2.0,"id":6,"method":"ping"})", badJSONRPC("6")},
      {R"({"id":"six","method":"ping"})", badJSONRPC("\"six\"")},
      // Params.
      {request("7", "ping", "null"), badParams("7")},
      {request("7", "ping", "[]"), badParams("7")},
      {request("7", "ping", "3"), badParams("7")},
      // initialize is always legacy.
      {request("1", "initialize", R"({"protocolVersion":"2024-11-05"})"), initialized("1", "2024-11-05")},
      {request("1", "initialize", R"({"protocolVersion":"2025-06-18"})"), initialized("1", "2025-06-18")},
      {request("1", "initialize", R"({"protocolVersion":"2099-01-01"})"), initialized("1", "2025-11-25")},
      {request("1", "initialize", R"({"protocolVersion":20241105})"), initialized("1", "2025-11-25")},
      {request("1", "initialize"), initialized("1", "2025-11-25")},
      {modern("1", "initialize", R"(,"protocolVersion":"2025-03-26")"), initialized("1", "2025-03-26")},
      // The modern generation's version and capabilities.
      {request("8", "tools/list", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}})"),
       error("8", -32602, "Invalid params: _meta lacks io.modelcontextprotocol/clientCapabilities")},
      {request("8", "tools/list",
               R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":[]}})"),
       error("8", -32602, "Invalid params: _meta lacks io.modelcontextprotocol/clientCapabilities")},
      {request("8", "tools/list", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":"2025-06-18"}})"),
       unsupported("8", "2025-06-18")},
      {request("8", "ping", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":7}})"), unsupported("8", "")},
      {request("8", "ping", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":null}})"), unsupported("8", "")},
      {request("8", "ping", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":")" + longer + "\"}}"),
       unsupported("8", sixtyFour)},
      // A "_meta" that is no object, or lacks the version key, is legacy.
      {request("9", "ping", R"({"_meta":"2026-07-28"})"), result("9", "{}")},
      {request("9", "ping", R"({"_meta":{"io.modelcontextprotocol/clientCapabilities":{}}})"), result("9", "{}")},
      // Method tables.
      {modern("10", "ping"), error("10", -32601, "Method not found: ping")},
      {modern("10", "initialize", ""), initialized("10", "2025-11-25")},
      {request("10", "server/discover"),
       error("10", -32602, "Invalid params: _meta lacks io.modelcontextprotocol/protocolVersion")},
      {modern("10", "server/discover"),
       modernResult("10", R"("capabilities":{"tools":{"listChanged":false}},"instructions":")" + instructions + "\"",
                    R"("supportedVersions":["2026-07-28"])")},
      {request("10", longer), error("10", -32601, "Method not found: " + sixtyFour)},
      {modern("10", longer), error("10", -32601, "Method not found: " + sixtyFour)},
      {request("11", "tools/list"), result("11", R"({"tools":)" + toolList + "}")},
      {modern("11", "tools/list"),
       modernResult("11", R"("cacheScope":"public")", R"("tools":)" + toolList + R"(,"ttlMs":3600000)")},
      // tools/call.
      {request("12", "tools/call"), error("12", -32602, "Invalid params: tools/call needs a tool name")},
      {request("12", "tools/call", R"({"name":7})"), error("12", -32602, "Invalid params: tools/call needs a tool name")},
      {request("12", "tools/call", R"({"name":null,"arguments":"x"})"),
       error("12", -32602, "Invalid params: tools/call needs a tool name")},
      {request("12", "tools/call", R"({"name":"look","arguments":"x"})"),
       error("12", -32602, "Invalid params: arguments must be an object")},
      {request("12", "tools/call", R"({"name":"nope","arguments":[]})"),
       error("12", -32602, "Invalid params: arguments must be an object")},
      {request("12", "tools/call", R"({"name":"nope"})"), error("12", -32602, "Unknown tool: nope")},
      {request("12", "tools/call", R"({"name":"Look"})"), error("12", -32602, "Unknown tool: Look")},
      {request("12", "tools/call", R"({"name":")" + longer + "\"}"), error("12", -32602, "Unknown tool: " + sixtyFour)},
      {request("12", "tools/call", R"({"name":"ghost"})"), error("12", -32602, "Unknown tool: ghost")},
      {request("13", "tools/call", R"({"name":"look","arguments":null})"),
       result("13", R"({"content":[{"text":"You see a/b.","type":"text"}],"isError":false})")},
      {request("13", "tools/call", R"({"name":"arrange","arguments":{"b":1,"a":"x/y"}})"),
       result("13", R"({"content":[{"text":"Arranged.","type":"text"}],"isError":true,)"
                    R"("structuredContent":{"available":false,"reason":"stale"}})")},
      {modern("13", "tools/call", R"(,"name":"look")"),
       modernResult("13", R"("content":[{"text":"You see a/b.","type":"text"}],"isError":false)")},
      {modern("13", "tools/call", R"(,"name":"nope")"), error("13", -32602, "Unknown tool: nope")},
      // White space and line breaks around a request.
      {" \t\xE3\x80\x80" + request("14", "ping") + "\xE2\x80\xA8\r\n", result("14", "{}")},
  };
  // One server takes the rows in turn, and the expected replies leave no room for an earlier line,
  // such as an initialize, to change a later one.
  Calls calls;
  const MCPServer server("1.2/3", tools(), calls.closure());
  // EXPECT rather than ASSERT, so that one wrong row does not hide those after it. Printing the
  // line shows which row it was.
  for (const auto& row : rows) EXPECT_EQ(server.handle(row.line), row.reply) << row.line;
}

// Looks at what the closure was given; the replies are thrown away.
TEST(MCPServer, PassesToolArgumentsAsCompactObjects) {
  Calls calls;
  const MCPServer server("1", tools(), calls.closure());
  // The list holds plain character pointers, and each pass makes a std::string from one of them.
  for (const std::string params : {R"({"name":"look"})", R"({"name":"look","arguments":null})",
                                   R"({"name":"arrange","arguments":{"b":1,"a":"x/y"}})",
                                   R"({"name":"nope","arguments":{}})", R"({"name":"ghost","arguments":{}})"}) {
    (void)server.handle(request("1", "tools/call", params));
  }
  // Five requests make four calls, because nope is not in the tool list and never gets to the
  // closure. Missing and null arguments both arrive as nullopt, while an empty object stays "{}".
  // The keys sent as b, a arrive as a, b: the arguments are written out anew from the parsed JSON,
  // not cut from the line.
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"look", std::nullopt}, {"look", std::nullopt}, {"arrange", R"({"a":"x/y","b":1})"}, {"ghost", "{}"}};
  EXPECT_EQ(calls.made, expected);
}

TEST(MCPServer, AClosureOfTheNameAloneIgnoresTheArguments) {
  std::vector<std::string> names;
  // The closure captures `names` by reference, so `names` has to be declared first and outlive the
  // calls.
  const MCPServer server("1", tools(), MCPServer::NameCall([&](const std::string& name) -> std::optional<Result> {
                           names.push_back(name);
                           return Result{.text = "ok", .report = std::nullopt, .isError = false};
                         }));
  // The arguments are a valid object, and the call succeeds although the closure has no parameter
  // to take them.
  EXPECT_EQ(server.handle(request("2", "tools/call", R"({"name":"arrange","arguments":{"a":1}})")),
            result("2", R"({"content":[{"text":"ok","type":"text"}],"isError":false})"));
  EXPECT_EQ(names, std::vector<std::string>{"arrange"});
}

TEST(MCPServer, LinesAreLimitedAfterTrimming) {
  // An empty closure will do, since ping calls no tool.
  const MCPServer server("1", tools(), MCPServer::Call{});
  const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
  const std::string tail = "\"}}";
  // The head is 57 bytes long and the tail 3, so a limit of 1,000,000 leaves 999,940 characters of
  // padding. The length is derived from lineLimit, and the ASSERT below pins the value of that
  // limit.
  const std::string atLimit = head + repeated('x', MCPServer::lineLimit - head.size() - tail.size()) + tail;
  ASSERT_EQ(atLimit.size(), 1'000'000u);
  // 1,000,004 bytes go in and 1,000,000 are left once two characters are trimmed at either end. A
  // server that measured before trimming would refuse this line.
  EXPECT_EQ(server.handle("  " + atLimit + " \n"), result("1", "{}"));
  const std::string overLimit = head + repeated('x', MCPServer::lineLimit + 1 - head.size() - tail.size()) + tail;
  ASSERT_EQ(overLimit.size(), 1'000'001u);
  // The line is valid JSON with the id 1, so only its length can be the reason. The reply carries
  // a null id because a line this long is not looked into for one.
  EXPECT_EQ(server.handle(overLimit), parseError);
}

TEST(MCPServer, JSONNestedDeeperThanTheReaderTakesIsAParseError) {
  const MCPServer server("1", tools(), MCPServer::Call{});
  // These brackets are never closed, so this is an error at any depth. What counts is that a reply
  // comes back at all: a reader that recursed once per bracket could run out of stack.
  EXPECT_EQ(server.handle(repeated('[', 100'000)), parseError);
  // Balanced brackets, so this text is valid JSON and nothing but its depth can cause the parse
  // error.
  const std::string deep = repeated('[', 600) + repeated(']', 600);
  EXPECT_EQ(server.handle(request("1", "ping", R"({"a":)" + deep + "}")), parseError);
  // With the request and params objects around them, 100 arrays make 102 levels, which have to
  // pass. The 600 above make 602, which must not, so the reader's limit lies in between.
  const std::string shallow = repeated('[', 100) + repeated(']', 100);
  EXPECT_EQ(server.handle(request("1", "ping", R"({"a":)" + shallow + "}")), result("1", "{}"));
}

TEST(MCPServer, TheInternalErrorLineIsFixed) {
  // 78 is the bare JSON text, without a line feed or a closing NUL. Code that writes this line has
  // to add its own line end.
  EXPECT_EQ(MCPServer::internalErrorLine.size(), 78u);
  EXPECT_EQ(std::string(MCPServer::internalErrorLine), error("null", -32603, "Internal error"));
  // Both fixed lines are available without a server object, and this one has to equal what handle
  // returns for unreadable input.
  EXPECT_EQ(MCPServer::parseErrorLine(), parseError);
}

TEST(MCPServer, ListsTheRoomToolsWithTheirSchemas) {
  // Uses the real definitions instead of the three above. Listing tools calls none of them, so the
  // closure stays empty.
  const MCPServer server("1", LumbraTools::definitions(), MCPServer::Call{});
  const auto reply = server.handle(request("1", "tools/list"));
  ASSERT_TRUE(reply);
  const Json tools = Json::parse(*reply)["result"]["tools"];
  // Adding or removing a room tool means changing this number. The ASSERT ends the test here,
  // before the loop indexes the definitions by the reply's size.
  ASSERT_EQ(tools.size(), 5u);
  const auto definitions = LumbraTools::definitions();
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i]["name"], definitions[i].name);
    // Compared as parsed JSON, so spacing and key order in the definition's text make no
    // difference.
    EXPECT_EQ(tools[i]["inputSchema"], Json::parse(definitions[i].inputSchema));
    EXPECT_EQ(tools[i]["annotations"]["readOnlyHint"], definitions[i].isReadOnly);
    // There is no separate flag for this hint: it follows isReadOnly as well.
    EXPECT_EQ(tools[i]["annotations"]["idempotentHint"], definitions[i].isReadOnly);
  }
}

}  // namespace mcpServerTests
}  // namespace
}  // namespace vessamire
