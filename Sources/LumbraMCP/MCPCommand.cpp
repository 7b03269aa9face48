/*
 * Turns a command line into either a short printed answer or a serving loop. run picks the mode;
 * to serve, it finds the data directory, builds the server with makeServer and passes it to serve,
 * which splits standard input into lines and writes the replies. Tool calls come back through the
 * closure made in makeServer, which separates requests that change the room from those that read
 * its snapshot.
 */
#include "MCPCommand.h"

#include "AppIdentity.h"
#include "Awareness/DataDirectory.h"
#include "Awareness/LumbraTools.h"
#include "Awareness/RoomCaller.h"
#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestSocket.h"
#include "Awareness/RoomSnapshotFile.h"
#include "HelperIdentity.h"
#include "Foundation/BoundedLines.h"
#include "Platform/Clock.h"
#include "Platform/Home.h"
#include "Platform/StandardStreams.h"
#include "ProcessAncestry.h"

namespace vessamire::mcp {

const Limits Limits::standard{};

std::string usageText() {
  const std::string product(AppIdentity::defaultName);
  return "lumbra-mcp: an MCP server on stdio for " + product + "; it takes no arguments. Add it to an agent from " +
         product + "'s Settings.\n";
}

MCPServer makeServer(const std::string& version, const std::string& dataDirectory, const Limits& limits) {
  // The directory and the timeout are captured by value because the closure is moved into the
  // server and outlives this function's parameters.
  MCPServer::Call call = [dataDirectory, timeout = limits.roomSocketTimeout](
                             const std::string& name,
                             const std::optional<std::string>& arguments) -> std::optional<LumbraTools::Result> {
    if (name == LumbraTools::arrange || name == LumbraTools::tidy) {
      const auto agent = RoomRequest::agentKind(ProcessAncestry::parents());
      const std::string socket = RoomRequestSocket::url(dataDirectory);
      // A view into `arguments`, valid only while this call runs; absent arguments stay distinct
      // from an empty text.
      const auto given = arguments ? std::optional<std::string_view>(*arguments) : std::nullopt;
      return LumbraTools::change(name, given, agent, [&](const RoomRequest& request) {
        return RoomRequestSocket::send(request, socket, timeout);
      });
    }
    // The walk runs only for a live room, and once for both closures.
    std::optional<std::vector<RunningProcess>> parents;
    // Returns a reference to `parents`, so both closures below work on the same list of ancestors,
    // and neither may be used after this call.
    const auto walked = [&]() -> const std::vector<RunningProcess>& {
      if (!parents) parents = ProcessAncestry::parents();
      return *parents;
    };
    return LumbraTools::call(
        name, RoomSnapshotFile::read(dataDirectory, platform::wallClockNow()),
        [&](const RoomSnapshot& snapshot) { return RoomCaller::identify(walked(), snapshot); },
        [&] { return ProcessAncestry::directoryNames(walked()); });
  };
  return MCPServer(version, LumbraTools::definitions(), std::move(call));
}

void serve(const MCPServer& server, const Limits& limits) {
  BoundedLines lines(MCPServer::lineLimit + limits.lineSlack);
  // Returns whether to go on: a line without a reply counts as success, and only a failed write
  // gives false, which makes feed report false and ends serve.
  const auto answer = [&](const BoundedLines::Line& line) {
    const auto reply = line.overlong ? std::optional<std::string>(MCPServer::parseErrorLine()) : server.handle(line.text);
    return !reply || platform::writeStandardOutput(*reply + "\n");
  };
  for (;;) {
    const auto input = platform::readOnce(0, limits.readChunk);
    // No bytes means the input ended or failed with nothing left to handle. When a read brings
    // bytes and also fails, the bytes are answered first and the loop stops after them.
    if (input.bytes.empty()) break;
    if (!lines.feed(input.bytes, answer)) return;
    if (input.failed) break;
  }
  // The input may end without a final line feed; the text held until then is still answered. The
  // result is ignored since nothing follows.
  if (const auto last = lines.finish()) answer(*last);
}

int run(const std::vector<std::string>& commandLine) {
  const std::string programPath = commandLine.empty() ? std::string() : commandLine.front();
  // Only the first argument decides; further ones are ignored.
  if (commandLine.size() >= 2) {
    const std::string& first = commandLine[1];
    if (first == "--version") {
      (void)platform::writeStandardOutput(HelperIdentity::version(programPath) + "\n");
      return ExitStatus::success;
    }
    (void)platform::writeStandardError(usageText());
    return first == "--help" || first == "-h" ? ExitStatus::success : ExitStatus::usage;
  }
  // Has to come before serving: a closed output should show up as a failed write, which ends serve
  // normally with status 0.
  platform::ignoreBrokenPipe();
  const std::string directory = RoomSnapshotFile::directory(platform::processEnvironment(), platform::homeDirectory());
  const MCPServer server = makeServer(HelperIdentity::version(programPath), directory);
  serve(server);
  return ExitStatus::success;
}

}  // namespace vessamire::mcp
