/*
 * Checks how a media command becomes an AppleScript for osascript, and how the printed answer
 * becomes success or an error with a hint. The first two tests compare fixed tables and text. The
 * third puts a recording runner behind the remote, so the exact command line and each canned
 * answer are checked without Spotify. The last one uses a real process runner and relies on the
 * machine having no osascript.
 */
#include "Music/SpotifyRemote.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingCommandRunner.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace spotifyRemoteTests {

using testing::RecordedCommand;
using testing::RecordingCommandRunner;

TEST(MediaCommand, CarriesMediaRemoteNumbersAndSpotifyWords) {
  const struct {
    MediaCommand command;
    std::string_view raw;
    int32_t number;
    std::string_view words;
  } cases[] = {
      {MediaCommand::previousTrack, "previousTrack", 5, "previous track"},
      {MediaCommand::playPause, "playPause", 2, "playpause"},
      {MediaCommand::nextTrack, "nextTrack", 4, "next track"},
  };
  // Stops the test before the loop can index past the end of allCases, and makes a newly added
  // command fail until it has a row. Rows must stand in the order of allCases.
  ASSERT_EQ(allCases<MediaCommand>().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(allCases<MediaCommand>()[i], cases[i].command);
    EXPECT_EQ(rawValue(cases[i].command), cases[i].raw);
    EXPECT_EQ(mediaCommand::mediaRemoteCommand(cases[i].command), cases[i].number);
    EXPECT_EQ(mediaCommand::spotifyWords(cases[i].command), cases[i].words);
  }
}

TEST(SpotifyRemote, WritesTheNineLineScript) {
  // The script catches its own error and returns the number as text, so osascript can still exit
  // with 0 and a failure arrives as output such as "error -1743".
  EXPECT_EQ(SpotifyRemote::script(MediaCommand::playPause),
            "if application id \"com.spotify.client\" is running then\n"
            "    try\n"
            "        tell application id \"com.spotify.client\" to playpause\n"
            "        return \"ok\"\n"
            "    on error number n\n"
            "        return \"error \" & n\n"
            "    end try\n"
            "end if\n"
            "return \"not running\"");
  const std::string next = SpotifyRemote::script(MediaCommand::nextTrack);
  EXPECT_NE(next.find("\n        tell application id \"com.spotify.client\" to next track\n"), std::string::npos);
  EXPECT_NE(SpotifyRemote::script(MediaCommand::previousTrack).find(" to previous track\n"), std::string::npos);
}

TEST(SpotifyRemote, SendsThroughTheScriptRunnerAndReadsTheAnswer) {
  using Answer = RecordingCommandRunner::Answer;
  // An empty error means the command was delivered; the hint of such a row is not compared.
  // Success needs both exit status 0 and exactly one "ok" line: "ok\nok\n" with status 0 and
  // "ok\n" with status 1 both count as unavailable.
  const struct {
    const char* name;
    Answer answer;
    std::optional<TerminalTypingError> error;
    std::string hint;
  } cases[] = {
      {"delivered", Answer(CommandOutput{0, "ok\n"}), std::nullopt, ""},
      {"not running", Answer(CommandOutput{0, "not running\n"}), TerminalTypingError::unavailable(),
       "Spotify did not answer"},
      {"automation not allowed", Answer(CommandOutput{0, "error -1743\n"}), TerminalTypingError::notPermitted(),
       "Allow in Settings \xE2\x80\xBA Automation"},
      {"Spotify's own error", Answer(CommandOutput{0, "error -600\n"}), TerminalTypingError::refused(-600),
       "Spotify did not answer"},
      {"ok with more after it", Answer(CommandOutput{0, "ok\nok\n"}), TerminalTypingError::unavailable(),
       "Spotify did not answer"},
      {"osascript failed", Answer(CommandOutput{1, "ok\n"}), TerminalTypingError::unavailable(),
       "Spotify did not answer"},
      {"could not run", Answer(CommandFailure::couldNotStart), TerminalTypingError::unavailable(),
       "Spotify did not answer"},
  };
  for (const auto& row : cases) {
    // A fresh runner for each row keeps the recorded calls to this row's single send.
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answers = {row.answer};
    const SpotifyRemote remote(runner);
    const auto sent = remote.send(MediaCommand::nextTrack);
    // The expected list has one entry, so a retry or a second command would fail here too.
    EXPECT_EQ(runner->calls(), (std::vector<RecordedCommand>{
                                   {"/usr/bin/osascript", {"-e", SpotifyRemote::script(MediaCommand::nextTrack), "--"}},
                               }))
        << row.name;
    if (!row.error) {
      EXPECT_TRUE(sent) << row.name;
      continue;
    }
    // The error may only be read from a failed result, so the test stops here if the row was
    // delivered after all.
    ASSERT_FALSE(sent) << row.name;
    EXPECT_EQ(sent.error(), *row.error) << row.name << ": " << debugDescription(sent.error());
    EXPECT_EQ(SpotifyRemote::hint(sent.error()), row.hint) << row.name;
  }
}

TEST(SpotifyRemote, IsUnavailableWhereThereIsNoScriptRunner) {
  // A real runner: this system has no osascript, so nothing can be sent.
  const SpotifyRemote remote(std::make_shared<ProcessCommandRunner>(5.0));
  const auto sent = remote.send(MediaCommand::playPause);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), TerminalTypingError::unavailable());
  EXPECT_EQ(SpotifyRemote::hint(sent.error()), "Spotify did not answer");
  EXPECT_EQ(SpotifyRemote::bundleID, "com.spotify.client");
}

}  // namespace spotifyRemoteTests
}  // namespace
}  // namespace vessamire
