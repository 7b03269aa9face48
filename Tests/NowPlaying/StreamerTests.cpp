// The streamer as the app runs it: the real perl with the host script,
// loading the shipped library or the test copy with a stand-in framework.
// Every line goes through LineBuffer and SystemNowPlaying::parse as well.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Time.h"
#include "Music/SystemNowPlaying.h"
#include "StreamerProcess.h"

namespace vessamire::testing {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace streamerTests {

using nlohmann::json;

// entry() puts this in front of the short names the tests use, so "Title" is sent as
// "kMRMediaRemoteNowPlayingInfoTitle".
const std::string prefix = "kMRMediaRemoteNowPlayingInfo";
const std::string infoChanged = "kMRMediaRemoteNowPlayingInfoDidChangeNotification";
const std::string isPlayingChanged = "kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification";

json entry(const std::string& key, const std::string& kind, json value) {
  return json{{"key", prefix + key}, {kind, std::move(value)}};
}

// A null info stands for no dictionary at all, an empty array for a dictionary without entries.
// With the defaults nothing plays, the process id is 0 and there is no client.
json state(json info, int isPlaying = 0, int pid = 0, json client = nullptr) {
  return json{{"do", "state"}, {"info", std::move(info)}, {"isPlaying", isPlaying}, {"pid", pid}, {"client", client}};
}

// The playing flag and the process id are fixed, so two of these states differ in the title alone,
// and a new line after the first can only come from the title.
json titled(const std::string& title) { return state(json::array({entry("Title", "text", title)}), 1, 77); }

// The count goes out inside one command, so a burst does not depend on how fast the test can send.
json notify(const std::string& name, int count = 1) { return json{{"do", "notify"}, {"name", name}, {"count", count}}; }

// Counts how often the streamer asked for the info. This also shows reports that wrote no line,
// which reading the output cannot.
long infoCalls(StreamerProcess& streamer) { return json::parse(streamer.command({{"do", "calls"}}))["calls"]; }

// Starts the test copy on the complete stand-in with `initial` as the state.
std::unique_ptr<StreamerProcess> startStreamer(const json& initial, const std::string& standIn = "StandInFramework") {
  auto streamer = std::make_unique<StreamerProcess>(streamerForTests(),
                                                    StreamerProcess::Options{.standIn = standInFramework(standIn)});
  EXPECT_EQ(streamer->command(initial), "ok");
  EXPECT_EQ(streamer->command({{"do", "start"}}), "ok");
  return streamer;
}

// Parses without exceptions: a line that is not JSON gives a discarded value, which fails the
// caller's comparison and lets the test go on. A missing line is recorded as a failure here and
// gives null.
json lineJSON(const std::optional<std::string>& line) {
  EXPECT_TRUE(line.has_value());
  return line ? json::parse(*line, nullptr, false) : json();
}

// The callback answers nothing whatever it is asked, so the result rests on the line alone and not
// on what is installed on the machine.
std::optional<SystemNowPlaying::Update> parsed(const std::string& line) {
  return SystemNowPlaying::parse(line, [](std::string_view) { return std::nullopt; });
}

// A missing line, a line parse refuses and an update that holds no Item all give "<no item>", so a
// comparison fails with readable text and nothing empty is dereferenced.
std::string title(const std::optional<std::string>& line) {
  const auto update = line ? parsed(*line) : std::nullopt;
  const auto* item = update ? std::get_if<SystemNowPlaying::Item>(&*update) : nullptr;
  return item ? item->nowPlaying.title : "<no item>";
}

struct StatusCase {
  const char* name;
  std::string library;
  std::optional<std::string> standIn;
  int status;
};

// Each way to fail has a status of its own: 3 when the library is missing, 4 when it lacks the
// export, 5 when the framework is not found, 6 when a needed entry point is absent from it. No row
// sends "start", so the process must end by itself. Waiting before reading is fine because no
// output is expected that could fill the pipe.
TEST(Streamer, HostScriptAndStreamerEndWithTheirStatuses) {
  const TemporaryDirectory missing;
  const StatusCase cases[] = {
      {"missing library", missing / "libLumbraNowPlaying.so", std::nullopt, 3},
      {"library without the export", standInFramework("StandInFramework"), std::nullopt, 4},
      {"shipped build on Linux", shippedStreamer(), std::nullopt, 5},
      {"test copy without a framework", streamerForTests(), std::nullopt, 5},
      {"no info entry point", streamerForTests(), "StandInWithoutInfo", 6},
      {"no playing entry point", streamerForTests(), "StandInWithoutIsPlaying", 6},
      {"no process entry point", streamerForTests(), "StandInWithoutPID", 6},
      {"no registration entry point", streamerForTests(), "StandInWithoutRegister", 6},
  };
  for (const StatusCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::optional<std::string> standIn;
    if (row.standIn) standIn = standInFramework(*row.standIn);
    StreamerProcess streamer(row.library, {.standIn = standIn});
    EXPECT_EQ(streamer.wait(), row.status);
    EXPECT_EQ(streamer.nextLine(), std::nullopt);
    EXPECT_EQ(streamer.errorOutput(), "");
  }
}

TEST(Streamer, FirstLineDescribesTheStateAtStart) {
  const json info = json::array({
      entry("Title", "text", "Blue in Green"), entry("Artist", "text", "Miles Davis"),
      entry("Album", "text", "Kind of Blue"), entry("ArtworkMIMEType", "text", "image/jpeg"),
      entry("Duration", "integer", 337), entry("ElapsedTime", "number", 12.5), entry("PlaybackRate", "integer", 1),
      entry("Timestamp", "date", 1700000000.25), entry("ArtworkData", "bytes", 5),
  });
  const json client{{"bundleID", {{"text", "com.apple.WebKit.GPU"}}}, {"parentBundleID", {{"text", "com.apple.Safari"}}}};
  auto streamer = startStreamer(state(info, 1, 4242, client));
  const auto line = streamer->nextLine();
  // Both sides are compared as parsed JSON, so the order of keys in the line does not matter.
  EXPECT_EQ(lineJSON(line), json::parse(R"({"info":{"Title":"Blue in Green","Artist":"Miles Davis",
      "Album":"Kind of Blue","ArtworkMIMEType":"image/jpeg","Duration":337,"ElapsedTime":12.5,"PlaybackRate":1,
      "Timestamp":1700000000.25,"ArtworkData":"AAECAwQ="},"isPlaying":true,"pid":4242,
      "bundleID":"com.apple.WebKit.GPU","parentBundleID":"com.apple.Safari"})"));
  ASSERT_TRUE(line);
  // The player is the parent, Safari, and not the helper process named by bundleID. The artwork
  // string needs its explicit length, since its first byte is zero and a plain C string would end
  // there.
  const NowPlaying expected{
      .state = NowPlaying::State::playing,
      .title = "Blue in Green",
      .artist = "Miles Davis",
      .album = "Kind of Blue",
      .duration = 337,
      .position = 12.5,
      .positionDate = TimeBase::fromUnixSeconds(1700000000.25),
      .source = NowPlaying::Source::system,
      .player = NowPlaying::Player{"com.apple.Safari", "Safari"},
      .artwork = std::string("\0\1\2\3\4", 5),
      .processID = 4242,
  };
  EXPECT_EQ(parsed(*line), SystemNowPlaying::Update(SystemNowPlaying::Item{expected}));
  streamer->closeInput();
  EXPECT_EQ(streamer->wait(), 0);
  EXPECT_EQ(streamer->errorOutput(), "");
}

struct LineCase {
  const char* name;
  json state;
  const char* line;
};

// A value of the wrong type is dropped and the rest of the line stays: Duration as text and
// Timestamp as a plain number both vanish. NaN and the infinities go too, having no form in JSON.
// A dictionary with entries but nothing usable still writes an empty "info", while a null or empty
// one writes no "info". Process ids of 0 or below are left out.
TEST(Streamer, LeavesOutWhatTheReaderCannotUse) {
  const LineCase cases[] = {
      {"nothing playing", state(nullptr), R"({"isPlaying":false})"},
      {"empty dictionary", state(json::array()), R"({"isPlaying":false})"},
      {"no key read, or none of an accepted type",
       state(json::array({json{{"key", "kMRMediaRemoteNowPlayingInfoGenre"}, {"text", "Jazz"}},
                          entry("Title", "other", true), entry("Duration", "text", "215"),
                          entry("Timestamp", "number", 5)})),
       R"({"info":{},"isPlaying":false})"},
      {"only a rate", state(json::array({entry("PlaybackRate", "integer", 1)})),
       R"({"info":{"PlaybackRate":1},"isPlaying":false})"},
      {"NaN elapsed time",
       state(json::array({entry("Title", "text", "T"), entry("ElapsedTime", "number", "nan"),
                          entry("Duration", "number", 200.5)}),
             1),
       R"({"info":{"Title":"T","Duration":200.5},"isPlaying":true})"},
      {"infinite times",
       state(json::array({entry("ElapsedTime", "number", "inf"), entry("Duration", "number", "-inf")})),
       R"({"info":{},"isPlaying":false})"},
      {"empty text passes", state(json::array({entry("Title", "text", "")})),
       R"({"info":{"Title":""},"isPlaying":false})"},
      {"empty artwork", state(json::array({entry("ArtworkData", "bytes", 0)})), R"({"info":{},"isPlaying":false})"},
      {"process id 0", state(nullptr, 1, 0), R"({"isPlaying":true})"},
      {"negative process id", state(nullptr, 0, -5), R"({"isPlaying":false})"},
      {"client without texts",
       state(nullptr, 0, 9, json{{"bundleID", {{"other", true}}}, {"parentBundleID", {{"number", 3}}}}),
       R"({"isPlaying":false,"pid":9})"},
      {"client with a bundle id only", state(nullptr, 0, 0, json{{"bundleID", {{"text", "org.videolan.vlc"}}}}),
       R"({"isPlaying":false,"bundleID":"org.videolan.vlc"})"},
  };
  for (const LineCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row gets a new process, so the line compared is its first report and nothing carries
    // over from the row before.
    auto streamer = startStreamer(row.state);
    EXPECT_EQ(lineJSON(streamer->nextLine()), json::parse(row.line));
  }
}

// The state does hold a client, yet its bundle id is absent from the line. These entry points are
// optional, unlike the four whose absence ends the streamer with status 6.
TEST(Streamer, ClientEntryPointsMayBeMissing) {
  const json client{{"bundleID", {{"text", "com.apple.Music"}}}};
  auto streamer = startStreamer(state(nullptr, 1, 0, client), "StandInWithoutClient");
  EXPECT_EQ(lineJSON(streamer->nextLine()), json::parse(R"({"isPlaying":true})"));
}

// The limit is 4 x 1024 x 1024 = 4,194,304 bytes, inclusive; one byte more drops the artwork but
// keeps the title. At the limit the base64 text is 5,592,408 characters, which fits the 16 << 20
// that StreamerProcess gives its LineBuffer.
TEST(Streamer, SendsArtworkUpToFourMebibytes) {
  const struct {
    size_t size;
    bool sent;
  } cases[] = {{4'194'304, true}, {4'194'305, false}, {1, true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.size);
    auto streamer = startStreamer(
        state(json::array({entry("Title", "text", "Cover"), entry("ArtworkData", "bytes", row.size)}), 1));
    const auto line = streamer->nextLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(lineJSON(line)["info"].contains("ArtworkData"), row.sent);
    const auto update = parsed(*line);
    ASSERT_TRUE(update && std::holds_alternative<SystemNowPlaying::Item>(*update));
    const auto& artwork = std::get<SystemNowPlaying::Item>(*update).nowPlaying.artwork;
    ASSERT_EQ(artwork.has_value(), row.sent);
    if (!row.sent) continue;
    std::string expected(row.size, '\0');
    for (size_t i = 0; i < row.size; ++i) expected[i] = static_cast<char>(i % 251);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings, up to 4 MiB each, on
    // a failure.
    EXPECT_TRUE(*artwork == expected);
  }
}

// Each line is read before the next change, so "Second" and "Third" cannot merge into one report.
// The last step announces a new title through the playing notification: a report asks for the
// whole state, whichever watched notification caused it.
TEST(Streamer, MergesABurstOfNotificationsIntoOneReport) {
  auto streamer = startStreamer(titled("First"));
  EXPECT_EQ(title(streamer->nextLine()), "First");
  EXPECT_EQ(streamer->command(titled("Second")), "ok");
  EXPECT_EQ(streamer->command(notify(infoChanged, 10)), "ok");
  EXPECT_EQ(title(streamer->nextLine()), "Second");
  EXPECT_EQ(streamer->command(titled("Third")), "ok");
  EXPECT_EQ(streamer->command(notify(isPlayingChanged)), "ok");
  EXPECT_EQ(title(streamer->nextLine()), "Third");
  // The report at start, one for the burst, one for the last change.
  EXPECT_EQ(infoCalls(*streamer), 3);
}

TEST(Streamer, WritesNothingForAnUnchangedState) {
  auto streamer = startStreamer(titled("Same"));
  EXPECT_EQ(title(streamer->nextLine()), "Same");
  EXPECT_EQ(streamer->command(notify(infoChanged)), "ok");
  // Waits until the report for the unchanged state has asked for the info (call 1 was the one at
  // start). Without this the state could become "Changed" first, and that report would no longer
  // be about an unchanged state.
  EXPECT_EQ(streamer->command({{"do", "waitCalls"}, {"count", 2}}), "ok");
  // Other notifications than the four watched ones are not reports.
  EXPECT_EQ(streamer->command(notify("kMRMediaRemoteSomethingElseDidChange", 3)), "ok");
  EXPECT_EQ(streamer->command(titled("Changed")), "ok");
  EXPECT_EQ(streamer->command(notify("kMRMediaRemoteNowPlayingApplicationClientStateDidChange")), "ok");
  // Had the unchanged report written, "Same" would come again first.
  EXPECT_EQ(title(streamer->nextLine()), "Changed");
  // The calls are the start, the unchanged report and the changed one; the three unwatched
  // notifications added none.
  EXPECT_EQ(infoCalls(*streamer), 3);
}

TEST(Streamer, LateAnswersToAnEarlierReportNeverOverwriteANewerLine) {
  auto streamer = startStreamer(titled("Start"));
  EXPECT_EQ(title(streamer->nextLine()), "Start");
  // The earlier report asks while the state is "Earlier"; its answer is held.
  EXPECT_EQ(streamer->command({{"do", "hold"}}), "ok");
  EXPECT_EQ(streamer->command(titled("Earlier")), "ok");
  EXPECT_EQ(streamer->command(notify(infoChanged)), "ok");
  // The earlier report must have asked before the state moves on; otherwise it would pick up
  // "Later" and there would be no stale answer to test.
  EXPECT_EQ(streamer->command({{"do", "waitHeld"}, {"count", 1}}), "ok");
  // A newer report is answered at once and writes its line.
  EXPECT_EQ(streamer->command({{"do", "answer"}}), "ok");
  EXPECT_EQ(streamer->command(titled("Later")), "ok");
  EXPECT_EQ(streamer->command(notify(infoChanged)), "ok");
  EXPECT_EQ(title(streamer->nextLine()), "Later");
  // Now the earlier answer comes in: it must not be written after "Later".
  EXPECT_EQ(streamer->command({{"do", "release"}}), "ok");
  // A line that must not appear cannot be waited for, so one more change is made: had the released
  // answer been written, "Earlier" would be read here in place of "Last".
  EXPECT_EQ(streamer->command(titled("Last")), "ok");
  EXPECT_EQ(streamer->command(notify(infoChanged)), "ok");
  EXPECT_EQ(title(streamer->nextLine()), "Last");
}

// The line is compared as raw text here, so its exact form counts too. After the exit the output
// must be at its end, with no parting line.
TEST(Streamer, EndsAtOnceWhenStandardInputCloses) {
  auto streamer = startStreamer(state(nullptr));
  EXPECT_EQ(streamer->nextLine(), R"({"isPlaying":false})");
  streamer->closeInput();
  EXPECT_EQ(streamer->wait(), 0);
  EXPECT_EQ(streamer->nextLine(), std::nullopt);
}

// The input stays open, so the failed write alone has to end the process. Status 0 also shows that
// no signal did it, as wait() gives -1 for a killed process.
TEST(Streamer, EndsWhenItsOutputCannotBeWritten) {
  StreamerProcess streamer(streamerForTests(),
                           {.standIn = standInFramework("StandInFramework"), .closedOutput = true});
  EXPECT_EQ(streamer.command(titled("Unread")), "ok");
  EXPECT_EQ(streamer.command({{"do", "start"}}), "ok");
  EXPECT_EQ(streamer.wait(), 0);
  EXPECT_EQ(streamer.errorOutput(), "");
}

TEST(Streamer, EndsSoonAfterItsParentWhileItsInputStaysOpen) {
  StreamerProcess streamer(streamerForTests(),
                           {.standIn = standInFramework("StandInFramework"), .throughIntermediate = true});
  EXPECT_EQ(streamer.command(titled("Orphaned")), "ok");
  EXPECT_EQ(streamer.command({{"do", "start"}}), "ok");
  // Reading a line first proves the streamer was up and reporting before its parent goes.
  EXPECT_EQ(title(streamer.nextLine()), "Orphaned");
  // This test still holds perl's standard input open, so only noticing
  // that its parent went (it looks every 2 s) ends perl: else the failsafe
  // kills it, and the status is not 0.
  streamer.endParent();
  EXPECT_EQ(streamer.wait(), 0);
}

}  // namespace streamerTests
}  // namespace
}  // namespace vessamire::testing
