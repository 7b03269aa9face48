// The app's side of the now-playing streamer's line protocol: the file name
// of the streamer library, its export, the Perl host script that loads it,
// and the reading of one JSON line into a now-playing update. Nothing here
// starts a process; the app runs the system's perl with `perlScript` and the
// library's full path, cuts its output with LineBuffer and hands each line
// to `parse`.
//
//   LineBuffer lines(8 << 20);
//   for (const std::string& line : lines.append(chunk))
//     if (auto update = SystemNowPlaying::parse(line, appName)) show(*update);
//
// Host script exit statuses: 3 the library cannot be loaded, 4 the export is
// missing; the streamer itself ends with 0 (its input or parent ended, or its
// output failed), 5 (no now-playing framework; always so on Linux) or 6 (a
// required entry point of the framework is missing).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Json.h"
#include "Music/NowPlaying.h"

namespace vessamire {

struct SystemNowPlaying {
  static constexpr std::string_view libraryName = "libLumbraNowPlaying.so";
  static constexpr std::string_view entryPoint = "lumbra_now_playing_stream";
  // The six lines of the host script joined by line feeds, none at the end.
  static const std::string& perlScript();

  struct Item {
    NowPlaying nowPlaying;
    bool operator==(const Item&) const = default;
  };
  struct Nothing {  // the system reports nothing playing
    bool operator==(const Nothing&) const = default;
  };
  using Update = std::variant<Item, Nothing>;

  // A bundle id's display name as the system knows it, or none.
  using AppName = std::function<std::optional<std::string>(std::string_view bundleID)>;

  // One line: none when it is not a JSON object (the line is ignored).
  static std::optional<Update> parse(std::string_view line, const AppName& appName);
  // A std::string converts to a JSON value too: this keeps a line a line.
  static std::optional<Update> parse(const std::string& line, const AppName& appName) {
    return parse(std::string_view(line), appName);
  }
  // A decoded object (any other JSON value reads as an empty object).
  // Fields of the wrong type count as absent; a "pid" that is not a process
  // id of 1 to 2,147,483,647 after cutting toward zero gives none.
  static Update parse(const Json& object, const AppName& appName);
};

}  // namespace vessamire
