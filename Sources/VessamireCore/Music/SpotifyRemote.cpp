/*
 * Turns a media command into a number for MediaRemote or into an AppleScript for Spotify. Sending
 * builds the script, runs it through the runner and accepts a single answer as success; a failure
 * can then be worded for the user by hint.
 */
#include "Music/SpotifyRemote.h"

namespace vessamire {

int32_t mediaCommand::mediaRemoteCommand(MediaCommand command) {
  switch (command) {
    case MediaCommand::previousTrack:
      return 5;
    case MediaCommand::playPause:
      return 2;
    case MediaCommand::nextTrack:
      return 4;
  }
  // Reached only by a value outside the three enumerators, which counts as play/pause.
  return 2;
}

std::string_view mediaCommand::spotifyWords(MediaCommand command) {
  switch (command) {
    case MediaCommand::previousTrack:
      return "previous track";
    case MediaCommand::playPause:
      return "playpause";
    case MediaCommand::nextTrack:
      return "next track";
  }
  return "playpause";
}

std::string SpotifyRemote::script(MediaCommand command) {
  const std::string application = "application id \"" + std::string(bundleID) + "\"";
  std::string text;
  // The running test stands outside the tell block because telling an application that is not
  // running would launch it.
  text += "if " + application + " is running then\n";
  text += "    try\n";
  text += "        tell " + application + " to " + std::string(mediaCommand::spotifyWords(command)) + "\n";
  text += "        return \"ok\"\n";
  text += "    on error number n\n";
  text += "        return \"error \" & n\n";
  text += "    end try\n";
  text += "end if\n";
  text += "return \"not running\"";
  return text;
}

Expected<SpotifyRemote::Delivered, TerminalTypingError> SpotifyRemote::send(MediaCommand command) const {
  const auto answer = scripts.run(script(command), {});
  if (!answer) return answer.error();
  // The script also ends normally when Spotify is not running, so a successful run alone does not
  // prove delivery.
  if (*answer != "ok") return TerminalTypingError::unavailable();
  return Delivered{};
}

std::string SpotifyRemote::hint(const TerminalTypingError& error) {
  if (error == TerminalTypingError::notPermitted()) return "Allow in Settings \xE2\x80\xBA Automation";
  return "Spotify did not answer";
}

}  // namespace vessamire
