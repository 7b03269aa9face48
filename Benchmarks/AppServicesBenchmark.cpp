// The app services' work per launch and per now-playing update: reading a
// changelog of a few years of releases and deciding what's new, building the
// room's label and the sidebar row for a long title, and reading a stored
// shortcut with its display text.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "Music/NowPlaying.h"
#include "Music/NowPlayingTracker.h"
#include "Shortcuts/GlobalShortcut.h"
#include "WhatsNew/WhatsNew.h"

namespace {
namespace appServicesBenchmark {

using namespace vessamire;

// 150 releases of eight entries, three of them headlines, and four fixes.
std::string longChangelog() {
  std::string text = "# Changelog\n\nAll notable changes.\n\n";
  // Counts down so that the newest release, 1.150.0, stands at the top of the text.
  for (int release = 150; release >= 1; --release) {
    // The remainder keeps the day between 1 and 28: release 150 gives 150 % 28 + 1 = 11.
    text += "## 2026-01-" + std::to_string(release % 28 + 1) + " \xC2\xB7 v1." + std::to_string(release) + ".0\n";
    for (int entry = 0; entry < 8; ++entry) {
      text += entry < 3 ? "- **Headline " + std::to_string(entry) + "** Something new arrives in the room.\n"
                        : "- A smaller change that few will notice, described in one line.\n";
      // Entry 4 is a plain one, since headlines end at entry 2; the indented line makes it an
      // entry that spans two lines.
      if (entry == 4) text += "  It continues on an indented line.\n";
    }
    text += "\n### Fixes\n";
    for (int fix = 0; fix < 4; ++fix) text += "- Fixed a rare problem with the island.\n";
    text += "\n";
  }
  return text;
}

// Answers every key with 1.140.0 and drops all writes. Whatever a launch stores, the next round
// therefore sees the same earlier version, ten releases behind the 1.150.0 it is asked about. A
// store that remembered writes could make later rounds measure a different case from the first.
class Store final : public UserDefaults {
 public:
  std::optional<std::string> string(std::string_view) const override { return "1.140.0"; }
  std::optional<Value> value(std::string_view) const override { return Value(std::string("1.140.0")); }
  void setString(std::string_view, std::string_view) override {}
  void setBool(std::string_view, bool) override {}
  void remove(std::string_view) override {}
};

void BM_WhatsNewAtLaunch(benchmark::State& state) {
  const std::string changelog = longChangelog();
  Store defaults;
  for (auto _ : state) {
    // Parsing sits inside the loop on purpose of the measure: the time covers reading the whole
    // changelog as well as the launch decision, and the byte rate below refers to that text.
    const WhatsNew whatsNew = WhatsNew::fromMarkdown(changelog);
    benchmark::DoNotOptimize(whatsNew.launch("1.150.0", defaults));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * changelog.size()));
}
BENCHMARK(BM_WhatsNewAtLaunch)->Unit(benchmark::kMicrosecond);

void BM_SpotifyUpdateToLabels(benchmark::State& state) {
  const Json userInfo = {
      {"Player State", "Playing"},
      {"Name", "Concerto for Two Violins in D minor, BWV 1043: I. Vivace \xE2\x80\x94 live at the hall"},
      {"Artist", "Orchestre de chambre de Lausanne"},
      {"Album", "Bach"},
      {"Duration", 215000},
      {"Playback Position", 12.5},
      {"Track ID", "spotify:track:0"},
  };
  // One tracker serves all rounds, so after the first it receives the same track again rather than
  // a first one.
  NowPlayingTracker tracker;
  for (auto _ : state) {
    const auto item = NowPlaying::fromSpotifyUserInfo(userInfo);
    benchmark::DoNotOptimize(tracker.receive(item));
    // The tracker's item is dereferenced unchecked, so receive has to come first and the sample
    // must remain one that leaves nowPlaying set.
    benchmark::DoNotOptimize(tracker.nowPlaying->roomLabel());
    benchmark::DoNotOptimize(tracker.nowPlaying->rowText());
  }
}
BENCHMARK(BM_SpotifyUpdateToLabels);

void BM_StoredShortcutToDisplay(benchmark::State& state) {
  const std::optional<std::string> stored = "command+option+control+34";
  for (auto _ : state) {
    const ShortcutChoice choice = ShortcutChoice::fromStorageValue(stored);
    // The action's default is passed along with the stored choice. The result is dereferenced on
    // the next line, so the stored text must keep yielding a shortcut.
    const auto keys = choice.shortcut(globalShortcut::defaultShortcut(GlobalShortcut::toggleIsland));
    benchmark::DoNotOptimize(keys->displayString(std::nullopt));
  }
}
BENCHMARK(BM_StoredShortcutToDisplay);

}  // namespace appServicesBenchmark
}  // namespace
