/*
 * Checks how one JSON line from the now-playing stream becomes an update: no update at all,
 * Nothing, or an Item with its player, times, texts and artwork. Most of it is a table that pairs
 * a raw line with the expected update, built by copying a plain paused or playing item and
 * changing single fields. Small helpers supply the app name lookup and the base items. The
 * library's names and the perl script that loads it are compared as exact text.
 */
#include "Music/SystemNowPlaying.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace systemNowPlayingTests {

using Update = SystemNowPlaying::Update;

// Stands for the system's lookup and knows a single app. An empty result leads to the bundle id
// being shown as the name, as the row for org.example.x expects.
std::optional<std::string> appName(std::string_view bundleID) {
  if (bundleID == "com.example.Radio") return "Radio Deluxe";
  return std::nullopt;
}

NowPlaying item(NowPlaying::State state, std::string title = "") {
  return NowPlaying{.state = state, .title = std::move(title), .artist = "", .source = NowPlaying::Source::system};
}

std::optional<Update> parsed(const std::string& line) { return SystemNowPlaying::parse(line, appName); }

TEST(SystemNowPlaying, NamesTheLibraryAndItsExport) {
  EXPECT_EQ(SystemNowPlaying::libraryName, "libLumbraNowPlaying.so");
  EXPECT_EQ(SystemNowPlaying::entryPoint, "lumbra_now_playing_stream");
  // The exit codes tell the failures apart: 3 when the library given as first argument cannot be
  // loaded, 4 when it lacks the export. 0 follows once the stream function returns.
  EXPECT_EQ(SystemNowPlaying::perlScript(),
            "use strict; use DynaLoader;\n"
            "my $lib = DynaLoader::dl_load_file($ARGV[0], 0) or exit 3;\n"
            "my $entry = DynaLoader::dl_find_symbol($lib, \"lumbra_now_playing_stream\") or exit 4;\n"
            "my $stream = DynaLoader::dl_install_xsub(\"main::stream\", $entry);\n"
            "&$stream();\n"
            "exit 0;");
}

// Valid JSON that is no object, such as 42 or null, is treated like broken text: the result is
// empty. That differs from Nothing, which is an update in its own right.
TEST(SystemNowPlaying, IgnoresLinesThatAreNoObject) {
  for (const char* line : {"[1,2]", "\"playing\"", "not json", "", "{\"isPlaying\":", "42", "null"}) {
    EXPECT_EQ(parsed(line), std::nullopt) << line;
  }
}

struct Case {
  const char* name;
  const char* line;
  std::optional<Update> update;
};

// Takes the item by value, so the shared paused and playing items stay unchanged from row to row.
NowPlaying with(NowPlaying value, const std::function<void(NowPlaying&)>& change) {
  change(value);
  return value;
}

