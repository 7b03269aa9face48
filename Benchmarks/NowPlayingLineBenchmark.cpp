// The app's side of the now-playing stream: cutting output into lines and
// reading each line into an update, for an ordinary line and for a line
// carrying the largest artwork the streamer sends (4 MiB as Base64).
#include <benchmark/benchmark.h>

#include <string>

#include "Music/LineBuffer.h"
#include "Music/SystemNowPlaying.h"

namespace {
namespace nowPlayingLineBenchmark {

using namespace vessamire;

const std::string ordinaryLine =
    R"({"info":{"Title":"Blue in Green","Artist":"Miles Davis","Album":"Kind of Blue","ArtworkMIMEType":"image\/jpeg",)"
    R"("Duration":337,"ElapsedTime":12.5,"PlaybackRate":1,"Timestamp":1700000000.25},"isPlaying":true,"pid":4242,)"
    R"("bundleID":"com.apple.WebKit.GPU","parentBundleID":"com.apple.Safari"})";

std::string artworkLine() {
  // 4,194,304 bytes of zeros are 5,592,408 Base64 digits of "A" with padding.
  std::string digits(5'592'404, 'A');
  digits += "AA==";
  return R"({"info":{"Title":"Cover","ArtworkData":")" + digits + R"("},"isPlaying":true})";
}

std::optional<std::string> noName(std::string_view) { return std::nullopt; }

void BM_ParseOrdinaryLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SystemNowPlaying::parse(ordinaryLine, noName));
}
BENCHMARK(BM_ParseOrdinaryLine);

void BM_ParseLargestArtworkLine(benchmark::State& state) {
  const std::string line = artworkLine();
  for (auto _ : state) benchmark::DoNotOptimize(SystemNowPlaying::parse(line, noName));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseLargestArtworkLine)->Unit(benchmark::kMillisecond);

// A stream of ordinary lines read in 4 KiB chunks.
void BM_LineBufferChunks(benchmark::State& state) {
  std::string stream;
  while (stream.size() < (1 << 20)) stream += ordinaryLine + "\n";
  for (auto _ : state) {
    LineBuffer buffer(8 << 20);
    size_t lines = 0;
    for (size_t at = 0; at < stream.size(); at += 4096) lines += buffer.append(std::string_view(stream).substr(at, 4096)).size();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_LineBufferChunks);

}  // namespace nowPlayingLineBenchmark
}  // namespace
