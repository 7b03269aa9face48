// Spotify control: the three media commands (`MediaCommand`, with
// MediaRemote's number for the app to hand the system, and the words
// Spotify's AppleScript understands) and `SpotifyRemote`, which sends one
// to Spotify through the AppleScript runner. Sending blocks while the
// script runs, so the app calls it off its main thread; a remote keeps no
// state and is safe to share when its CommandRunner is.
//
//   SpotifyRemote remote(std::make_shared<ProcessCommandRunner>(5.0));
//   if (auto sent = remote.send(MediaCommand::nextTrack); !sent) toast(SpotifyRemote::hint(sent.error()));
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Foundation/Enum.h"
#include "Foundation/Expected.h"
#include "Terminal/AppleScriptRunner.h"
#include "Terminal/TerminalTypingError.h"

namespace vessamire {

enum class MediaCommand { previousTrack, playPause, nextTrack };

template <>
struct EnumNames<MediaCommand> {
  static constexpr std::array<std::string_view, 3> names{"previousTrack", "playPause", "nextTrack"};
};

namespace mediaCommand {
// MediaRemote's command number: 5, 2 and 4.
int32_t mediaRemoteCommand(MediaCommand command);
// "previous track", "playpause", "next track".
std::string_view spotifyWords(MediaCommand command);
}  // namespace mediaCommand

class SpotifyRemote {
 public:
  static constexpr std::string_view bundleID = "com.spotify.client";

  // Spotify took the command.
  struct Delivered {
    bool operator==(const Delivered&) const = default;
  };

  explicit SpotifyRemote(std::shared_ptr<const CommandRunner> runner) : scripts(std::move(runner)) {}

  AppleScriptRunner scripts;

  // Nine lines: tell Spotify the command's words when it is running and
  // return "ok", "error <number>" or "not running".
  static std::string script(MediaCommand command);

  // Runs the script. The runner's errors pass out unchanged (`unavailable`
  // when it could not run, `notPermitted` without the automation
  // permission, `refused` with Spotify's error number); any answer but "ok"
  // (Spotify not running, say) is `unavailable`.
  [[nodiscard]] Expected<Delivered, TerminalTypingError> send(MediaCommand command) const;

  // "Allow in Settings › Automation" for a missing permission; "Spotify did
  // not answer" for every other error.
  static std::string hint(const TerminalTypingError& error);
};

}  // namespace vessamire