TEST(SystemNowPlaying, ReadsLinesIntoUpdates) {
  using State = NowPlaying::State;
  const NowPlaying paused = item(State::paused);
  const NowPlaying playing = item(State::playing);
  // A boolean isPlaying decides the state. Without one the rate does, even as text: "1.0" means
  // playing, and so does a rate of 2 beside an isPlaying of 0, which is a number and not a flag. A
  // process id loses its fraction, 4242.9 giving 4242, and stays unset when it is zero, negative,
  // no number or 2147483648, one more than a signed 32-bit integer holds.
  const Case cases[] = {
      {"only not playing", R"({"isPlaying":false})", SystemNowPlaying::Nothing{}},
      {"an info that is no object", R"({"info":[1],"isPlaying":true})", SystemNowPlaying::Nothing{}},
      {"playing in a known player", R"({"isPlaying":true,"bundleID":"com.apple.Music"})",
       SystemNowPlaying::Item{with(playing, [](NowPlaying& v) { v.player = NowPlaying::Player{"com.apple.Music", "Music"}; })}},
      {"the parent app's bundle id wins",
       R"({"isPlaying":false,"bundleID":"com.apple.WebKit.GPU","parentBundleID":"com.apple.Safari"})",
       SystemNowPlaying::Item{with(paused, [](NowPlaying& v) { v.player = NowPlaying::Player{"com.apple.Safari", "Safari"}; })}},
      {"an app the system names", R"({"bundleID":"com.example.Radio"})",
       SystemNowPlaying::Item{with(paused, [](NowPlaying& v) { v.player = NowPlaying::Player{"com.example.Radio", "Radio Deluxe"}; })}},
      {"an unknown app named by its bundle id", R"({"bundleID":"org.example.x"})",
       SystemNowPlaying::Item{with(paused, [](NowPlaying& v) { v.player = NowPlaying::Player{"org.example.x", "org.example.x"}; })}},
      {"a rate of 0 without a flag", R"({"info":{"PlaybackRate":0}})", SystemNowPlaying::Item{paused}},
      {"a rate above 0 without a flag", R"({"info":{"PlaybackRate":"1.0"}})", SystemNowPlaying::Item{playing}},
      {"the flag overrides a rate of 0", R"({"info":{"PlaybackRate":0},"isPlaying":true})", SystemNowPlaying::Item{playing}},
      {"a flag of the wrong type", R"({"info":{"PlaybackRate":2},"isPlaying":0})", SystemNowPlaying::Item{playing}},
      {"process ids", R"({"info":{"Title":"T"},"pid":4242.9})",
       SystemNowPlaying::Item{with(item(State::paused, "T"), [](NowPlaying& v) { v.processID = 4242; })}},
      {"a process id of 0", R"({"info":{"Title":"T"},"pid":0})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"a negative process id", R"({"info":{"Title":"T"},"pid":-5})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"a process id that is no number", R"({"info":{"Title":"T"},"pid":"abc"})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"a process id beyond 32 bits", R"({"info":{"Title":"T"},"pid":2147483648})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"zero duration, zero elapsed time",
       R"({"info":{"Title":"T","Duration":0,"ElapsedTime":0}})",
       SystemNowPlaying::Item{with(item(State::paused, "T"), [](NowPlaying& v) { v.position = 0.0; })}},
      {"negative elapsed time", R"({"info":{"Title":"T","Duration":12.5,"ElapsedTime":-1}})",
       SystemNowPlaying::Item{with(item(State::paused, "T"), [](NowPlaying& v) { v.duration = 12.5; })}},
      {"texts, album and a moment",
       "{\"info\":{\"Title\":\" A\\nB \",\"Artist\":\"C\",\"Album\":\"\",\"Timestamp\":1700000000.5,"
       "\"ArtworkMIMEType\":\"image\\/png\"},\"isPlaying\":true}",
       SystemNowPlaying::Item{with(item(State::playing, "A B"), [](NowPlaying& v) {
         // The title " A\nB " is expected as "A B": trimmed at the ends, with the line break
         // turned into a space. The empty album leaves no trace in the item.
         v.artist = "C";
         // The timestamp counts seconds from the Unix epoch and is kept although the line has no
         // elapsed time.
         v.positionDate = TimeBase::fromUnixSeconds(1700000000.5);
       })}},
      {"texts of the wrong type", R"({"info":{"Title":5,"Artist":["x"],"Album":{}}})", SystemNowPlaying::Item{paused}},
      {"artwork", R"({"info":{"ArtworkData":"AAEC/w=="}})",
       SystemNowPlaying::Item{with(paused, [](NowPlaying& v) { v.artwork = std::string("\0\1\2\xFF", 4); })}},
      {"artwork that is no Base64", R"({"info":{"Title":"T","ArtworkData":"AAE*"}})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"artwork without padding", R"({"info":{"Title":"T","ArtworkData":"AAE"}})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"artwork with a line break", R"({"info":{"Title":"T","ArtworkData":"AAAA\nAAAA"}})", SystemNowPlaying::Item{item(State::paused, "T")}},
      {"artwork padded in the middle", R"({"info":{"Title":"T","ArtworkData":"AA==AAAA"}})", SystemNowPlaying::Item{item(State::paused, "T")}},
  };
  // Bad artwork costs only the artwork; the title beside it survives. The expected artwork bytes
  // are built with an explicit length of 4, because they begin with a zero byte that would
  // otherwise end the string at once.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parsed(row.line), row.update);
  }
}

TEST(SystemNowPlaying, ReadsDecodedObjectsAlike) {
  const Json object = Json::parse(R"({"isPlaying":true,"bundleID":"com.apple.podcasts"})");
  const Update expected = SystemNowPlaying::Item{with(item(NowPlaying::State::playing), [](NowPlaying& v) {
    v.player = NowPlaying::Player{"com.apple.podcasts", "Podcasts"};
  })};
  EXPECT_EQ(SystemNowPlaying::parse(object, appName), expected);
  // An already decoded array gives Nothing, whereas the text line "[1,2]" gives no update.
  EXPECT_EQ(SystemNowPlaying::parse(Json::array(), appName), Update(SystemNowPlaying::Nothing{}));
  // The lookup may be null. The result stays the same here, since appName does not know this id
  // either and "Podcasts" must come from elsewhere.
  EXPECT_EQ(SystemNowPlaying::parse(object, nullptr), expected);
}

}  // namespace systemNowPlayingTests
}  // namespace
}  // namespace vessamire
