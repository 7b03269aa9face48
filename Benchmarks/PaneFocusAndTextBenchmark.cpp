// The readers that run on every refresh of what is on screen: a pane's text
// made into an excerpt (a full screen, and a flood where only the last
// 64 KiB is read), tmux focus listings of a busy server, Herdr's agent list,
// and the watching verdict over many hosts.
#include <benchmark/benchmark.h>

#include <string>

#include "Terminal/HerdrMultiplexer.h"
#include "Terminal/PaneFocusQuery.h"
#include "Terminal/PaneText.h"
#include "Watching/WatchingRule.h"

namespace {
namespace paneFocusAndTextBenchmark {

// Makes synthetic terminal output, tmux listings, agent JSON and host maps, and times one reader
// or rule on each. The benchmark arguments set the input's size, and the input is built before the
// timed loop, so only the call itself is measured. The excerpt run reports bytes per second, the
// two list readers report items per second, and the verdict run reports time alone.
std::string screen(size_t bytes, bool unicode) {
  std::string text;
  // Stops after the round that reaches the wanted size, so the text can run slightly over.
  for (int line = 0; text.size() < bytes; ++line) {
    text += "\x1b[1;3" + std::to_string(line % 8) + "m" + std::to_string(line) + "\x1b[0m ";
    text += unicode ? "│ Führe die Änderung aus? ✓ 日本語 e\u0301 " : "| Apply this change to the file? yes/no ";
    text += (line % 7 == 0) ? "\r\n\r\n\r\n" : "\r\n";
    // This rule of three-byte characters goes in for both settings, so even the text without the
    // unicode flag is not pure ASCII.
    if (line % 11 == 0) text += "────────────────────────────────\r\n";
  }
  return text;
}

void PaneTextExcerpt(benchmark::State& state) {
  const std::string text = screen(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    auto excerpt = vessamire::PaneText::excerpt(text);
    benchmark::DoNotOptimize(excerpt);
  }
  // Counting all of a 4,000,000-byte flood would make the rate look about 61 times too high.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::min<size_t>(text.size(), 65536)));
}
BENCHMARK(PaneTextExcerpt)->Args({4000, 0})->Args({4000, 1})->Args({4'000'000, 0})->Args({4'000'000, 1});

void TmuxFocusListing(benchmark::State& state) {
  std::string panes, clients;
  for (int i = 0; i < state.range(0); ++i) {
    // Eight panes share a session. Pane 12 gives the tab-separated row %12, 1, 0, 0, $1, 1. Only
    // the first pane of a session adds a client, so 200 panes come with 25 clients.
    const std::string session = std::string("$").append(std::to_string(i / 8));
    panes.append("%").append(std::to_string(i)).append("\t").append(i % 4 == 0 ? "1" : "0");
    panes.append("\t").append(i % 8 < 4 ? "1" : "0").append("\t0\t").append(session).append("\t1\n");
    if (i % 8 == 0) clients += std::to_string(30000 + i) + "\t" + session + "\n";
  }
  for (auto _ : state) {
    auto listing = vessamire::PaneFocusQuery::tmuxListing(panes, std::string_view(clients));
    benchmark::DoNotOptimize(listing);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TmuxFocusListing)->Arg(10)->Arg(200);

void HerdrAgentList(benchmark::State& state) {
  std::string agents;
  for (int i = 0; i < state.range(0); ++i) {
    // The comma goes before each entry but the first, which keeps the array valid JSON at any
    // length.
    agents += std::string(i ? "," : "") + R"({"pane_id":"w1:p)" + std::to_string(i) +
              R"(","terminal_id":"t)" + std::to_string(i) +
              R"(","agent":"claude","agent_status":"working","cwd":"/home/someone/repo","agent_session_id":"0b6f)" +
              std::to_string(i) + R"("})";
  }
  const std::string answer = R"({"result":{"agents":[)" + agents + "]}}";
  for (auto _ : state) {
    auto panes = vessamire::HerdrMultiplexer::panesFromAgentList(answer, "herdr");
    benchmark::DoNotOptimize(panes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(HerdrAgentList)->Arg(10)->Arg(200);

void WatchingVerdict(benchmark::State& state) {
  using namespace vessamire;
  WatchingRule::Hosts hosts;
  for (int i = 0; i < state.range(0); ++i) {
    // Only session-0 has an active pane. Application ids cycle through 100, 101 and 102, so with
    // 10 hosts four of them (0, 3, 6 and 9) share the frontmost application 100.
    hosts["session-" + std::to_string(i)] =
        SessionHost{.applicationPIDs = {100 + i % 3}, .agentPID = 1000 + i,
                    .surface = SessionHost::Pane{"tmux", i == 0 ? PaneFocus::active : PaneFocus::hidden}};
  }
  const Frontmost front{.applicationPID = 100, .kind = HostApplicationKind::terminal};
  for (auto _ : state) {
    auto verdict = WatchingRule::verdict("session-0", hosts, front);
    benchmark::DoNotOptimize(verdict);
  }
}
// Comparing the two sizes shows whether a verdict's cost grows with the number of hosts.
BENCHMARK(WatchingVerdict)->Arg(10)->Arg(1000);

}  // namespace paneFocusAndTextBenchmark
}  // namespace
